// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <memory>

#include "bots/computer_players.h"
#include "game/controls.h"
#include "tests/bots/bots_world.h"

namespace {

using Navigation = BotsWorld;

// One frame of the rules for this copy's own tank, driven by the computer.
void play_frame(Game &game, ComputerPlayers &bots, uint32_t now, uint32_t dt) {
  TankInput inputs[GAME_PLAYERS] = {};
  bots.decide(game, now, inputs);
  steer(game.local, inputs[0].move);
  game.move_local_tank(dt, now);
  game.pick_up_powerup(now);
  game.end_effects(now);
  game.keep_tank_in_arena();
  game.move_local_shot(dt);
  game.score_shot();
  game.fire(inputs[0].fire);
}

// The tank starts inside a U whose closed end lies between it and the
// power-up: driving straight at it only meets the wall.
TEST_F(Navigation, GetsOutOfAUToThePowerUpBehindIt) {
  put_obstacle(0, 2, 320, 180);  // upper arm, x 250..389
  put_obstacle(1, 2, 320, 320);  // lower arm
  put_obstacle(2, 3, 400, 250);  // closed end, x 390..409, y 180..319
  game.computer[0] = true;
  for (BotLevel level : {BotLevel::Easy, BotLevel::Hard}) {
    game.local.x = 340;
    game.local.y = 250;
    game.local.flags = TANK_ALIVE;
    game.local.facing = DIR_EAST;
    game.powerup_kind = TANK_ROCKET;
    game.powerup_x = 450;
    game.powerup_y = 250;
    auto bots = std::make_unique<ComputerPlayers>(7, level);
    uint32_t now = 30000;
    int frames = 0;
    for (; frames < 3000 && !(game.local.flags & TANK_ROCKET); ++frames) {
      now += 10;
      play_frame(game, *bots, now, 10);
      ASSERT_TRUE(game.local.flags & TANK_ALIVE);
    }
    EXPECT_TRUE(game.local.flags & TANK_ROCKET) << bot_level_name(level) << " ended at " << game.local.x << ","
                                                << game.local.y;
    // The way round is about 350 px: well under ten seconds.
    EXPECT_LT(frames, 1000) << bot_level_name(level);
  }
}

// Under Reverse Controls every key drives the other way: once it has
// noticed, the computer presses the opposite keys and still gets there.
TEST_F(Navigation, CompensatesForReverseControls) {
  game.computer[0] = true;
  game.local.x = 150;
  game.local.y = 250;
  game.local.facing = DIR_EAST;
  uint32_t now = 30000;
  game.local.flags = TANK_ALIVE | TANK_REVERSE_CONTROLS;
  game.local.effect_time = now;
  game.powerup_kind = TANK_ROCKET;
  game.powerup_x = 450;
  game.powerup_y = 250;
  auto bots = std::make_unique<ComputerPlayers>(3, BotLevel::Hard);
  int frames = 0;
  for (; frames < 1500 && !(game.local.flags & TANK_ROCKET); ++frames) {
    now += 10;
    play_frame(game, *bots, now, 10);
  }
  // 300 px at 125 px/s, after the moment it takes to notice; the effect
  // itself would only end after 15 s.
  EXPECT_TRUE(game.local.flags & TANK_ROCKET) << "ended at " << game.local.x << "," << game.local.y;
  EXPECT_LT(frames, 450);
}

}  // namespace
