// SPDX-License-Identifier: GPL-2.0-or-later
// The fair-play checks on claims made of what honest copies and cheats
// send: a hit needs a shot that could have reached this tank, once; a
// score never counts beyond the shots; refusals are logged, a line a
// second at most.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fair/claims.h"
#include "game/arena.h"
#include "game/game.h"

namespace {

constexpr uint32_t NOW = 100000;

// This copy's tank at (300, 250) for the last second, alive (and
// protected from `shield_from` on, when that is set).
void stand_here(FairPlay &fair, uint16_t flags = TANK_ALIVE, uint32_t shield_from = 0) {
  for (uint32_t t = NOW - 1000; t <= NOW; t += 10) {
    TankSample me;
    me.t = t;
    me.x = 300;
    me.y = 250;
    me.flags = uint16_t(flags | (shield_from != 0 && t >= shield_from ? TANK_BULLETPROOF : 0));
    fair.observe_local(me);
  }
}

// Slot 2's tank at (100, 250) facing east for the last second and more
// with 3 shots fired, and from `at` on the given shot.
struct Shot {
  uint32_t at;
  uint16_t x, y;
  int8_t dir;
  uint8_t kind;
  uint16_t shots;
  uint16_t tank_x;
  uint32_t until = 0;  // the shot is gone from then on (0: never)
};

void shooter(FairPlay &fair, const Shot &shot) {
  for (uint32_t t = NOW - 1400; t <= NOW; t += 10) {
    TankSample s;
    s.t = t;
    s.x = 100;
    s.y = 250;
    s.flags = uint16_t(TANK_ALIVE | (shot.kind == SHOT_ROCKET ? TANK_ROCKET : 0));
    s.facing = DIR_EAST;
    s.shots = 3;
    if (shot.at != 0 && t >= shot.at && (shot.until == 0 || t < shot.until)) {
      s.shot_x = shot.x;
      s.shot_y = shot.y;
      s.shot_dir = shot.dir;
      s.shot_kind = shot.kind;
      s.shots = shot.shots;
      if (shot.tank_x != 0) s.x = shot.tank_x;
    }
    fair.observe_remote(2, true, s);
  }
}

std::vector<std::string> g_lines;
void keep_line(const char *line) { g_lines.push_back(line); }
// A tank seen here long enough to be no newcomer (whose copy may put it
// anywhere as it hears the match it came into), now at x, y.
void settled_at(FairPlay &fair, int slot, uint16_t &x, uint16_t &y, uint16_t flags, uint32_t t) {
  fair.accept_move(slot, x, y, flags, t - FAIR_NEWCOMER_MS - 1000);
  fair.accept_move(slot, x, y, flags, t);
}

TEST(FairPlayHits, ClaimsTable) {
  const struct {
    const char *what;
    Shot shot;
    int sender;
    uint16_t my_flags;
    uint32_t shield_from;
    int credited;  // the slot, or -1: refused
    const char *why;  // the reason its line gives
  } cases[] = {
      {"a bullet just short of the tank", {NOW - 20, 250, 250, DIR_EAST, SHOT_BULLET, 4, 0}, 2, TANK_ALIVE, 0, 2, nullptr},
      {"a rocket from across the arena", {NOW - 300, 110, 252, DIR_EAST, SHOT_ROCKET, 4, 0}, 2, TANK_ALIVE, 0, 2, nullptr},
      {"a shot fired at point blank that never showed", {NOW - 8, 0, 0, DIR_NONE, 0, 4, 272}, 2, TANK_ALIVE, 0, 2, nullptr},
      {"no shot at all", {0, 0, 0, DIR_NONE, 0, 3, 0}, 2, TANK_ALIVE, 0, -1, "no shot could reach"},
      {"a shot flying away", {NOW - 20, 250, 250, DIR_WEST, SHOT_BULLET, 4, 0}, 2, TANK_ALIVE, 0, -1, "no shot could reach"},
      {"a shot 80 px off the line", {NOW - 20, 250, 330, DIR_EAST, SHOT_BULLET, 4, 0}, 2, TANK_ALIVE, 0, -1, "no shot could reach"},
      {"a bullet too far to have arrived", {NOW - 50, 20, 250, DIR_EAST, SHOT_BULLET, 4, 0}, 2, TANK_ALIVE, 0, -1, "no shot could reach"},
      {"a shot seen only long ago", {NOW - 1400, 250, 250, DIR_EAST, SHOT_BULLET, 4, 0, NOW - 1300}, 2, TANK_ALIVE, 0, -1, "no shot could reach"},
      {"a good shot, but someone else's", {NOW - 20, 250, 250, DIR_EAST, SHOT_BULLET, 4, 0}, 5, TANK_ALIVE, 0, -1, "no shot could reach"},
      {"from a sender not known (an older recording)", {NOW - 20, 250, 250, DIR_EAST, SHOT_BULLET, 4, 0}, -1, TANK_ALIVE, 0, 2, nullptr},
      {"during the protection", {NOW - 20, 250, 250, DIR_EAST, SHOT_BULLET, 4, 0}, 2, TANK_ALIVE | TANK_BULLETPROOF, 0, -1, "protected"},
      {"a rocket through the protection", {NOW - 20, 250, 250, DIR_EAST, SHOT_ROCKET, 4, 0}, 2, TANK_ALIVE | TANK_BULLETPROOF, 0, 2, nullptr},
      {"as the protection begins", {NOW - 20, 250, 250, DIR_EAST, SHOT_BULLET, 4, 0}, 2, TANK_ALIVE, NOW - 100, 2, nullptr},
      {"at a tank dead all along", {NOW - 20, 250, 250, DIR_EAST, SHOT_BULLET, 4, 0}, 2, 0, 0, -1, "no shot could reach"},
  };
  for (const auto &c : cases) {
    FairPlay fair;
    g_lines.clear();
    fair.log.write = keep_line;
    stand_here(fair, c.my_flags, c.shield_from);
    shooter(fair, c.shot);
    EXPECT_EQ(fair.judge_hit(NOW, c.sender), c.credited) << c.what;
    ASSERT_EQ(g_lines.size(), c.credited < 0 ? 1u : 0u) << c.what;
    if (c.why != nullptr) {
      EXPECT_EQ(g_lines[0], "refused a hit claim from slot " + std::to_string(c.sender + 1) + ": " + c.why) << c.what;
    }
  }
}

// One hit per shot: the same bullet cannot hit twice; the next one can.
TEST(FairPlayHits, AShotHitsOnce) {
  FairPlay fair;
  g_lines.clear();
  fair.log.write = keep_line;
  stand_here(fair);
  shooter(fair, {NOW - 20, 250, 250, DIR_EAST, SHOT_BULLET, 4, 0});
  EXPECT_EQ(fair.judge_hit(NOW, 2), 2);
  EXPECT_EQ(fair.judge_hit(NOW, 2), -1) << "the same shot again";
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0], "refused a hit claim from slot 3: shot already used");
  TankSample next;
  next.t = NOW + 5;
  next.x = 100;
  next.y = 250;
  next.flags = TANK_ALIVE;
  next.shot_x = 260;
  next.shot_y = 250;
  next.shot_dir = DIR_EAST;
  next.shot_kind = SHOT_BULLET;
  next.shots = 5;
  fair.observe_remote(2, true, next);
  EXPECT_EQ(fair.judge_hit(NOW + 6, 2), 2);
}

TEST(FairPlayScores, HitsNeverCountBeyondShots) {
  FairPlay fair;
  g_lines.clear();
  fair.log.write = keep_line;
  EXPECT_EQ(fair.counted_hits(1, 3, 5, NOW), 3);
  EXPECT_EQ(fair.counted_hits(1, 5, 5, NOW), 5);
  EXPECT_EQ(fair.counted_hits(1, 50, 0, NOW), 0);
  EXPECT_EQ(fair.counted_hits(1, 50, 0, NOW + 10), 0);
  ASSERT_EQ(g_lines.size(), 1u) << "the same claim again is not logged again";
  EXPECT_EQ(g_lines[0], "refused a score claim from slot 2: 50 hits with 0 shots");
}

// A flood of refusals writes a line a second for each sender, and the
// next line counts what was held back.
TEST(FairPlayLog, ALineASecondEachSender) {
  RefusalLog log;
  g_lines.clear();
  log.write = keep_line;
  for (uint32_t t = 0; t < 500; ++t) log.refuse(3, "hit", NOW + t);
  log.refuse(4, "hit", NOW + 10);
  EXPECT_EQ(g_lines.size(), 2u);
  log.refuse(3, "hit", NOW + 1200);
  ASSERT_EQ(g_lines.size(), 3u);
  EXPECT_EQ(g_lines[0], "refused a hit claim from slot 4");
  EXPECT_EQ(g_lines[2], "refused a hit claim from slot 4 (and 499 more since the last line)");
  EXPECT_EQ(log.refused, 502u);
}

}  // namespace

TEST(FairPlayText, ControlBytesShowAsQuestionMarks) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"Ann", "Ann"},
      {"\x1b[2J\x1b[HBob", "?[2J?[HBob"},
      {"tab\there\r\n", "tab?here??"},
      {"del\x7f", "del?"},
      {"Zo\xeb", "Zo\xeb"},  // Latin-1 stays, the font draws it
  };
  for (const auto &c : cases) {
    char text[32];
    std::snprintf(text, sizeof text, "%s", c.in);
    show_safe(text);
    EXPECT_STREQ(text, c.out) << c.out;
  }
}

// Moves: what Super Speed covers since the last accepted place (with room
// for delayed updates), on the field; a tank that comes back may be
// anywhere; a refused move leaves the tank where it was.
TEST(FairPlayMoves, MovesTable) {
  const struct {
    const char *what;
    uint16_t x, y, flags;
    uint32_t after_ms;
    bool accepted;
    const char *why = nullptr;  // the reason its line gives
  } cases[] = {
      {"a step at normal speed", 312, 250, TANK_ALIVE, 100, true},
      {"Super Speed for a second", 480, 250, TANK_ALIVE, 1000, true},
      {"updates held up and handed over together", 380, 250, TANK_ALIVE, 5, true},
      // 480 px in 20 ms: Super Speed covers 4 of them, the distance saved
      // up 115 more.
      {"a jump across the arena", 580, 450, TANK_ALIVE, 20, false,
       "faster than Super Speed by 361 px (300,250 to 580,450 in 20 ms)"},
      {"ten times a tank's speed", 300 + 250, 250, TANK_ALIVE, 200, false,
       "faster than Super Speed by 99 px (300,250 to 550,250 in 200 ms)"},
      {"off the field", 300, 498, TANK_ALIVE, 3000, false, "off the field at 300,498"},
      {"a dead tank's report", 580, 40, 0, 20, true},
  };
  for (const auto &c : cases) {
    FairPlay fair;
    g_lines.clear();
    fair.log.write = keep_line;
    uint16_t x = 300, y = 250;
    settled_at(fair, 4, x, y, TANK_ALIVE, NOW);
    x = c.x;
    y = c.y;
    fair.accept_move(4, x, y, c.flags, NOW + c.after_ms);
    EXPECT_EQ(x == c.x && y == c.y, c.accepted) << c.what;
    if (!c.accepted) {
      EXPECT_TRUE(x == 300 && y == 250) << c.what;
    }
    ASSERT_EQ(g_lines.size(), c.accepted ? 0u : 1u) << c.what;
    if (c.why != nullptr) {
      EXPECT_EQ(g_lines[0], std::string("refused a move claim from slot 5: ") + c.why) << c.what;
    }
  }
}

// Coming back anywhere on the field: after a respawn's delay dead, or at
// a new match; a tank that only says it came back has moved.
TEST(FairPlayMoves, ComingBackTable) {
  constexpr uint32_t NEVER = 0xFFFFFFFF;
  const struct {
    const char *what;
    uint32_t dead_ms;   // reported dead this long first (0: never died)
    uint32_t match_at;  // a new match begins here this long after the claim (NEVER: none)
    uint16_t flags;
    bool accepted;
    uint16_t before = TANK_ALIVE;  // its flags until then
    bool results = false;          // this copy shows the results until the match begins
  } cases[] = {
      {"a respawn after the delay", RESPAWN_DELAY_MS, NEVER, TANK_ALIVE | TANK_BULLETPROOF, true},
      {"a respawn seen a second early", RESPAWN_DELAY_MS - 1000, NEVER, TANK_ALIVE | TANK_BULLETPROOF, true},
      {"one dead update, then back far away", 100, NEVER, TANK_ALIVE | TANK_BULLETPROOF, false},
      {"Bulletproof out of nowhere", 0, NEVER, TANK_ALIVE | TANK_BULLETPROOF, false},
      {"the new match's reset, heard here first", 0, 0, TANK_ALIVE | TANK_BULLETPROOF, true},
      {"the reset, heard here a moment after", 0, 500, TANK_ALIVE | TANK_BULLETPROOF, true},
      {"the reset of a tank dead at the match's end", 1000, 0, TANK_ALIVE | TANK_BULLETPROOF, true},
      {"the reset of a tank protected already", 0, 0, TANK_ALIVE | TANK_BULLETPROOF, true,
       TANK_ALIVE | TANK_BULLETPROOF},
      {"the reset of a tank protected already, heard here after the results", 0, 500,
       TANK_ALIVE | TANK_BULLETPROOF, true, TANK_ALIVE | TANK_BULLETPROOF, true},
      {"a jump of a protected tank, no match", 0, NEVER, TANK_ALIVE | TANK_BULLETPROOF, false,
       TANK_ALIVE | TANK_BULLETPROOF},
  };
  for (const auto &c : cases) {
    FairPlay fair;
    g_lines.clear();
    fair.log.write = keep_line;
    uint32_t t = NOW;
    fair.note_match(1, c.results, t - 10000);
    uint16_t x = 300, y = 250;
    settled_at(fair, 4, x, y, c.before, t);
    for (uint32_t d = 0; d < c.dead_ms; d += 100) {
      t += 100;
      fair.accept_move(4, x, y, 0, t);
    }
    t += 20;
    if (c.match_at == 0) fair.note_match(2, false, t);
    // The claim, again at each update for a second (later, the distance
    // saved up would let the tank through as a move).
    bool taken = false;
    for (uint32_t after = 0; after <= 1000 && !taken; after += 100) {
      if (c.match_at != 0 && c.match_at != NEVER && after >= c.match_at) fair.note_match(2, false, t + after);
      x = 40;
      y = 460;
      fair.accept_move(4, x, y, c.flags, t + after);
      taken = x == 40 && y == 460;
    }
    EXPECT_EQ(taken, c.accepted) << c.what;
    // A claim that waited for the match here and was then taken was never
    // refused.
    if (c.accepted && c.match_at != NEVER) {
      EXPECT_TRUE(g_lines.empty()) << c.what << ": " << g_lines.front();
    }
  }
}

// Ten times a tank's speed, in steps that each look small: the saved-up
// distance runs out within a few.
TEST(FairPlayMoves, SteadyOverspeedRunsOut) {
  FairPlay fair;
  fair.log.write = keep_line;
  uint16_t x = 30, y = 250;
  settled_at(fair, 1, x, y, TANK_ALIVE, NOW);
  int held = 0;
  for (int step = 1; step <= 20; ++step) {
    const uint16_t want = uint16_t(30 + 25 * step);  // 1.25 px/ms
    x = want;
    fair.accept_move(1, x, y, TANK_ALIVE, NOW + 20 * step);
    if (x != want) ++held;
  }
  EXPECT_GE(held, 10);
}

// A newcomer's copy puts its tank anew once it hears the match it came
// into, a moment after its first report: anywhere on the field then, and
// only then.
TEST(FairPlayMoves, ANewcomerIsPutAnewOnce) {
  FairPlay fair;
  g_lines.clear();
  fair.log.write = keep_line;
  uint16_t x = 115, y = 344;
  fair.accept_move(1, x, y, TANK_ALIVE | TANK_BULLETPROOF, NOW);
  x = 554;
  y = 440;
  fair.accept_move(1, x, y, TANK_ALIVE | TANK_BULLETPROOF, NOW + 10);
  EXPECT_TRUE(x == 554 && y == 440);
  EXPECT_TRUE(g_lines.empty()) << g_lines.front();
  const uint32_t later = NOW + FAIR_NEWCOMER_MS + 100;
  fair.accept_move(1, x, y, TANK_ALIVE, later);
  x = 115;
  y = 344;
  fair.accept_move(1, x, y, TANK_ALIVE, later + 10);
  EXPECT_TRUE(x == 554 && y == 440);
  EXPECT_EQ(g_lines.size(), 1u);
}

// A refused jump is let through once the time since the last accepted
// place covers it: an honest tank's late updates are not held for good.
TEST(FairPlayMoves, HeldUpdatesCatchUp) {
  FairPlay fair;
  fair.log.write = keep_line;
  uint16_t x = 100, y = 250;
  settled_at(fair, 1, x, y, TANK_ALIVE, NOW);
  x = 400;
  fair.accept_move(1, x, y, TANK_ALIVE, NOW + 10);
  EXPECT_EQ(x, 100);
  x = 400;
  fair.accept_move(1, x, y, TANK_ALIVE, NOW + 1400);
  EXPECT_EQ(x, 400);
}

// A tank held at its last accepted place is one refused claim, however
// many reports and frames (an unpaced copy draws thousands a second) show
// it so; a hold that ends in a taken report and begins again is another.
// Each new report counts as a claim checked, not each frame.
TEST(FairPlayMoves, AHeldTankIsOneRefusal) {
  const struct {
    const char *what;
    bool moving_on;   // each update reports a new place (else the same again)
    bool blocked;     // the places lie inside an obstacle
    bool again;       // let through at last, then a second jump
    uint32_t refused;
    const char *why;
  } cases[] = {
      {"a jump shown for 250 ms of unpaced frames", false, false, false, 1, "faster than Super Speed"},
      {"a jump, then new places at every update", true, false, false, 1, "faster than Super Speed"},
      {"inside an obstacle for 250 ms", false, true, false, 1, "into an obstacle"},
      {"held, let through, then held again", false, false, true, 2, "faster than Super Speed"},
  };
  for (const auto &c : cases) {
    FairPlay fair;
    g_lines.clear();
    fair.log.write = keep_line;
    uint16_t x = 100, y = 250;
    settled_at(fair, 4, x, y, TANK_ALIVE, NOW);
    uint32_t reports = 1;
    uint16_t last = 0;
    // Four frames a millisecond, an update every 10 ms.
    for (uint32_t f = 0; f < 1000; ++f) {
      const uint32_t t = NOW + 1 + f / 4;
      const uint16_t want = uint16_t(c.blocked ? 104 : (c.moving_on ? 400 + (t - NOW) / 10 : 400));
      if (want != last) ++reports;
      last = want;
      x = want;
      y = 250;
      fair.accept_move(4, x, y, TANK_ALIVE, t, c.blocked);
      EXPECT_EQ(x, 100) << c.what << " frame " << f;
    }
    if (c.again) {
      x = 400;
      fair.accept_move(4, x, y, TANK_ALIVE, NOW + 2000);
      EXPECT_EQ(x, 400) << c.what;
      for (uint32_t f = 0; f < 100; ++f) {
        x = 40;
        fair.accept_move(4, x, y, TANK_ALIVE, NOW + 2001 + f / 4);
      }
      EXPECT_EQ(x, 400) << c.what;
      reports += 1;  // 400 again is no new claim; 40 is
    }
    EXPECT_EQ(fair.log.refused, c.refused) << c.what;
    ASSERT_EQ(g_lines.size(), c.refused) << c.what;
    EXPECT_NE(g_lines[0].find(std::string("refused a move claim from slot 5: ") + c.why), std::string::npos)
        << c.what << ": " << g_lines[0];
    EXPECT_EQ(fair.checked, reports) << c.what;
  }
}

// A tank that says it came back before it could have (alive again after
// one dead update; Bulletproof out of nowhere), and across the arena: it
// waits for a new match to begin here, then its claim is refused as come
// back too early.
TEST(FairPlayMoves, ComingBackEarlySaysSo) {
  for (const bool died : {true, false}) {
    FairPlay fair;
    g_lines.clear();
    fair.log.write = keep_line;
    fair.note_match(1, false, NOW - 10000);
    uint16_t x = 30, y = 30;
    settled_at(fair, 4, x, y, TANK_ALIVE, NOW);
    if (died) fair.accept_move(4, x, y, 0, NOW + 100);
    for (const uint32_t after : {200u, 200u + FAIR_RETURN_WAIT_MS + 50}) {
      x = 580;
      y = 480;
      fair.accept_move(4, x, y, TANK_ALIVE | TANK_BULLETPROOF, NOW + after);
      EXPECT_EQ(x, 30) << died;
    }
    ASSERT_EQ(g_lines.size(), 1u) << died;
    EXPECT_EQ(g_lines[0], "refused a move claim from slot 5: came back too early, at 580,480") << died;
  }
}
