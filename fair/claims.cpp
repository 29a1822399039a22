// SPDX-License-Identifier: GPL-2.0-or-later
#include "fair/claims.h"

#include <cstdio>

#include "game/arena.h"
#include "game/game.h"
#include "support/event_log.h"

namespace {

bool in_flight(uint8_t kind) { return (kind & (SHOT_BULLET | SHOT_ROCKET)) != 0; }

double shot_speed(uint8_t kind) { return 1.0 / ((kind & SHOT_ROCKET) ? ROCKET_DIVISOR : BULLET_DIVISOR); }

// How far along a shot's path a point lies, and how far off it.
void along_and_across(double sx, double sy, int dir, double px, double py, double &along, double &across) {
  switch (dir) {
    case DIR_NORTH: along = sy - py, across = px - sx; break;
    case DIR_SOUTH: along = py - sy, across = px - sx; break;
    case DIR_WEST: along = sx - px, across = py - sy; break;
    case DIR_EAST: along = px - sx, across = py - sy; break;
    default: along = across = 1e9; break;
  }
  if (across < 0) across = -across;
}

const char *const CLAIM_NAMES[] = {"hit", "score", "move", "claim", "shot", "power-up", "chat"};

}  // namespace

void show_safe(char *text) {
  for (char *c = text; *c != '\0'; ++c)
    if (static_cast<unsigned char>(*c) < 32 || static_cast<unsigned char>(*c) == 127) *c = '?';
}

void TankHistory::add(const TankSample &s) {
  if (count_ > 0) {
    TankSample &last = ring_[(first_ + count_ - 1) % FAIR_SAMPLES];
    const bool news = s.shots != last.shots || s.shot_kind != last.shot_kind || s.shot_dir != last.shot_dir;
    if (!news && s.t - last.t < FAIR_SAMPLE_SPACING_MS) {
      // Too soon to keep another: the newest state stands in for it.
      const uint32_t t = last.t;
      last = s;
      last.t = t;
      return;
    }
  }
  if (count_ == FAIR_SAMPLES) {
    first_ = (first_ + 1) % FAIR_SAMPLES;
    --count_;
  }
  ring_[(first_ + count_) % FAIR_SAMPLES] = s;
  ++count_;
  // What is older than the evidence reaches goes.
  while (count_ > 1 && s.t - ring_[first_].t > FAIR_KEEP_MS + FAIR_FLIGHT_SLACK_MS) {
    first_ = (first_ + 1) % FAIR_SAMPLES;
    --count_;
  }
}

const TankSample &TankHistory::at(int i) const { return ring_[(first_ + i) % FAIR_SAMPLES]; }

void RefusalLog::refuse(int slot, const char *what, uint32_t now, const char *why) {
  ++refused;
  const int s = slot >= 0 && slot < FAIR_SLOTS ? slot : 0;
  int kind = CLAIM_OTHER;
  for (int k = 0; k < KINDS; ++k)
    if (what == CLAIM_NAMES[k]) kind = k;
  // One line a second for each sender and kind; what was held back is
  // counted in the next.
  if (written_[s][kind] && now - last_at_[s][kind] < 1000) {
    ++held_[s][kind];
    return;
  }
  char line[200];
  // A chat line is not a claim: too many are dropped.
  int n = kind == CLAIM_CHAT ? std::snprintf(line, sizeof line, "dropped a chat line from slot %d", slot + 1)
                             : std::snprintf(line, sizeof line, "refused a %s claim from slot %d", what, slot + 1);
  if (n < 0) n = 0;
  if (why != nullptr && size_t(n) < sizeof line) {
    const int m = std::snprintf(line + n, sizeof line - size_t(n), ": %s", why);
    if (m > 0) n += m;
  }
  if (held_[s][kind] > 0 && size_t(n) < sizeof line)
    std::snprintf(line + n, sizeof line - size_t(n), " (and %u more since the last line)", unsigned(held_[s][kind]));
  held_[s][kind] = 0;
  written_[s][kind] = true;
  last_at_[s][kind] = now;
  say(line);
}

void RefusalLog::say(const char *line) const {
  log_event("fair play: %s", line);
  if (write != nullptr)
    write(line);
  else
    std::fprintf(stderr, "armorlink: %s\n", line);
}

const char *claim_name(FairClaim kind) { return CLAIM_NAMES[kind]; }

void FairPlay::observe_remote(int slot, bool in_play, const TankSample &s) {
  if (slot < 0 || slot >= FAIR_SLOTS) return;
  // A slot the host announced whose player's first update has not come
  // yet reads as all zero: a dead tank that never fired. Taken for one, it
  // would make a newcomer judge an effect the tank already held as new.
  if (in_play && !heard_[slot]) heard_[slot] = s.x != 0 || s.y != 0 || s.flags != 0 || s.shots != 0;
  if (!in_play || !heard_[slot]) {
    heard_[slot] = false;
    remote_[slot].clear();
    used_any_[slot] = false;
    placed_[slot] = Place{};
    conduct_[slot] = Conduct{};
    ignoring_[slot] = false;
    chat_.forget(slot);
    near_kind_[slot] = 0;
    take_pending_[slot] = false;
    score_[slot] = Score{};
    return;
  }
  // A copy that starts counting afresh (a new match, a newcomer in the
  // slot) numbers its shots from 0 again.
  const TankHistory &h = remote_[slot];
  if (h.count() > 0 && s.shots < h.at(h.count() - 1).shots) {
    used_any_[slot] = false;
    for (ShotMark &m : score_[slot].marks) m = ShotMark{};
  }
  remote_[slot].add(s);
  watch_conduct(slot, s);
}

void FairPlay::observe_local(const TankSample &s) { local_.add(s); }


bool FairPlay::protected_throughout(uint32_t now) const {
  if (local_.count() == 0) return false;
  bool seen = false;
  for (int i = 0; i < local_.count(); ++i) {
    const TankSample &l = local_.at(i);
    if (now - l.t > FAIR_PROTECTION_GRACE_MS) continue;
    if (!(l.flags & TANK_BULLETPROOF)) return false;
    seen = true;
  }
  // Protected now, and for the whole of the grace time.
  return seen && now - local_.at(0).t >= FAIR_PROTECTION_GRACE_MS;
}

bool FairPlay::reaches_here(uint16_t x, uint16_t y, int8_t dir, double speed, uint32_t from, uint32_t now) const {
  const double flown = speed * double(now - from + FAIR_FLIGHT_SLACK_MS);
  for (int i = 0; i < local_.count(); ++i) {
    const TankSample &l = local_.at(i);
    // Where this tank stood from a moment before the shot was seen on.
    if (l.t + FAIR_FLIGHT_SLACK_MS < from || !(l.flags & TANK_ALIVE)) continue;
    double along = 0, across = 0;
    along_and_across(x, y, dir, l.x, l.y, along, across);
    if (across <= FAIR_REACH && along >= -FAIR_REACH && along <= flown + FAIR_REACH) return true;
  }
  return false;
}

// Whether slot's sample s shows a shot that could have reached this tank:
// one in flight, or one fired and ended between two samples, which never
// showed in flight and set out from the tank the way it faced.
bool FairPlay::sample_reaches(int slot, int i, uint32_t now) const {
  const TankHistory &h = remote_[slot];
  const TankSample &s = h.at(i);
  if (in_flight(s.shot_kind) && reaches_here(s.shot_x, s.shot_y, s.shot_dir, shot_speed(s.shot_kind), s.t, now))
    return true;
  const bool fired = i > 0 && s.shots != h.at(i - 1).shots && !in_flight(s.shot_kind);
  if (!fired) return false;
  const uint8_t kind = (s.flags & TANK_ROCKET) ? SHOT_ROCKET : SHOT_BULLET;
  return reaches_here(s.x, s.y, s.facing, shot_speed(kind), s.t, now);
}

int FairPlay::judge_hit(uint32_t now, int sender) {
  ++checked;
  const bool shielded = protected_throughout(now);
  // Why, should no shot do: the first that holds of the protection, a
  // shot that reached but had hit already, one fired while dead.
  bool kept_off = false, spent = false, dead = false;
  // The sender's own shots first; the others' only should the sender not
  // be known.
  for (int pass = 0; pass < 2; ++pass) {
    for (int slot = 0; slot < FAIR_SLOTS; ++slot) {
      if ((pass == 0) != (slot == sender)) continue;
      const TankHistory &h = remote_[slot];
      // Only a shooter holding Rocket hits through Bulletproof.
      bool rocket = false;
      for (int i = h.count() - 1; i >= 0 && now - h.at(i).t <= FAIR_PROTECTION_GRACE_MS; --i)
        rocket = rocket || (h.at(i).flags & TANK_ROCKET);
      if (shielded && !rocket) {
        kept_off = true;
        continue;
      }
      for (int i = h.count() - 1; i >= 0; --i) {
        const TankSample &s = h.at(i);
        if (now - s.t > FAIR_KEEP_MS) break;
        // Each shot hits once: the one numbered as the shots fired.
        if (used_any_[slot] && s.shots <= used_shot_[slot]) {
          spent = spent || sample_reaches(slot, i, now);
          break;
        }
        if (!sample_reaches(slot, i, now)) continue;
        // A dead tank fires nothing.
        if (dead_shot(slot, s.shots)) {
          dead = true;
          continue;
        }
        used_shot_[slot] = s.shots;
        used_any_[slot] = true;
        return slot;
      }
    }
    if (sender >= 0 && sender < FAIR_SLOTS) break;
  }
  const char *why = kept_off ? "protected"
                    : spent  ? "shot already used"
                    : dead   ? "shot fired while dead"
                             : "no shot could reach";
  log.refuse(sender, CLAIM_NAMES[CLAIM_HIT], now, why);
  return -1;
}

void FairPlay::forget() {
  for (TankHistory &h : remote_) h.clear();
  local_.clear();
  for (int s = 0; s < FAIR_SLOTS; ++s) {
    used_any_[s] = false;
    heard_[s] = false;
    take_pending_[s] = false;
    placed_[s] = Place{};
    conduct_[s] = Conduct{};
    ignoring_[s] = false;
    chat_.forget(s);
    score_[s] = Score{};
  }
  for (SeenPowerup &p : powerups_) p = SeenPowerup{};
  match_known_ = false;
  for (int16_t &k : near_kind_) k = 0;
}

void FairPlay::accept_move(int slot, uint16_t &x, uint16_t &y, uint16_t flags, uint32_t now, bool blocked) {
  if (slot < 0 || slot >= FAIR_SLOTS) return;
  Place &p = placed_[slot];
  const bool on_field = x >= TANK_MIN - 2 && x <= TANK_MAX_X + 2 && y >= TANK_MIN - 2 && y <= TANK_MAX_Y + 2;
  const bool alive = (flags & TANK_ALIVE) != 0;
  const bool came_back = this->came_back(p, flags, now);
  const double most = FAIR_MOVE_SLACK_MS / TANK_SUPER_DIVISOR + FAIR_MOVE_MARGIN;
  bool good = on_field || !alive;
  double credit = most;
  if (good && alive && !came_back) {
    const double dx = double(x) - p.x, dy = double(y) - p.y;
    const double moved = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
    const double speed_covers = double(now - p.t) / TANK_SUPER_DIVISOR;
    credit = p.credit + (speed_covers > moved ? speed_covers - moved : 0) - (moved > speed_covers ? moved - speed_covers : 0);
    if (credit > most) credit = most;
    // A place inside an obstacle is no new claim when the tank was taken
    // there before, nor when a long frame's step went past the field's
    // edge: its copy tests the place beyond the edge, where nothing is,
    // and then puts the tank back on the edge, over what lies there.
    const bool stays = x == p.x && y == p.y;
    good = credit >= 0 && (!blocked || stays || clamped_at_edge(p, x, y));
  }
  // A claim is a report; the frames that show it again are not claims.
  const bool fresh = !p.reported || x != p.report_x || y != p.report_y || flags != p.report_flags;
  p.reported = true;
  p.report_x = x;
  p.report_y = y;
  p.report_flags = flags;
  if (alive && fresh) ++checked;
  // A claim to come back that waits for the new match to begin here is
  // held, not refused: its copy heard of the match a moment earlier.
  const bool waiting = !good && (results_ || (p.returning && now - p.returned_at <= FAIR_RETURN_WAIT_MS));
  if (!good && p.known) {
    if (!waiting && !p.held) {
      char why[96];
      if (!on_field)
        std::snprintf(why, sizeof why, "off the field at %u,%u", unsigned(x), unsigned(y));
      else if (blocked)
        std::snprintf(why, sizeof why, "into an obstacle at %u,%u", unsigned(x), unsigned(y));
      else if (p.early)
        std::snprintf(why, sizeof why, "came back too early, at %u,%u", unsigned(x), unsigned(y));
      else
        std::snprintf(why, sizeof why, "faster than Super Speed by %d px (%u,%u to %u,%u in %u ms)", int(-credit + 0.5),
                      unsigned(p.x), unsigned(p.y), unsigned(x), unsigned(y), unsigned(now - p.t));
      log.refuse(slot, CLAIM_NAMES[CLAIM_MOVE], now, why);
      p.held = true;
    }
    x = p.x;
    y = p.y;
    // The time stays that of the last accepted place, so an honest tank
    // whose updates were held up is let through a moment later.
    p.flags = flags;
    return;
  }
  if (!good) return;
  if (!p.known) p.first_at = now;
  p.known = true;
  p.held = false;
  p.early = false;
  p.x = x;
  p.y = y;
  p.flags = flags;
  p.t = now;
  p.credit = credit;
}

bool FairPlay::clamped_at_edge(const Place &p, uint16_t x, uint16_t y) {
  // Straight toward the edge it stands on, from a place off it.
  const auto off = [](uint16_t a, uint16_t b) { return (a > b ? a - b : b - a) > FAIR_EDGE_LINE; };
  if (!off(y, p.y) && ((x == uint16_t(TANK_MIN) && p.x > x) || (x == uint16_t(TANK_MAX_X) && p.x < x))) return true;
  return !off(x, p.x) && ((y == uint16_t(TANK_MIN) && p.y > y) || (y == uint16_t(TANK_MAX_Y) && p.y < y));
}

void FairPlay::note_match(uint16_t number, bool results, uint32_t now) {
  results_ = results;
  if (match_known_ && number == match_number_) return;
  match_known_ = true;
  match_number_ = number;
  match_began_ = now;
}

// A respawn: dead for the respawn delay (a death this copy did not see,
// a tank first seen dead, counts as long enough). A new match: every tank
// comes back protected, the dead ones too. Anything else that looks like
// coming back (one dead update, Bulletproof out of nowhere) is a move.
bool FairPlay::came_back(Place &p, uint16_t flags, uint32_t now) {
  if (!p.known) return true;
  const bool alive = (flags & TANK_ALIVE) != 0;
  const bool was_alive = (p.flags & TANK_ALIVE) != 0;
  if (!alive) {
    if (was_alive) {
      p.dead_at = now;
      p.death_seen = true;
    }
    p.returning = false;
    return false;
  }
  // A new match: every copy puts its tank anywhere, protected already or
  // not; and so does a newcomer's, once it hears the match it came into.
  if ((match_known_ && now - match_began_ <= FAIR_MATCH_RESET_MS) || now - p.first_at <= FAIR_NEWCOMER_MS) {
    p.returning = false;
    return true;
  }
  const bool returns = !was_alive || ((flags & TANK_BULLETPROOF) && !(p.flags & TANK_BULLETPROOF));
  if (returns) {
    p.returning = true;
    p.early = true;
    p.returned_at = now;
    if (!was_alive && (!p.death_seen || now - p.dead_at + FAIR_RESPAWN_SLACK_MS >= RESPAWN_DELAY_MS)) {
      p.returning = false;
      return true;
    }
  }
  if (!p.returning) return false;
  if (now - p.returned_at > FAIR_RETURN_WAIT_MS) {
    p.returning = false;
    return false;
  }
  return false;
}

