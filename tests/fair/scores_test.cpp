// SPDX-License-Identifier: GPL-2.0-or-later
// A remote player's hits, as a third copy counts them: a rise counts only
// for shots this copy saw could have hit some tank, each shot once. Each
// case plays a shooter (slot 3) and a target frame by frame, as the
// network would show them here, and reads the count at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fair/claims.h"
#include "game/arena.h"
#include "game/game.h"

namespace {

constexpr uint32_t T0 = 100000;
constexpr uint32_t STEP = 10;
constexpr int SHOOTER = 2;
constexpr int TARGET = 5;

struct Scene {
  // The target (slot 6, or this copy's own tank): where it truly is, and
  // how this copy hears of it.
  double tx = 560, ty = 250, tvx = 0, tvy = 0;
  uint32_t report_every = STEP;  // its place changes here only this often
  uint32_t late_ms = 0;          // its reports reach this copy this late
  uint32_t joins_at = 0;         // in play here from then (0: all along)
  bool mine = false;             // it is this copy's tank
  // The shooter: where it stands and the way it faces and fires.
  double sx = 40, sy = 250;
  int8_t dir = DIR_EAST;
  bool rocket = false;
  int shots = 1;          // fired 400 ms apart
  bool shown = true;      // its shot shows in flight here
  uint32_t flight_ms =0;  // a shot that hits nothing ends after this
  int claimed = 1;        // hits it claims for each shot, as it ends
  int claimed_without = 0;  // hits claimed at the end with no shot
  // What this copy first hears of its score, and whether its copy then
  // counts afresh from 0 (a new match) before it fires.
  uint16_t first_hits = 3, first_shots = 7;
  bool fresh = false;
};

struct Result {
  uint16_t counted = 0;
  uint16_t reported = 0;
  uint16_t at_claim = 0;  // the count in the frame of the last claim
  std::vector<std::string> lines;
};

std::vector<std::string> *g_lines = nullptr;
void keep_line(const char *line) { g_lines->push_back(line); }

double speed(const Scene &s) { return 1.0 / (s.rocket ? ROCKET_DIVISOR : BULLET_DIVISOR); }

void along(int8_t dir, double d, double &x, double &y) {
  if (dir == DIR_EAST) x += d;
  if (dir == DIR_WEST) x -= d;
  if (dir == DIR_SOUTH) y += d;
  if (dir == DIR_NORTH) y -= d;
}

void target_at(const Scene &s, uint32_t t, double &x, double &y) {
  x = s.tx + s.tvx * double(t - T0);
  y = s.ty + s.tvy * double(t - T0);
}

Result play(const Scene &s) {
  Result r;
  FairPlay fair;
  g_lines = &r.lines;
  fair.log.write = keep_line;
  const uint32_t fire0 = T0 + 1000;
  // Each shot: when it is fired and when it ends (at the target, or after
  // its flight).
  uint32_t fired_at[10], ends_at[10];
  for (int k = 0; k < s.shots && k < 10; ++k) {
    fired_at[k] = fire0 + uint32_t(k) * 400;
    ends_at[k] = fired_at[k] + (s.flight_ms != 0 ? s.flight_ms : 3000);
    if (s.flight_ms != 0) continue;
    for (uint32_t t = fired_at[k]; t < fired_at[k] + 3000; t += 1) {
      double x = s.sx, y = s.sy, vx = 0, vy = 0;
      along(s.dir, speed(s) * double(t - fired_at[k]), x, y);
      target_at(s, t, vx, vy);
      if ((x - vx) * (x - vx) + (y - vy) * (y - vy) <= 20 * 20) {
        ends_at[k] = t;
        break;
      }
    }
    if (!s.shown) ends_at[k] = fired_at[k];
  }
  const uint32_t last_end = s.shots > 0 ? ends_at[s.shots - 1] : fire0;
  // A target that is hit dies where it stood.
  const bool hit = s.shots > 0 && s.flight_ms == 0 && s.claimed > 0;
  const uint32_t dies_at = hit ? ends_at[0] : 0;
  const uint32_t claimed_at = last_end + 500;
  uint16_t hits = s.first_hits, shots = s.first_shots;
  for (uint32_t t = T0; t <= claimed_at + 2000; t += STEP) {
    if (s.fresh && t == fire0 - 500) hits = shots = 0;
    TankSample me;
    me.t = t;
    me.x = 560;
    me.y = 40;
    me.flags = TANK_ALIVE;
    // The target as reported: its place as of a while ago, updated only
    // so often.
    const uint32_t seen = t - s.late_ms;
    const uint32_t heard = seen - (seen - T0) % s.report_every;
    const bool dead = hit && heard >= dies_at;
    double vx = 0, vy = 0;
    target_at(s, dead ? dies_at : heard, vx, vy);
    TankSample target;
    target.t = t;
    target.x = uint16_t(vx);
    target.y = uint16_t(vy);
    target.flags = dead ? 0 : TANK_ALIVE;
    target.facing = DIR_WEST;
    if (s.mine) {
      me.x = target.x;
      me.y = target.y;
    }
    fair.observe_local(me);
    TankSample shooter;
    shooter.t = t;
    shooter.x = uint16_t(s.sx);
    shooter.y = uint16_t(s.sy);
    shooter.flags = uint16_t(TANK_ALIVE | (s.rocket ? TANK_ROCKET : 0));
    shooter.facing = s.dir;
    for (int k = 0; k < s.shots; ++k) {
      if (t >= fired_at[k] && t - STEP < fired_at[k]) ++shots;
      if (t >= ends_at[k] && t - STEP < ends_at[k]) hits = uint16_t(hits + s.claimed);
      if (s.shown && t >= fired_at[k] && t < ends_at[k]) {
        double x = s.sx, y = s.sy;
        along(s.dir, speed(s) * double(t - fired_at[k]), x, y);
        shooter.shot_x = uint16_t(x);
        shooter.shot_y = uint16_t(y);
        shooter.shot_dir = s.dir;
        shooter.shot_kind = s.rocket ? SHOT_ROCKET : SHOT_BULLET;
      }
    }
    if (t >= claimed_at && t - STEP < claimed_at) hits = uint16_t(hits + s.claimed_without);
    shooter.shots = shots;
    fair.observe_remote(SHOOTER, true, shooter);
    fair.observe_remote(TARGET, !s.mine && t >= s.joins_at, target);
    r.counted = fair.counted_hits(SHOOTER, hits, shots, t);
    if (t >= last_end && t - STEP < last_end) r.at_claim = r.counted;
    if (s.claimed_without != 0 && t >= claimed_at && t - STEP < claimed_at) r.at_claim = r.counted;
  }
  r.reported = hits;
  g_lines = nullptr;
  return r;
}

TEST(FairPlayScores, RisesTable) {
  Scene bullet;
  Scene rocket;
  rocket.rocket = true;
  Scene point_blank;
  point_blank.tx = 72;
  point_blank.shown = false;
  Scene late_target;
  late_target.joins_at = T0 + 1500;  // after the shot was fired
  Scene sparse;
  // Across the bullet's way at Super Speed, its place heard only every
  // 600 ms: never within reach of the way in any report.
  sparse.sx = 100;
  sparse.tx = 300;
  sparse.ty = 250 + 0.18 * 1486;
  sparse.tvy = -0.18;
  sparse.report_every = 600;
  Scene mine;
  mine.mine = true;
  Scene new_match;
  new_match.first_hits = 7;
  new_match.first_shots = 20;
  new_match.fresh = true;
  Scene first_look;
  first_look.first_hits = 40;
  first_look.first_shots = 90;
  first_look.shots = 0;
  first_look.claimed = 0;
  Scene late_report;
  late_report.late_ms = 400;
  late_report.tx = 300;
  late_report.ty = 250 + 0.18 * 1649;
  late_report.tvy = -0.18;

  Scene wall;  // ten shots north, where no tank is, and a hit for each
  wall.dir = DIR_NORTH;
  wall.shots = 10;
  wall.flight_ms = 300;
  Scene away;
  away.sx = 300;
  away.tx = 500;
  away.dir = DIR_WEST;
  away.flight_ms = 300;
  Scene twice;
  twice.claimed = 2;
  Scene no_shot;
  no_shot.shots = 1;
  no_shot.dir = DIR_NORTH;
  no_shot.flight_ms = 300;
  no_shot.claimed = 0;
  no_shot.claimed_without = 1;
  Scene claimed_first;  // 50 hits before any shot, then ten into a wall
  claimed_first.first_hits = 50;
  claimed_first.first_shots = 0;
  claimed_first.dir = DIR_NORTH;
  claimed_first.shots = 10;
  claimed_first.flight_ms = 300;
  claimed_first.claimed = 0;
  Scene far_point_blank;  // a shot that never flew, far from the target
  far_point_blank.tx = 300;
  far_point_blank.shown = false;

  const struct {
    const char *what;
    Scene scene;
    uint16_t counted;
    const char *refused;  // the refusal's line, or null: none
  } cases[] = {
      {"a bullet across the field", bullet, 4, nullptr},
      {"a rocket across the field", rocket, 4, nullptr},
      {"a shot at point blank, never in flight here", point_blank, 4, nullptr},
      {"a shot at a tank that joined after it was fired", late_target, 4, nullptr},
      {"a hit on a tank heard of only every 600 ms", sparse, 4, nullptr},
      {"a hit on this copy's tank", mine, 4, nullptr},
      {"a new match counts from 0", new_match, 1, nullptr},
      {"a late joiner's first look", first_look, 40, nullptr},
      {"the target's place heard 400 ms late", late_report, 4, nullptr},
      {"ten shots into a wall and ten hits", wall, 3,
       "refused a score claim from slot 3: 1 hits that no shot could have made (shots 8 to 8)"},
      {"a shot fired away from every tank", away, 3,
       "refused a score claim from slot 3: 1 hits that no shot could have made (shots 8 to 8)"},
      {"one shot counted twice", twice, 4,
       "refused a score claim from slot 3: 1 hits that no shot could have made (shots 8 to 8)"},
      {"a hit with no shot since", no_shot, 3,
       "refused a score claim from slot 3: 1 hits with no shot since the last report"},
      {"50 hits before any shot, then shots into a wall", claimed_first, 0,
       "refused a score claim from slot 3: 50 hits with 0 shots"},
      {"a shot that never flew, far from any tank", far_point_blank, 3,
       "refused a score claim from slot 3: 1 hits that no shot could have made (shots 8 to 8)"},
  };
  for (const auto &c : cases) {
    const Result r = play(c.scene);
    EXPECT_EQ(r.counted, c.counted) << c.what << " (reported " << r.reported << ")";
    if (c.refused == nullptr) {
      EXPECT_TRUE(r.lines.empty()) << c.what << ": " << (r.lines.empty() ? "" : r.lines[0]);
    } else {
      ASSERT_FALSE(r.lines.empty()) << c.what;
      EXPECT_EQ(r.lines[0], c.refused) << c.what;
    }
  }
}

// A proof that comes after the rise: the count lags while it waits, and
// then takes the hit; nothing is refused.
TEST(FairPlayScores, ALateProofIsCountedLate) {
  Scene s;
  s.late_ms = 400;
  s.tx = 300;
  s.ty = 250 + 0.18 * 1649;
  s.tvy = -0.18;
  const Result r = play(s);
  EXPECT_EQ(r.at_claim, 3) << "no report here had the target on the way yet";
  EXPECT_EQ(r.counted, 4);
  EXPECT_TRUE(r.lines.empty());
}

// Counting afresh never lifts the count: 10 hits claimed for 10 shots
// into a wall, then 9 hits (less, as a new match would show), count 3.
TEST(FairPlayScores, AFallingClaimIsNoFreshStart) {
  Scene s;
  s.dir = DIR_NORTH;
  s.shots = 10;
  s.flight_ms = 300;
  const Result wall = play(s);
  ASSERT_EQ(wall.counted, 3);
  FairPlay fair;
  std::vector<std::string> lines;
  g_lines = &lines;
  fair.log.write = keep_line;
  TankSample t;
  t.t = T0;
  t.x = 40;
  t.y = 250;
  t.flags = TANK_ALIVE;
  t.shots = 17;
  fair.observe_remote(SHOOTER, true, t);
  EXPECT_EQ(fair.counted_hits(SHOOTER, 3, 17, T0), 3);
  t.t += STEP;
  fair.observe_remote(SHOOTER, true, t);
  EXPECT_EQ(fair.counted_hits(SHOOTER, 13, 17, T0 + STEP), 3);
  t.t += STEP;
  fair.observe_remote(SHOOTER, true, t);
  EXPECT_EQ(fair.counted_hits(SHOOTER, 12, 17, T0 + 2 * STEP), 3);
  g_lines = nullptr;
}

}  // namespace
