// SPDX-License-Identifier: GPL-2.0-or-later
// The checks on how a remote tank behaves over time, made of what honest
// copies and cheats send: a place inside an obstacle, a shot from a dead
// tank, a power-up taken from afar or held too long, a tank that does not
// die when hit, and a flood of chat.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fair/claims.h"
#include "fair/walls.h"
#include "game/game.h"
#include "tests/game/rules_world.h"

namespace {

constexpr uint32_t T0 = 200000;

std::vector<std::string> g_said;
void keep(const char *line) { g_said.push_back(line); }

int said(const char *part) {
  int n = 0;
  for (const std::string &l : g_said) n += l.find(part) != std::string::npos;
  return n;
}

// Slot 2's tank, as its updates say, every 10 ms from `from` to `to`.
void tank(FairPlay &fair, uint32_t from, uint32_t to, uint16_t x, uint16_t y, uint16_t flags, uint16_t shots) {
  for (uint32_t t = from; t <= to; t += 10) {
    TankSample s;
    s.t = t;
    s.x = x;
    s.y = y;
    s.flags = flags;
    s.facing = DIR_EAST;
    s.shots = shots;
    fair.observe_remote(2, true, s);
  }
}

using FairWalls = RulesWorld;

// The obstacle's solid 30x30 square from (285, 285); the tank's north
// shape as large, the others a flat body 16 rows high.
TEST_F(FairWalls, OnlyAPlaceWellInsideAnObstacleIsRefused) {
  put_obstacle(0, 300, 300);
  const struct {
    uint16_t x, y;
    bool inside;
  } cases[] = {
      {300, 300, true},   // on its centre
      {300, 284, true},   // half a tank into it
      {300, 270, false},  // touching its edge
      {300, 272, false},  // a pixel over it, as after a turn
      {300, 278, false},  // the flat shape clear a few pixels up
      {200, 300, false},  // elsewhere
  };
  for (const auto &c : cases)
    EXPECT_EQ(inside_obstacle(game, 2, DIR_SOUTH, c.x, c.y), c.inside) << c.x << "," << c.y;
}

// The link tests each report once: the verdict stands while the report and
// the arena stay, and is made again when either changes.
TEST_F(FairWalls, AVerdictIsMadeAgainForANewPlaceOrArena) {
  put_obstacle(0, 300, 300);
  WallTest walls;
  EXPECT_TRUE(walls.inside(game, 2, DIR_SOUTH, 300, 300));
  EXPECT_TRUE(walls.inside(game, 2, DIR_SOUTH, 300, 300)) << "the same report";
  EXPECT_FALSE(walls.inside(game, 3, DIR_SOUTH, 200, 300)) << "another tank";
  put_obstacle(0, 200, 300);
  EXPECT_FALSE(walls.inside(game, 2, DIR_SOUTH, 300, 300)) << "the same report in a new arena";
  EXPECT_TRUE(walls.inside(game, 3, DIR_SOUTH, 200, 300)) << "the other tank in the new arena";
  EXPECT_TRUE(walls.inside(game, 2, DIR_SOUTH, 200, 300)) << "a new place";
}

// An obstacle at the west edge, and this copy's own tank driven by the
// rules with one long frame (a copy held up for 0.7 s): the step goes past
// the obstacle and the edge, where it touches nothing, and the arena's
// limit puts the tank back on the edge, inside the obstacle. Another copy
// takes that place from it, and the frames it then stays there; it still
// refuses a step into the obstacle anywhere else, and one that reaches
// the edge inside it from along the edge.
TEST_F(FairWalls, ALongFramePastTheEdgeIsTakenWhereTheRulesPutIt) {
  put_obstacle(0, 37, 250);
  const struct {
    const char *what;
    uint16_t from_x, from_y;
    int8_t dir;
    uint32_t dt;
    uint16_t x, y;  // where the report puts it (0: where the rules did)
    bool taken;
  } cases[] = {
      {"a long frame west past it", 90, 250, DIR_WEST, 700, 0, 0, true},
      {"a step into it from the east, off the edge", 90, 250, DIR_WEST, 100, 40, 250, false},
      {"onto the edge inside it, along the edge", 21, 200, DIR_SOUTH, 400, 21, 250, false},
  };
  for (const auto &c : cases) {
    FairPlay fair;
    g_said.clear();
    fair.log.write = keep;
    Tank &me = game.local;
    me.x = c.from_x;
    me.y = c.from_y;
    me.move_dir = c.dir;
    me.flags = TANK_ALIVE;
    uint16_t x = c.from_x, y = c.from_y;
    // Seen here long enough to be no newcomer, whose copy may put it anywhere.
    fair.accept_move(2, x, y, TANK_ALIVE, T0 - FAIR_NEWCOMER_MS - 1000, inside_obstacle(game, 0, c.dir, x, y));
    fair.accept_move(2, x, y, TANK_ALIVE, T0, inside_obstacle(game, 0, c.dir, x, y));
    ASSERT_EQ(x, c.from_x) << c.what;
    game.move_local_tank(c.dt, T0 + c.dt);
    game.keep_tank_in_arena();
    const uint16_t to_x = c.x != 0 ? c.x : uint16_t(me.x), to_y = c.x != 0 ? c.y : uint16_t(me.y);
    if (c.x == 0) {
      EXPECT_EQ(to_x, 21) << c.what;
    }
    ASSERT_TRUE(inside_obstacle(game, 0, me.move_dir, to_x, to_y)) << c.what << ": " << to_x << "," << to_y;
    // The report, and the same again for a second of frames.
    for (uint32_t t = T0 + c.dt; t < T0 + c.dt + 1000; t += 5) {
      x = to_x;
      y = to_y;
      fair.accept_move(2, x, y, TANK_ALIVE, t, inside_obstacle(game, 0, DIR_WEST, x, y));
      EXPECT_EQ(x == to_x && y == to_y, c.taken) << c.what;
    }
    EXPECT_EQ(said("refused a move claim from slot 3: into an obstacle"), c.taken ? 0 : 1) << c.what;
  }
}

TEST(FairMoves, APlaceInsideAnObstacleKeepsTheLastOne) {
  const struct {
    const char *what;
    uint16_t flags;  // at the second report
    bool blocked;
    uint16_t x;  // where the tank is taken to be
  } cases[] = {
      {"a free place", TANK_ALIVE, false, 110},
      {"inside an obstacle", TANK_ALIVE, true, 100},
      {"inside, coming back at a new match (its copy picks a free place)", TANK_ALIVE | TANK_BULLETPROOF, true, 110},
  };
  for (const auto &c : cases) {
    FairPlay fair;
    g_said.clear();
    fair.log.write = keep;
    uint16_t x = 100, y = 250;
    fair.note_match(1, false, T0 - 10000);
    fair.accept_move(2, x, y, TANK_ALIVE, T0 - FAIR_NEWCOMER_MS - 1000);
    fair.accept_move(2, x, y, TANK_ALIVE, T0);
    fair.note_match(c.flags & TANK_BULLETPROOF ? 2 : 1, false, T0 + 50);
    x = 110;
    fair.accept_move(2, x, y, c.flags, T0 + 100, c.blocked);
    EXPECT_EQ(x, c.x) << c.what;
    EXPECT_EQ(said("refused a move claim from slot 3: into an obstacle at 110,250"), c.x == 100 ? 1 : 0) << c.what;
  }
}

// Slot 2 fires its fourth shot at `fired`, after dying (reported) or
// being hit here at `dead_at`.
TEST(FairDeadTanks, ADeadTankFiresNothing) {
  const struct {
    const char *what;
    bool reported;  // its copy says it is dead (else: this copy hit it)
    uint32_t dead_at, fired;
    bool refused;
  } cases[] = {
      {"fired while alive", true, 0, T0 + 500, false},
      {"reported dead, fires a second later", true, T0 + 100, T0 + 1100, true},
      {"fired just before its death report came", true, T0 + 400, T0 + 500, false},
      {"hit here, fires half a second later", false, T0 + 100, T0 + 700, true},
      {"hit here, fired before its copy could know", false, T0 + 400, T0 + 500, false},
  };
  for (const auto &c : cases) {
    FairPlay fair;
    g_said.clear();
    fair.log.write = keep;
    const uint16_t dead = c.reported && c.dead_at != 0 ? 0 : uint16_t(TANK_ALIVE);
    tank(fair, T0, c.dead_at != 0 ? c.dead_at : c.fired - 10, 100, 250, TANK_ALIVE, 3);
    if (!c.reported) fair.note_own_hit(2, c.dead_at);
    if (c.dead_at != 0) tank(fair, c.dead_at + 10, c.fired - 10, 100, 250, dead, 3);
    tank(fair, c.fired, c.fired, 100, 250, dead, 4);
    EXPECT_EQ(fair.dead_shot(2, 4), c.refused) << c.what;
    const std::string line =
        std::string("refused a shot claim from slot 3: ") + (c.reported ? "fired while dead" : "fired after this copy's hit");
    EXPECT_EQ(said(line.c_str()), c.refused ? 1 : 0) << c.what;
  }
}

// Its hit on this copy's tank with a shot fired while dead is refused.
TEST(FairDeadTanks, AHitFromADeadTanksShotIsRefused) {
  for (const bool dead : {false, true}) {
    FairPlay fair;
    fair.log.write = keep;
    for (uint32_t t = T0; t <= T0 + 2000; t += 10) {
      TankSample me;
      me.t = t;
      me.x = 300;
      me.y = 250;
      me.flags = TANK_ALIVE;
      fair.observe_local(me);
      TankSample s;
      s.t = t;
      s.x = 100;
      s.y = 250;
      s.flags = dead && t >= T0 + 500 ? 0 : uint16_t(TANK_ALIVE);
      s.facing = DIR_EAST;
      s.shots = 3;
      if (t >= T0 + 1980) {
        s.shots = 4;
        s.shot_x = 280;
        s.shot_y = 250;
        s.shot_dir = DIR_EAST;
        s.shot_kind = SHOT_BULLET;
      }
      fair.observe_remote(2, true, s);
    }
    EXPECT_EQ(fair.judge_hit(T0 + 2000, 2), dead ? -1 : 2) << dead;
  }
}

// This copy hits slot 2 three times, a few seconds apart; its copy reports
// it dead after `answer` ms (0: never).
TEST(FairIgnoredHits, ThreeHitsWithNoDeathMarkThePlayer) {
  const struct {
    uint32_t answer;
    int hits;
    bool marked;
  } cases[] = {
      {200, 3, false},  // an honest victim, its report a little late
      {900, 3, false},  // very late, still in time
      {0, 2, false},    // two might be chance
      {0, 3, true},
      {1500, 3, true},  // too late every time
  };
  for (const auto &c : cases) {
    FairPlay fair;
    g_said.clear();
    fair.log.write = keep;
    uint32_t t = T0;
    tank(fair, t, t + 100, 100, 250, TANK_ALIVE, 3);
    for (int h = 0; h < c.hits; ++h) {
      t += 110;
      fair.note_own_hit(2, t);
      const uint32_t dies = c.answer != 0 ? t + c.answer : t + 6000;
      tank(fair, t, dies - 10, 100, 250, TANK_ALIVE, 3);
      if (c.answer != 0) tank(fair, dies, dies + 100, 100, 250, 0, 3);
      t = dies + 100;
      tank(fair, t, t + 100, 100, 250, TANK_ALIVE | TANK_BULLETPROOF, 3);
      t += 100;
    }
    EXPECT_EQ(fair.ignores_hits(2), c.marked) << c.answer << " " << c.hits;
    EXPECT_EQ(said("slot 3 ignores hits"), c.marked ? 1 : 0) << c.answer << " " << c.hits;
  }
}

// The host's power-up lies at (100, 120); slot 2's tank at `x`, `y` says it
// took it, and its updates from 0.2 s later put it at `then_x`, `then_y`.
TEST(FairPowerups, TheHostGivesItOnlyToATankOverIt) {
  const struct {
    const char *what;
    bool on_field;
    uint16_t x, y, flags;
    uint16_t then_x, then_y;
    bool given_at_once, given_later, refused;
  } cases[] = {
      {"over it", true, 100, 120, TANK_ALIVE, 100, 120, true, false, false},
      {"a tank's length off, as an update late", true, 140, 150, TANK_ALIVE, 140, 150, true, false, false},
      {"from across the arena", true, 500, 450, TANK_ALIVE, 500, 450, false, false, true},
      {"none on the field (said twice)", false, 100, 120, TANK_ALIVE, 100, 120, false, false, false},
      // Dead where it drove to the edge, it comes back on the power-up and
      // takes it in that frame: its word comes before its new place.
      {"come back on it, the word before the place", true, 21, 400, 0, 100, 120, false, true, false},
  };
  for (const auto &c : cases) {
    FairPlay fair;
    g_said.clear();
    fair.log.write = keep;
    for (uint32_t t = T0; t <= T0 + 500; t += 10) {
      tank(fair, t, t, c.x, c.y, c.flags, 0);
      if (c.on_field || t < T0 + 200) fair.observe_powerup(TANK_ROCKET, 100, 120, t);
      EXPECT_EQ(fair.settle_takes(t), 0) << c.what;
    }
    EXPECT_EQ(fair.judge_take(2, T0 + 500), c.given_at_once) << c.what;
    bool given_later = false;
    // Its update comes 0.2 s after its word.
    for (uint32_t t = T0 + 510; t <= T0 + 1500; t += 10) {
      const bool placed = t >= T0 + 700;
      tank(fair, t, t, placed ? c.then_x : c.x, placed ? c.then_y : c.y, placed ? uint16_t(TANK_ALIVE) : c.flags, 0);
      if (c.on_field && !given_later) fair.observe_powerup(TANK_ROCKET, 100, 120, t);
      const uint8_t given = fair.settle_takes(t);
      EXPECT_TRUE(given == 0 || given == 1u << 2) << c.what;
      given_later = given_later || given != 0;
    }
    EXPECT_EQ(given_later, c.given_later) << c.what;
    EXPECT_EQ(said("refused a power-up claim from slot 3: not over it (at 500,450, the power-up at 100,120)"),
              c.refused ? 1 : 0)
        << c.what;
    EXPECT_EQ(said("refused"), c.refused ? 1 : 0) << c.what;
  }
}

// Slot 2's flags gain an effect at T0 + 100 and keep it; the checks see
// it at `at`.
TEST(FairPowerups, AnEffectNeedsAPowerupAndEndsOnTime) {
  const struct {
    const char *what;
    uint16_t effect;
    bool near;  // a power-up of its kind lay under the tank as it came
    bool came_back;  // dead before
    bool first_sight;  // this copy first sees the tank already holding it
    uint32_t at;
    bool kept;
  } cases[] = {
      {"taken, a moment on", TANK_ROCKET, true, false, false, T0 + 1000, true},
      {"taken, 15 s on", TANK_ROCKET, true, false, false, T0 + 15000, true},
      {"taken, 18 s on", TANK_ROCKET, true, false, false, T0 + 18000, false},
      {"no power-up, before its copy's word could come", TANK_INVISIBLE, false, false, false, T0 + 300, true},
      {"no power-up near it", TANK_INVISIBLE, false, false, false, T0 + 1500, false},
      {"protection after a respawn", TANK_BULLETPROOF, false, true, false, T0 + 3000, true},
      {"protection held for 10 s", TANK_BULLETPROOF, false, true, false, T0 + 10000, false},
      {"Bulletproof taken, 10 s on", TANK_BULLETPROOF, true, false, false, T0 + 10000, true},
      // A newcomer's first sight of a tank already holding an effect: the
      // power-up was taken before this copy came. It gets its 15 s.
      {"held at first sight, 10 s on", TANK_BULLETPROOF, false, false, true, T0 + 10000, true},
      {"held at first sight, 18 s on", TANK_INVISIBLE, false, false, true, T0 + 18000, false},
  };
  for (const auto &c : cases) {
    FairPlay fair;
    g_said.clear();
    fair.log.write = keep;
    for (uint32_t t = c.first_sight ? T0 + 100 : T0 - 500; t <= c.at; t += 10) {
      const uint16_t flags = t < T0 + 100 ? uint16_t(c.came_back ? 0 : TANK_ALIVE) : uint16_t(TANK_ALIVE | c.effect);
      tank(fair, t, t, 100, 120, flags, 0);
      if (c.near && t < T0 + 150) fair.observe_powerup(int16_t(c.effect), 100, 120, t);
      const uint16_t seen = fair.effective_flags(2, flags, t);
      if (t == c.at) {
        EXPECT_EQ((seen & c.effect) != 0, c.kept) << c.what;
      }
    }
    EXPECT_EQ(said("refused a power-up claim"), c.kept ? 0 : 1) << c.what;
    // Come by where it may be, an effect is refused for the time it lasted.
    const char *why = c.near || c.came_back || c.first_sight ? ": an effect past its time"
                                                               : ": an effect with no power-up near";
    EXPECT_EQ(said(why), c.kept ? 0 : 1) << c.what;
  }
}

// A newcomer's copy has slot 2 announced by the host before the player's
// first update comes: all zero, for a while. The effect the tank already
// held when its first update came was taken before this copy could see
// the field: its 15 s count from then, unrefused. Once heard, a report
// of all zero is an ordinary one and wipes nothing (a cheat cannot shed
// its mark with it).
TEST(FairPowerups, AnEffectHeldBeforeTheFirstUpdateCameIsTaken) {
  for (const bool first_heard_without : {false, true}) {
    FairPlay fair;
    g_said.clear();
    fair.log.write = keep;
    uint32_t t = T0;
    for (; t < T0 + 500; t += 10) {
      tank(fair, t, t, 0, 0, 0, 0);
      fair.effective_flags(2, 0, t);
    }
    if (first_heard_without) {
      for (; t < T0 + 600; t += 10) {
        tank(fair, t, t, 100, 120, TANK_ALIVE, 3);
        fair.effective_flags(2, TANK_ALIVE, t);
      }
    }
    uint16_t seen = 0;
    for (; t < T0 + 3000; t += 10) {
      tank(fair, t, t, 100, 120, TANK_ALIVE | TANK_ROCKET, 3);
      seen = fair.effective_flags(2, TANK_ALIVE | TANK_ROCKET, t);
    }
    EXPECT_EQ((seen & TANK_ROCKET) != 0, !first_heard_without) << first_heard_without;
    EXPECT_EQ(said("refused a power-up claim from slot 3: an effect with no power-up near"), first_heard_without ? 1 : 0)
        << first_heard_without;
  }
}

TEST(FairIgnoredHits, AReportOfAllZeroWipesNoMark) {
  FairPlay fair;
  g_said.clear();
  fair.log.write = keep;
  uint32_t t = T0;
  tank(fair, t, t + 100, 100, 250, TANK_ALIVE, 3);
  for (int h = 0; h < FAIR_UNANSWERED_HITS; ++h) {
    t += 110;
    fair.note_own_hit(2, t);
    tank(fair, t, t + FAIR_ANSWER_MS + 100, 100, 250, TANK_ALIVE, 3);
    t += FAIR_ANSWER_MS + 100;
  }
  ASSERT_TRUE(fair.ignores_hits(2));
  tank(fair, t + 10, t + 200, 0, 0, 0, 0);
  EXPECT_TRUE(fair.ignores_hits(2));
}

// On a loaded machine the effect can show in a taker's flags well after
// its tank was seen over the power-up, past the second of samples kept.
TEST(FairPowerups, ATakerSeenOverThePowerupLatelyKeepsItsEffect) {
  for (const uint32_t late : {2500u, FAIR_NEAR_MEMORY_MS + 1500}) {
    FairPlay fair;
    g_said.clear();
    fair.log.write = keep;
    for (uint32_t t = T0; t <= T0 + 200; t += 10) {
      tank(fair, t, t, 100, 120, TANK_ALIVE, 0);
      fair.observe_powerup(int16_t(TANK_ROCKET), 100, 120, t);
      fair.effective_flags(2, TANK_ALIVE, t);
    }
    // Away from it, the power-up gone; the effect shows `late` after.
    uint16_t seen = 0;
    for (uint32_t t = T0 + 210; t <= T0 + late + FAIR_EFFECT_WAIT_MS + 200; t += 10) {
      const uint16_t flags = uint16_t(TANK_ALIVE | (t >= T0 + late ? TANK_ROCKET : 0));
      tank(fair, t, t, 400, 300, flags, 0);
      seen = fair.effective_flags(2, flags, t);
    }
    const bool kept = late < FAIR_NEAR_MEMORY_MS;
    EXPECT_EQ((seen & TANK_ROCKET) != 0, kept) << late;
    EXPECT_EQ(said("refused a power-up claim"), kept ? 0 : 1) << late;
  }
}

// Lines from one sender: 3 a second and a burst of 5 are shown; a flood
// of 3000 in a second shows a handful and logs a line a second.
TEST(FairChat, AFloodShowsAFewLinesASecond) {
  const struct {
    int lines;
    uint32_t every_ms;
    int shown_at_most, shown_at_least;
  } cases[] = {
      {10, 1000, 10, 10},   // a line a second: all
      {5, 0, 5, 5},         // a burst
      {3000, 0, 5, 5},      // a flood at once
      {3000, 1, 5 + 9, 5},  // a flood over three seconds
  };
  for (const auto &c : cases) {
    FairPlay fair;
    g_said.clear();
    fair.log.write = keep;
    int shown = 0;
    for (int i = 0; i < c.lines; ++i) shown += fair.admit_chat(2, T0 + uint32_t(i) * c.every_ms);
    EXPECT_LE(shown, c.shown_at_most) << c.lines << " every " << c.every_ms;
    EXPECT_GE(shown, c.shown_at_least) << c.lines << " every " << c.every_ms;
    const uint32_t span = uint32_t(c.lines) * c.every_ms;
    EXPECT_LE(g_said.size(), size_t(span / 1000 + 1)) << c.lines << " every " << c.every_ms;
    if (shown < c.lines) {
      EXPECT_EQ(said("dropped a chat line from slot 3"), int(g_said.size()));
    }
  }
}

}  // namespace
