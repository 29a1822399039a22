// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <memory>

#include "bots/computer_players.h"
#include "game/controls.h"
#include "tests/bots/bots_world.h"

namespace {

using Perception = BotsWorld;

// An Invisible tank on the computer's row is not drawn, so it is not shot
// at; the moment it shows, it is.
TEST_F(Perception, DoesNotShootWhatTheScreenDoesNotShow) {
  game.computer[0] = true;
  Tank &me = game.local;
  me.x = 150;
  me.y = 253;
  me.facing = DIR_EAST;
  Tank &enemy = remote(1, 350, 253, TANK_ALIVE | TANK_INVISIBLE);
  auto bots = std::make_unique<ComputerPlayers>(9, BotLevel::Hard);
  uint32_t now = 30000;
  auto run = [&](int frames) {
    for (int f = 0; f < frames; ++f) {
      now += 10;
      TankInput inputs[GAME_PLAYERS] = {};
      bots->decide(game, now, inputs);
      // Held in place: only its aim is looked at here.
      me.x = 150;
      me.y = 253;
      if (inputs[0].move.left || inputs[0].move.right) me.facing = inputs[0].move.left ? DIR_WEST : DIR_EAST;
      me.shot_kind = SHOT_NONE;
      game.fire(inputs[0].fire);
    }
  };
  run(300);
  EXPECT_EQ(0, me.shots);
  enemy.flags = TANK_ALIVE;
  run(100);
  EXPECT_GT(me.shots, 0);
}

}  // namespace
