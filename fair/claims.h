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
// A step past the field's edge puts the tank back on the edge: taken there
// even inside an obstacle, when it came straight at the edge, this many
// pixels off the line at most (whole pixels, a turn on the way).
constexpr uint16_t FAIR_EDGE_LINE = 3;
// Protection refuses a hit only once it has held this long: a hit decided
// a moment before this tank turned Bulletproof is still good.
constexpr uint32_t FAIR_PROTECTION_GRACE_MS = 300;
// A tank that comes back may be anywhere on the field, but only when it
// can come back: after the respawn delay dead, less this for the frames
// and the network's delay on either side; or at a new match, within this
// long of its start here (the keeper's word reaches the copies at
// slightly different times). A claim to come back that is early waits
// this long for the match to begin here, then counts as a move.
constexpr uint32_t FAIR_RESPAWN_SLACK_MS = 1500;
constexpr uint32_t FAIR_MATCH_RESET_MS = 3000;
constexpr uint32_t FAIR_RETURN_WAIT_MS = 2000;
// A newcomer's copy puts its tank anew once it hears the match it came
// into (its own first guess was match 1, as if alone): in its first
// moments the tank may be anywhere on the field.
constexpr uint32_t FAIR_NEWCOMER_MS = 3000;
// A tank reported dead, or hit by this copy, may still have fired in the
// time its copy took to learn of it and to say so: an update interval and
// the network's delay both ways. A shot that appears later is a dead
// tank's, which no copy playing by the rules fires.
constexpr uint32_t FAIR_DEAD_GRACE_MS = 400;
// A victim's copy reports its tank dead within this long of this copy's
// hit; a player whose tank stays alive past it, this many times, ignores
// hits.
constexpr uint32_t FAIR_ANSWER_MS = 1000;
constexpr int FAIR_UNANSWERED_HITS = 3;
// A taker's tank was over the power-up where the host last heard of it:
// half a tank, half a power-up, and what a tank at Super Speed covers in
// an update interval and the network's delay.
constexpr double FAIR_TAKE_REACH = 56;
// A take from a tank that was not over the power-up waits this long for
// the taker's update that puts it there: a tank that comes back on the
// power-up sends its word before its new place.
constexpr uint32_t FAIR_TAKE_WAIT_MS = 500;
// A power-up this copy saw on the field this recently may have been taken.
constexpr uint32_t FAIR_POWERUP_RECENT_MS = 2000;
// A new effect in a tank's flags waits this long for the power-up it came
// from to show here: the host's word may come after the taker's.
constexpr uint32_t FAIR_EFFECT_WAIT_MS = 1000;
// Each tank's last moment over a power-up is kept this long, beyond the
// second of samples: on a loaded machine the taker's word and the host's
// can come well apart.
constexpr uint32_t FAIR_NEAR_MEMORY_MS = 4000;
// An effect lasts 15 s, spawn protection 3 s; a remote tank's flags may
// carry either this much longer (the moment its copy saw it taken, the
// updates' delay).
constexpr uint32_t FAIR_EFFECT_SLACK_MS = 2500;
constexpr uint32_t FAIR_PROTECTION_MS = 3000;
// A rise in a remote player's hits counts only for shots this copy saw
// that could have hit some other tank. Another copy's tank and its shot
// reach here with delays of their own, so a shot's report is set beside
// any tank's reports from this long before it to a second after.
constexpr uint32_t FAIR_SCORE_SLACK_MS = 500;
// Between two reports of a tank this copy may have missed some (a long
// frame here): the tank passed the places between, if it moved no more
// than this (more is a respawn).
constexpr double FAIR_SCORE_STRIDE = 120;
// A shot in flight is set beside the tanks this often while it has proved
// nothing; a rise in the hits that finds no proof looks again at once.
constexpr uint32_t FAIR_SCORE_PROBE_MS = 20;
// Hits that no shot could have made yet wait this long for a late report
// (a tank's place that came after the rise) before they are refused:
// after it no shot's report in the last second is left to prove them.
constexpr uint32_t FAIR_SCORE_WAIT_MS = FAIR_KEEP_MS + FAIR_SCORE_SLACK_MS;

// Chat lines shown from one sender: a steady rate a second, and a burst.
constexpr int FAIR_CHAT_PER_SECOND = 3;
constexpr int FAIR_CHAT_BURST = 5;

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
// line), so that a flood cannot fill a disk. A line names why the claim
// was refused, so that whoever reads it can tell a cheat from a check
// that was wrong.
class RefusalLog {
 public:
  // The line's sink; standard error when none is set.
  void (*write)(const char *line) = nullptr;
  // why: what made the claim impossible ("off the field"), or null.
  void refuse(int slot, const char *what, uint32_t now, const char *why = nullptr);
  // A line of its own, through the same sink (a finding told once).
  void say(const char *line) const;
  uint32_t refused = 0;  // every refusal, written or not
 private:
  static constexpr int KINDS = 7;
  uint32_t last_at_[FAIR_SLOTS][KINDS] = {};
  uint32_t held_[FAIR_SLOTS][KINDS] = {};
  bool written_[FAIR_SLOTS][KINDS] = {};
};

// Text from another copy as it may be shown or logged: a byte below 32
// or 127 becomes "?", so that no name or chat line can move a terminal's
// cursor, clear its screen or end a log line.
void show_safe(char *text);

enum FairClaim {
  CLAIM_HIT = 0,
  CLAIM_SCORE = 1,
  CLAIM_MOVE = 2,
  CLAIM_OTHER = 3,
  CLAIM_SHOT = 4,
  CLAIM_POWERUP = 5,
  CLAIM_CHAT = 6,
};
// The name a refusal's line gives a kind of claim ("hit", "power-up").
const char *claim_name(FairClaim kind);

// Chat lines let through from each sender: FAIR_CHAT_PER_SECOND a second,
// FAIR_CHAT_BURST at once after a quiet while.
class ChatPace {
 public:
  bool admit(int slot, uint32_t now);
  void forget(int slot) { known_[slot] = false; }

 private:
  double tokens_[FAIR_SLOTS] = {};
  uint32_t at_[FAIR_SLOTS] = {};
  bool known_[FAIR_SLOTS] = {};
};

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

  // A remote slot's reported hits as this copy counts them, once a frame
  // after its tanks were observed: never more than its shots, since each
  // shot hits once; and a rise only as far as the shots fired since the
  // last report (or still flying then) that this copy saw could have hit
  // some other tank, each shot once (fair/scores.cpp). The first report
  // of a slot, and one that counts afresh from 0, stands as it is. Hits
  // not yet proved wait FAIR_SCORE_WAIT_MS for a late proof, then are
  // refused for good.
  uint16_t counted_hits(int slot, uint16_t reported_hits, uint16_t reported_shots, uint32_t now);

  // A remote tank's reported place, or its last accepted one when no tank
  // could have got there: faster than Super Speed, or off the field. A
  // tank that comes back (a respawn, a new match: it turns Bulletproof, or
  // alive again) may be anywhere on the field; a dead one goes unchecked.
  // blocked: the reported place lies inside an obstacle (fair/walls.h);
  // that is refused too, unless the tank comes back. A tank held at its
  // last accepted place is one refused claim however many reports (and
  // frames) it stays held for: counted when the hold begins, again only
  // after a report was accepted. Each new report counts as a claim
  // checked, not each frame that shows it again.
  void accept_move(int slot, uint16_t &x, uint16_t &y, uint16_t flags, uint32_t now, bool blocked = false);

  // This copy's tank hit slot's: its copy should report it dead soon, and
  // from a moment on it fires no more until it comes back.
  void note_own_hit(int slot, uint32_t now);
  // Whether slot's shot numbered `shots` was fired while its tank was
  // dead (reported, or hit here): it is neither drawn nor credited.
  bool dead_shot(int slot, uint16_t shots) const;
  // Whether slot's player has kept playing through FAIR_UNANSWERED_HITS of
  // this copy's hits (logged once, when it is found).
  bool ignores_hits(int slot) const { return slot >= 0 && slot < FAIR_SLOTS && ignoring_[slot]; }

  // Once a frame: the power-up on the field as this copy sees it (the
  // host's own, or as the host last said).
  void observe_powerup(int16_t kind, uint16_t x, uint16_t y, uint32_t now);
  // On the host: slot reports taking the power-up. True when its tank was
  // over it. Otherwise false: nothing to refuse when the power-up was just
  // taken by another or is gone; else the take waits for the taker's next
  // updates (settle_takes).
  bool judge_take(int slot, uint32_t now);
  // On the host, once a frame after the takes: the slots (a bit each) whose
  // waiting take is given now, their tank's update having placed it over
  // the power-up; a take that waited FAIR_TAKE_WAIT_MS in vain is refused.
  uint8_t settle_takes(uint32_t now);
  // A remote tank's flags as the checks and the game go by: an effect
  // that came with no power-up near it, or outlasts its time, is taken
  // out (and refused once).
  uint16_t effective_flags(int slot, uint16_t flags, uint32_t now);

  // A chat line from slot: false when the sender is over its rate (the
  // line is dropped, and logged a line a second).
  bool admit_chat(int slot, uint32_t now);
  // Forgets every tank: another game.
  void forget();
  // The match this copy plays, each frame: a new number is a new match,
  // at which every tank comes back where its copy put it; results, while
  // its results show (a copy that hears of the next match first puts its
  // tank anywhere a moment before this one hears).
  void note_match(uint16_t number, bool results, uint32_t now);

  uint32_t checked = 0;  // claims judged
  RefusalLog log;

 private:
  bool reaches_here(uint16_t x, uint16_t y, int8_t dir, double speed, uint32_t from, uint32_t now) const;
  bool protected_throughout(uint32_t now) const;
  bool sample_reaches(int slot, int i, uint32_t now) const;
  // Whether slot's tank came near a power-up of kind (0: any) that was on
  // the field here lately (current_only: this frame), and when that one
  // was last on it.
  bool near_recent_powerup(int slot, int16_t kind, uint32_t now, bool current_only = false,
                           uint32_t *last = nullptr) const;
  void watch_conduct(int slot, const TankSample &s);
  // The scores (fair/scores.cpp): which shots of each slot could have hit
  // some tank, and the rises in its hits still waiting for such a shot.
  struct ShotMark {
    uint16_t number = 0;
    bool used = false;     // this entry is the shot's
    bool proved = false;   // it could have hit some tank
    bool spent = false;    // a rise in the hits counted it
    bool searched = false;  // every report of it was set beside every tank
  };
  static constexpr int SHOT_MARKS = 64;
  struct Rise {
    uint16_t lo = 0, hi = 0;  // the shots that may have made it
    uint16_t missing = 0;     // hits still without a shot
    uint32_t at = 0;
  };
  static constexpr int RISES = 4;
  struct Score {
    bool known = false;
    uint16_t hits = 0, shots = 0;  // as last reported
    bool flying = false;           // its shot was in flight at that report
    uint32_t flew_at = 0;          // its shot was last seen in flight
    bool flew = false;
    uint16_t counted = 0;
    uint32_t probed_at = 0;
    uint32_t late_at = 0;  // the waiting rises last looked at the reports
    ShotMark marks[SHOT_MARKS];
    Rise rises[RISES];
    int rise_count = 0;
  };
  ShotMark &mark(int slot, uint16_t number);
  bool proved(int slot, uint16_t number);
  // Sets shooter's sample i beside every other tank's reports since
  // `since` (0: all that could bear on it), marking the shots it proves.
  bool prove_sample(int shooter, int i, uint32_t since);
  bool prove_window(int slot, int lo, int hi, uint32_t since);
  // Once a frame, before its rise is judged.
  void prove_scores(int slot, uint32_t now);
  void search_window(int slot, uint16_t lo, uint16_t hi);
  uint16_t spend(int slot, uint16_t lo, uint16_t hi, uint16_t wanted);
  void settle_rises(int slot);
  const TankHistory *history_of(int k) const;
  Score score_[FAIR_SLOTS];
  TankHistory remote_[FAIR_SLOTS];
  bool heard_[FAIR_SLOTS] = {};  // its player's first update has come
  TankHistory local_;
  uint16_t used_shot_[FAIR_SLOTS] = {};  // the shot number that last hit here
  bool used_any_[FAIR_SLOTS] = {};
  uint16_t over_claimed_[FAIR_SLOTS] = {};
  struct Place {
    bool known = false;
    uint32_t first_at = 0;  // first taken: a newcomer's
    uint16_t x = 0, y = 0, flags = 0;
    uint32_t t = 0;
    double credit = 0;  // the distance it may still cover beyond its speed
    uint32_t dead_at = 0;   // when it was last seen to die
    bool death_seen = false;
    bool returning = false;  // claims to come back, since returned_at
    uint32_t returned_at = 0;
    bool held = false;  // kept here while its reports are refused
    bool early = false;  // claimed to come back, not taken since
    bool reported = false;  // the last report judged, to count new ones
    uint16_t report_x = 0, report_y = 0, report_flags = 0;
  };
  bool came_back(Place &p, uint16_t flags, uint32_t now);
  static bool clamped_at_edge(const Place &p, uint16_t x, uint16_t y);
  bool match_known_ = false;
  bool results_ = false;
  uint16_t match_number_ = 0;
  uint32_t match_began_ = 0;
  Place placed_[FAIR_SLOTS];  // the last claim beyond the shots that was logged
  // What each remote tank does after a hit, and with its effects.
  struct Conduct {
    bool seen = false;
    uint16_t flags = 0, shots = 0;
    uint32_t dead_since = 0;  // while reported dead
    bool hit_pending = false;  // this copy's hit awaits its death
    uint32_t hit_at = 0;
    uint32_t dead_until = 0;  // known dead here (hit, not answered) until
    bool dead_shots = false;  // dead_from..dead_to were fired while dead
    uint16_t dead_from = 0, dead_to = 0;
    int unanswered = 0;
    uint16_t effect = 0;  // the effect bit as last judged
    uint32_t effect_since = 0;  // when its 15 s (or 3 s) began
    uint32_t effect_new_at = 0;  // when it showed in the flags
    bool effect_pending = false, effect_good = false, effect_earned = false;
    bool effect_known = false;  // its flags were judged here before
  };
  Conduct conduct_[FAIR_SLOTS];
  bool ignoring_[FAIR_SLOTS] = {};
  // The power-ups this copy saw on the field lately, newest first.
  struct SeenPowerup {
    int16_t kind = 4;
    uint16_t x = 0, y = 0;
    uint32_t last = 0;
  };
  static constexpr int SEEN_POWERUPS = 4;
  SeenPowerup powerups_[SEEN_POWERUPS];
  const SeenPowerup *powerup_on_field(uint32_t now) const;
  bool take_pending_[FAIR_SLOTS] = {};  // a take waits for the taker's update
  uint32_t take_pending_at_[FAIR_SLOTS] = {};
  int16_t near_kind_[FAIR_SLOTS] = {};  // the last power-up each tank was over, and when
  uint32_t near_at_[FAIR_SLOTS] = {};
  ChatPace chat_;
};
