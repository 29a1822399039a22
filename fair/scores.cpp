// SPDX-License-Identifier: GPL-2.0-or-later
// A remote player's score as this copy counts it. Its copy decides whom
// its shots hit and says only how many, so a rise in its hits counts for
// no more of its shots than this copy saw could have hit some other tank:
// the shot's reported place carried along its way within reach of where a
// tank stood, or, for a shot that never showed in flight, the tank's barrel
// the way it faced. A third copy sees the shooter and the target each with
// its own delay, so a proof may come a moment after the rise: the rise
// waits for it, the count lagging, and is refused only once no report in
// the last second is left that could prove it.
#include <cstdio>

#include "fair/claims.h"
#include "game/arena.h"
#include "game/game.h"

namespace {

bool flies(uint8_t kind) { return (kind & (SHOT_BULLET | SHOT_ROCKET)) != 0; }

double speed_of(bool rocket) { return 1.0 / (rocket ? ROCKET_DIVISOR : BULLET_DIVISOR); }

// A shot's way as one report shows it: from (x, y) along dir, at time t,
// and `extra` further that it may have flown where no report showed it.
struct Probe {
  double x, y;
  int dir;
  double speed;
  uint32_t t;
  double extra;
};

double low(double a, double b) { return a < b ? a : b; }
double high(double a, double b) { return a < b ? b : a; }

// Whether a tank seen at v lies on the probe's way within reach; with the
// report before it (when the tank moved no more than a tank can between
// two reports), anywhere between the two. A tank reported dead lay where
// it died, which it reached alive from the report before.
bool meets(const Probe &p, const TankSample *before, const TankSample &v) {
  const bool alive = (v.flags & TANK_ALIVE) != 0;
  const bool came = before != nullptr && (before->flags & TANK_ALIVE);
  if (!alive && !came) return false;
  const int32_t dt = int32_t(v.t - p.t);
  if (dt < -int32_t(FAIR_SCORE_SLACK_MS) || dt > int32_t(FAIR_KEEP_MS)) return false;
  double x1 = v.x, x2 = v.x, y1 = v.y, y2 = v.y;
  if (came) {
    const double dx = double(before->x) - v.x, dy = double(before->y) - v.y;
    if ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) <= FAIR_SCORE_STRIDE) {
      x1 = low(x1, before->x), x2 = high(x2, before->x);
      y1 = low(y1, before->y), y2 = high(y2, before->y);
    } else if (!alive) {
      return false;
    }
  }
  const double flown = p.speed * double((dt > 0 ? dt : 0) + int32_t(FAIR_FLIGHT_SLACK_MS)) + p.extra;
  double a1 = 0, a2 = 0, c1 = 0, c2 = 0;  // along the way, and across it
  switch (p.dir) {
    case DIR_EAST: a1 = x1 - p.x, a2 = x2 - p.x, c1 = y1 - p.y, c2 = y2 - p.y; break;
    case DIR_WEST: a1 = p.x - x2, a2 = p.x - x1, c1 = y1 - p.y, c2 = y2 - p.y; break;
    case DIR_SOUTH: a1 = y1 - p.y, a2 = y2 - p.y, c1 = x1 - p.x, c2 = x2 - p.x; break;
    case DIR_NORTH: a1 = p.y - y2, a2 = p.y - y1, c1 = x1 - p.x, c2 = x2 - p.x; break;
    default: return false;
  }
  return c1 <= FAIR_REACH && c2 >= -FAIR_REACH && a1 <= flown + FAIR_REACH && a2 >= -FAIR_REACH;
}

}  // namespace

const TankHistory *FairPlay::history_of(int k) const {
  if (k == FAIR_SLOTS) return &local_;
  return k >= 0 && k < FAIR_SLOTS && heard_[k] ? &remote_[k] : nullptr;
}

FairPlay::ShotMark &FairPlay::mark(int slot, uint16_t number) {
  ShotMark &m = score_[slot].marks[number % SHOT_MARKS];
  if (!m.used || m.number != number) {
    m = ShotMark{};
    m.used = true;
    m.number = number;
  }
  return m;
}

bool FairPlay::proved(int slot, uint16_t number) {
  const ShotMark &m = score_[slot].marks[number % SHOT_MARKS];
  return m.used && m.number == number && m.proved;
}

bool FairPlay::prove_sample(int shooter, int i, uint32_t since) {
  const TankHistory &h = remote_[shooter];
  const TankSample &s = h.at(i);
  // Its shot in flight; and, when its count rose since the report before,
  // the shots fired between from the tank's barrel the way it faced (a
  // hit at point blank, or a flight no report showed).
  Probe flight{};
  bool want_flight = flies(s.shot_kind) && !proved(shooter, s.shots);
  if (want_flight) flight = Probe{double(s.shot_x), double(s.shot_y), s.shot_dir, speed_of(s.shot_kind & SHOT_ROCKET), s.t, 0};
  Probe barrel[4];
  int barrels = 0;
  int lo = 0, hi = -1;
  if (i > 0) {
    const TankSample &b = h.at(i - 1);
    if (s.shots > b.shots && s.shots - b.shots <= SHOT_MARKS && ((s.flags | b.flags) & TANK_ALIVE)) {
      lo = b.shots + 1;
      hi = s.shots;
      bool all = true;
      for (int n = lo; n <= hi; ++n) all = all && proved(shooter, uint16_t(n));
      if (!all) {
        const double speed = speed_of(((s.flags | b.flags) & TANK_ROCKET) != 0);
        const double extra = speed * double(s.t - b.t);
        // A shot in flight tells its way; one that never showed left the
        // way the tank faced, before or after it turned.
        const bool shown = flies(s.shot_kind);
        const int dirs[2] = {shown ? s.shot_dir : s.facing, b.facing};
        for (int d = 0; d < (shown || dirs[1] == dirs[0] ? 1 : 2); ++d) {
          barrel[barrels++] = Probe{double(s.x), double(s.y), dirs[d], speed, b.t, extra};
          barrel[barrels++] = Probe{double(b.x), double(b.y), dirs[d], speed, b.t, extra};
        }
      }
    }
  }
  if (!want_flight && barrels == 0) return false;
  const uint32_t from = barrels > 0 ? h.at(i - 1).t : s.t;
  bool any = false;
  for (int k = 0; k <= FAIR_SLOTS && (want_flight || barrels > 0); ++k) {
    if (k == shooter) continue;
    const TankHistory *v = history_of(k);
    if (v == nullptr) continue;
    // The tank's reports since `since`, a stretch of FAIR_SCORE_PROBE_MS
    // at a time (or up to where it died or came back): the tank passed
    // the places between the two ends of each.
    for (int j = v->count() - 1; j >= 0;) {
      const TankSample &t = v->at(j);
      if (t.t + FAIR_SCORE_SLACK_MS < from || int32_t(t.t - since) < 0) break;
      int b = j - 1;
      while (b > 0 && t.t - v->at(b).t < FAIR_SCORE_PROBE_MS && ((v->at(b).flags ^ t.flags) & TANK_ALIVE) == 0) --b;
      const TankSample *before = b >= 0 ? &v->at(b) : nullptr;
      if (want_flight && meets(flight, before, t)) {
        mark(shooter, s.shots).proved = true;
        want_flight = false;
        any = true;
      }
      for (int p = 0; p < barrels; ++p) {
        if (!meets(barrel[p], before, t)) continue;
        for (int n = lo; n <= hi; ++n) mark(shooter, uint16_t(n)).proved = true;
        barrels = 0;
        any = true;
      }
      if (!want_flight && barrels == 0) break;
      j = b;
    }
  }
  return any;
}

bool FairPlay::prove_window(int slot, int lo, int hi, uint32_t since) {
  // The shooter's reports of those shots, a stretch of FAIR_SCORE_PROBE_MS
  // at a time, with every report where its shot count or its shot changed
  // (the last place of a shot before it ended is the nearest its target).
  const TankHistory &h = remote_[slot];
  bool any = false;
  uint32_t tested = 0;
  bool tested_any = false;
  for (int i = h.count() - 1; i >= 0; --i) {
    const TankSample &s = h.at(i);
    const int first = i > 0 && h.at(i - 1).shots < s.shots ? h.at(i - 1).shots + 1 : s.shots;
    if (first > hi || s.shots < lo) continue;
    const bool changes = i == h.count() - 1 || (i > 0 && h.at(i - 1).shots != s.shots) ||
                         h.at(i + 1).shots != s.shots || h.at(i + 1).shot_kind != s.shot_kind;
    if (!changes && tested_any && tested - s.t < FAIR_SCORE_PROBE_MS) continue;
    tested = s.t;
    tested_any = true;
    any = prove_sample(slot, i, since) || any;
  }
  return any;
}

void FairPlay::prove_scores(int slot, uint32_t now) {
  Score &c = score_[slot];
  const TankHistory &h = remote_[slot];
  if (h.count() == 0) return;
  // Its newest report, now and then while its shot proves nothing, and
  // whenever its count of shots rose.
  const int newest = h.count() - 1;
  const bool rose = newest > 0 && h.at(newest).shots != h.at(newest - 1).shots;
  bool any = false;
  if (rose || now - c.probed_at >= FAIR_SCORE_PROBE_MS) {
    c.probed_at = now;
    any = prove_sample(slot, newest, 0);
  }
  // The rises still waiting, beside what the tanks' reports brought since
  // the last look: a target's place may come late.
  if (c.rise_count > 0 && now - c.late_at >= FAIR_SCORE_PROBE_MS) {
    for (int r = 0; r < c.rise_count; ++r) any = prove_window(slot, c.rises[r].lo, c.rises[r].hi, c.late_at) || any;
    c.late_at = now;
  }
  if (any) settle_rises(slot);
}

void FairPlay::search_window(int slot, uint16_t lo, uint16_t hi) {
  // Once for each shot: a rise that asks again finds the reports that
  // came since through prove_scores.
  bool fresh = false;
  for (int n = lo; n <= hi; ++n) {
    ShotMark &m = mark(slot, uint16_t(n));
    fresh = fresh || !m.searched;
    m.searched = true;
  }
  if (fresh) prove_window(slot, lo, hi, 0);
}

uint16_t FairPlay::spend(int slot, uint16_t lo, uint16_t hi, uint16_t wanted) {
  uint16_t got = 0;
  for (int n = lo; n <= hi && got < wanted; ++n) {
    ShotMark &m = score_[slot].marks[n % SHOT_MARKS];
    if (!m.used || m.number != uint16_t(n) || !m.proved || m.spent) continue;
    m.spent = true;
    ++got;
  }
  return got;
}

void FairPlay::settle_rises(int slot) {
  Score &c = score_[slot];
  int kept = 0;
  for (int r = 0; r < c.rise_count; ++r) {
    Rise &rise = c.rises[r];
    const uint16_t got = spend(slot, rise.lo, rise.hi, rise.missing);
    rise.missing = uint16_t(rise.missing - got);
    c.counted = uint16_t(c.counted + got);
    if (rise.missing > 0) c.rises[kept++] = rise;
  }
  c.rise_count = kept;
}

uint16_t FairPlay::counted_hits(int slot, uint16_t reported_hits, uint16_t reported_shots, uint32_t now) {
  const uint16_t bound = reported_hits <= reported_shots ? reported_hits : reported_shots;
  if (reported_hits > reported_shots && slot >= 0 && slot < FAIR_SLOTS && over_claimed_[slot] != reported_hits) {
    over_claimed_[slot] = reported_hits;
    ++checked;
    char why[64];
    std::snprintf(why, sizeof why, "%u hits with %u shots", unsigned(reported_hits), unsigned(reported_shots));
    log.refuse(slot, claim_name(CLAIM_SCORE), now, why);
  }
  if (slot < 0 || slot >= FAIR_SLOTS) return bound;
  Score &c = score_[slot];
  // A slot whose player has not been heard yet reads as all zero: its
  // first real report is the first look, not a rise.
  if (!heard_[slot]) {
    c = Score{};
    return bound;
  }
  const TankHistory &h = remote_[slot];
  const bool flying = h.count() > 0 && flies(h.at(h.count() - 1).shot_kind);
  prove_scores(slot, now);
  if (!c.known || reported_hits < c.hits || reported_shots < c.shots) {
    // The first look at a player (a late joiner's, or a newcomer's) takes
    // its score as it stands; a copy that counts afresh (a new match)
    // starts from what it says, never above what was counted before.
    const uint16_t before = c.counted;
    const bool was_known = c.known;
    for (ShotMark &m : c.marks) m = ShotMark{};
    c.rise_count = 0;
    c.known = true;
    c.counted = was_known && before < reported_hits ? before : reported_hits;
    // Hits beyond the shots count for nothing, then or later.
    if (c.counted > reported_shots) c.counted = reported_shots;
  } else if (reported_hits > c.hits) {
    ++checked;
    const uint16_t rise = uint16_t(reported_hits - c.hits);
    // The hits since the last report came from the shots fired since, or
    // from the one that flew then (or a moment before).
    const bool flew = c.flying || (c.flew && now - c.flew_at <= FAIR_FLIGHT_SLACK_MS);
    const int hi = reported_shots;
    // No more shots than are marked: a claim of thousands at once is as
    // cheap to judge as one of a few.
    int lo = flew ? c.shots : c.shots + 1;
    if (lo < hi - SHOT_MARKS + 1) lo = hi - SHOT_MARKS + 1;
    uint16_t got = 0;
    if (lo <= hi) {
      got = spend(slot, uint16_t(lo), uint16_t(hi), rise);
      if (got < rise) {
        search_window(slot, uint16_t(lo), uint16_t(hi));
        got = uint16_t(got + spend(slot, uint16_t(lo), uint16_t(hi), uint16_t(rise - got)));
      }
    }
    c.counted = uint16_t(c.counted + got);
    if (got < rise) {
      if (c.rise_count == RISES) {
        // Too many waiting: the newest takes in the last.
        Rise &last = c.rises[RISES - 1];
        last.missing = uint16_t(last.missing + rise - got);
        if (lo <= hi) last.hi = uint16_t(hi);
      } else {
        if (c.rise_count == 0) c.late_at = now;
        c.rises[c.rise_count++] = Rise{uint16_t(lo <= hi ? lo : hi + 1), uint16_t(hi), uint16_t(rise - got), now};
      }
    }
  }
  c.hits = reported_hits;
  c.shots = reported_shots;
  c.flying = flying;
  if (flying) {
    c.flew = true;
    c.flew_at = now;
  }
  // Rises that no report left could prove any more.
  int kept = 0;
  for (int r = 0; r < c.rise_count; ++r) {
    const Rise &rise = c.rises[r];
    if (now - rise.at <= FAIR_SCORE_WAIT_MS) {
      c.rises[kept++] = rise;
      continue;
    }
    char why[96];
    if (rise.lo > rise.hi)
      std::snprintf(why, sizeof why, "%u hits with no shot since the last report", unsigned(rise.missing));
    else
      std::snprintf(why, sizeof why, "%u hits that no shot could have made (shots %u to %u)", unsigned(rise.missing),
                    unsigned(rise.lo), unsigned(rise.hi));
    log.refuse(slot, claim_name(CLAIM_SCORE), now, why);
  }
  c.rise_count = kept;
  return c.counted < bound ? c.counted : bound;
}
