// SPDX-License-Identifier: GPL-2.0-or-later
// The rules on tanks this copy runs for the computer: the same steps as the
// player's own tank, and kills that land on the victim here because there is
// no network to carry them.
#include <gtest/gtest.h>

#include "game/controls.h"
#include "game/outcomes.h"
#include "tests/game/rules_world.h"

namespace {

class Practice : public RulesWorld {
 protected:
  static constexpr uint32_t NOW = 100000;

  void SetUp() override {
    RulesWorld::SetUp();
    reset();
  }

  // A fresh practice game with two computer tanks.
  void reset() {
    game.start_practice(2, NOW);
    // Past the spawn protection, standing where each test puts them.
    for (int s = 0; s < 3; ++s) {
      Tank &t = game.tank(s);
      t.flags = TANK_ALIVE;
      t.shots = t.hits = 0;
      t.shot_kind = SHOT_NONE;
    }
  }

  void put(int slot, double x, double y, int facing) {
    Tank &t = game.tank(slot);
    t.x = x;
    t.y = y;
    t.facing = static_cast<int8_t>(facing);
    t.move_dir = DIR_NONE;
  }

  // One frame of the rules, with fire held on the given slots.
  void frame(uint32_t now, uint32_t dt, std::initializer_list<int> firing) {
    TankInput inputs[GAME_PLAYERS] = {};
    for (int s : firing) inputs[s].fire = true;
    game.begin_frame_rules(now);
    game.run_rules(now, dt, inputs);
  }
};

TEST_F(Practice, ComputerSlotsTakePartWithoutTheNetwork) {
  EXPECT_TRUE(game.offline);
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    EXPECT_EQ(s <= 2, game.slot_in_play(s)) << s;
    EXPECT_EQ(s <= 2, game.runs_slot(s)) << s;
    EXPECT_FALSE(game.remote[s]) << s;
  }
  EXPECT_STREQ("Bot 1", game.players[1].name);
  EXPECT_EQ(&game.local, &game.tank(0));
  EXPECT_EQ(&game.players[2], &game.tank(2));
}

TEST_F(Practice, ComputerShotKillsThePlayerAndViceVersa) {
  struct Case {
    const char *what;
    int shooter, victim;
  } cases[] = {{"computer kills the player", 1, 0}, {"player kills a computer", 0, 2}, {"computer kills computer", 2, 1}};
  for (const Case &c : cases) {
    reset();
    put(c.shooter, 100, 300, DIR_EAST);
    put(c.victim, 200, 300, DIR_NORTH);
    put(3 - c.shooter - c.victim, 500, 60, DIR_NORTH);  // the third one, out of the way
    uint32_t now = NOW;
    frame(now, 10, {c.shooter});
    EXPECT_EQ(1, game.tank(c.shooter).shots) << c.what;
    for (int i = 0; i < 100 && (game.tank(c.victim).flags & TANK_ALIVE); ++i) frame(now += 10, 10, {});
    EXPECT_EQ(0, game.tank(c.victim).flags) << c.what;
    EXPECT_EQ(1, game.tank(c.shooter).hits) << c.what;
    EXPECT_EQ(SHOT_NONE, game.tank(c.shooter).shot_kind) << c.what;
    // Back after the usual wait, protected, wherever the spawn search puts it.
    const uint32_t died = game.tank(c.victim).death_time;
    frame(died + 5000, 10, {});
    EXPECT_EQ(TANK_ALIVE | TANK_BULLETPROOF, game.tank(c.victim).flags) << c.what;
  }
}

TEST_F(Practice, HitsOfOneFrameAllCount) {
  // Facing each other; whichever slot is judged first, both shots land in
  // the same frame, and both count.
  for (int first : {0, 1}) {
    reset();
    const int second = 1 - first;
    put(first, 100, 300, DIR_EAST);
    put(second, 200, 300, DIR_WEST);
    put(2, 500, 60, DIR_NORTH);
    uint32_t now = NOW;
    frame(now, 10, {0, 1});
    for (int i = 0; i < 100 && (game.tank(0).flags & TANK_ALIVE) && (game.tank(1).flags & TANK_ALIVE); ++i)
      frame(now += 10, 10, {});
    EXPECT_EQ(0, game.tank(0).flags) << "first " << first;
    EXPECT_EQ(0, game.tank(1).flags) << "first " << first;
    EXPECT_EQ(1, game.tank(0).hits) << "first " << first;
    EXPECT_EQ(1, game.tank(1).hits) << "first " << first;
  }

  // Two shooters whose shots reach the same tank in the same frame both
  // score: the low slot does not take the kill from the other.
  reset();
  put(0, 300, 300, DIR_NORTH);
  put(1, 200, 300, DIR_EAST);
  put(2, 400, 300, DIR_WEST);
  uint32_t now = NOW;
  frame(now, 10, {1, 2});
  for (int i = 0; i < 100 && (game.tank(0).flags & TANK_ALIVE); ++i) frame(now += 10, 10, {});
  EXPECT_EQ(0, game.tank(0).flags);
  EXPECT_EQ(1, game.tank(1).hits);
  EXPECT_EQ(1, game.tank(2).hits);
}

TEST_F(Practice, ComputerTanksObeyTheSameRulesAsThePlayer) {
  // Each slot has its own latch: holding fire fires once, for each of them.
  put(0, 100, 100, DIR_SOUTH);
  put(1, 300, 100, DIR_SOUTH);
  put(2, 500, 100, DIR_SOUTH);
  uint32_t now = NOW;
  for (int i = 0; i < 200; ++i) frame(now += 10, 10, {0, 1, 2});
  for (int s = 0; s < 3; ++s) EXPECT_EQ(1, game.tank(s).shots) << s;

  // Reverse Controls steers a computer tank the other way, as the player's.
  game.tank(1).flags = TANK_ALIVE | TANK_REVERSE_CONTROLS;
  game.tank(1).effect_time = now;
  TankInput inputs[GAME_PLAYERS] = {};
  inputs[1].move.right = true;
  game.run_rules(now += 10, 10, inputs);
  EXPECT_EQ(DIR_WEST, game.tank(1).move_dir);
  EXPECT_LT(game.tank(1).x, 300);

  // An invisible computer tank that drives into an obstacle dies of it.
  put_obstacle(0, 300, 300);
  put(2, 300, 340, DIR_NORTH);
  game.tank(2).flags = TANK_ALIVE | TANK_INVISIBLE;
  game.tank(2).effect_time = now;
  TankInput up[GAME_PLAYERS] = {};
  up[2].move.up = true;
  for (int i = 0; i < 50 && game.tank(2).flags; ++i) game.run_rules(now += 10, 10, up);
  EXPECT_EQ(0, game.tank(2).flags);
}

}  // namespace
