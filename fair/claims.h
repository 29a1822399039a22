// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Fair play: what this copy checks of the claims the other copies make.
// Each copy decides its own tank's moves and shots and whom its shots hit,
// so a copy that lies could kill anyone at will. Here every claim is held
// against what this copy saw of its sender: the tanks and shots the
// network reported, frame by frame, for the last second. A claim that no
// copy playing by the rules could make is refused; anything an honest
// copy can send, with the network's delay, the update rate (a change, or
// every 100 ms) and any frame pace, passes.
//
// The checks read plain samples, not the network or the game record: the
// link fills them each frame from what arrived, and takes the verdicts
// back into the game. A replay runs them again on the same samples.
#include <cstdint>

constexpr int FAIR_SLOTS = 8;
// How far back the evidence reaches: the shooter's copy judged its hit
// against where it last heard this tank was, up to an update interval and
// the network's delay ago.
constexpr uint32_t FAIR_KEEP_MS = 1000;
// A sample at most this often, so that the history covers FAIR_KEEP_MS at
// every frame pace.
constexpr uint32_t FAIR_SAMPLE_SPACING_MS = 4;
constexpr int FAIR_SAMPLES = 256;
// A shot touches a tank when their centres are this close across its path:
// half a tank (16), half a rocket (8), and room for the truncation to whole
// pixels on the wire and the frames in between.
constexpr double FAIR_REACH = 40;
// Slack on the time a shot has flown, for the frames on either side.
constexpr uint32_t FAIR_FLIGHT_SLACK_MS = 250;
// A reported move may cover what Super Speed covers in the time it took,
// and at most this much more time and distance besides, saved up while
// the tank went slower: updates that the network delayed and then handed
// over together, whole pixels. Going faster for long spends it all.
constexpr uint32_t FAIR_MOVE_SLACK_MS = 500;
constexpr double FAIR_MOVE_MARGIN = 24;
// Protection refuses a hit only once it has held this long: a hit decided
// a moment before this tank turned Bulletproof is still good.
constexpr uint32_t FAIR_PROTECTION_GRACE_MS = 300;

// A tank and its shot as the network last reported them, at time t.
struct TankSample {
  uint32_t t = 0;
  uint16_t x = 0, y = 0;
  uint16_t flags = 0;
  int8_t facing = 0;
  uint16_t shot_x = 0, shot_y = 0;
  int8_t shot_dir = 0;
  uint8_t shot_kind = 0;
  uint16_t shots = 0;  // shots fired, as its owner counts them
};

// The last FAIR_KEEP_MS of one tank, oldest first.
class TankHistory {
 public:
  // Keeps the sample unless the last one is less than the spacing old; a
  // newer shot or shot count is kept all the same, so no shot is missed.
  void add(const TankSample &s);
  void clear() { count_ = 0; }
  int count() const { return count_; }
  // The i-th oldest sample kept (0 .. count() - 1).
  const TankSample &at(int i) const;

 private:
  TankSample ring_[FAIR_SAMPLES];
  int first_ = 0;
  int count_ = 0;
};

// Refusals go out one line each, at most one line a second for each kind
// of claim and sender (the rest are counted and summed up in the next
// line), so that a flood cannot fill a disk.
class RefusalLog {
 public:
  // The line's sink; standard error when none is set.
  void (*write)(const char *line) = nullptr;
  void refuse(int slot, const char *what, uint32_t now);
  uint32_t refused = 0;  // every refusal, written or not
 private:
  uint32_t last_at_[FAIR_SLOTS][4] = {};
  uint32_t held_[FAIR_SLOTS][4] = {};
  bool written_[FAIR_SLOTS][4] = {};
};

// Text from another copy as it may be shown or logged: a byte below 32
// or 127 becomes "?", so that no name or chat line can move a terminal's
// cursor, clear its screen or end a log line.
void show_safe(char *text);

enum FairClaim { CLAIM_HIT = 0, CLAIM_SCORE = 1, CLAIM_MOVE = 2, CLAIM_OTHER = 3 };

class FairPlay {
 public:
  // Once a frame, before any claim of the frame is judged: each remote
  // slot's tank as the network now reports it (in_play false for a slot
  // nobody holds), and this copy's own.
  void observe_remote(int slot, bool in_play, const TankSample &s);
  void observe_local(const TankSample &s);

  // A hit arrived for this copy's tank. The slot credited (whose shot in
  // flight, or shot just fired, could have reached this tank where it
  // stood in the last second), or -1 when none could: the hit is refused.
  // A shot hits once. Not while this tank's protection holds, unless the
  // shooter holds Rocket, as the rules have it.
  int judge_hit(uint32_t now, int sender);

  // A remote slot's reported hits as this copy counts them: never more
  // than its shots, since each shot hits once.
  uint16_t counted_hits(int slot, uint16_t reported_hits, uint16_t reported_shots, uint32_t now);

  // A remote tank's reported place, or its last accepted one when no tank
  // could have got there: faster than Super Speed, or off the field. A
  // tank that comes back (a respawn, a new match: it turns Bulletproof, or
  // alive again) may be anywhere on the field; a dead one goes unchecked.
  void accept_move(int slot, uint16_t &x, uint16_t &y, uint16_t flags, uint32_t now);
  // Forgets every tank: another game.
  void forget();

  uint32_t checked = 0;  // claims judged
  RefusalLog log;

 private:
  bool reaches_here(uint16_t x, uint16_t y, int8_t dir, double speed, uint32_t from, uint32_t now) const;
  bool protected_throughout(uint32_t now) const;
  TankHistory remote_[FAIR_SLOTS];
  TankHistory local_;
  uint16_t used_shot_[FAIR_SLOTS] = {};  // the shot number that last hit here
  bool used_any_[FAIR_SLOTS] = {};
  uint16_t over_claimed_[FAIR_SLOTS] = {};
  struct Place {
    bool known = false;
    uint16_t x = 0, y = 0, flags = 0;
    uint32_t t = 0;
    double credit = 0;  // the distance it may still cover beyond its speed
  };
  Place placed_[FAIR_SLOTS];  // the last claim beyond the shots that was logged
};
