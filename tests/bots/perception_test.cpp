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

// Hard's reaction is 200 +/- 40 ms: whatever the pace of the frames, it
// never shoots sooner after the enemy could first be on its screen, be it
// by showing up, by the bot's first frame, or by the bot's respawn.
TEST_F(Perception, ReactsAReactionTimeAfterItCouldSeeAtEveryFramePace) {
  enum Moment { Shows, FirstFrame, Respawn };
  const struct {
    Moment moment;
    const char *what;
  } cases[] = {{Shows, "the enemy stops being Invisible"},
               {FirstFrame, "the bot's first frame"},
               {Respawn, "the bot's tank respawns"}};
  const uint32_t earliest = bot_params(BotLevel::Hard).reaction_ms - bot_params(BotLevel::Hard).reaction_jitter_ms;
  for (const auto &c : cases) {
    for (uint32_t step : {1u, 5u, 7u, 10u, 16u}) {
      SCOPED_TRACE(testing::Message() << c.what << ", frames " << step << " ms apart");
      game.computer[0] = true;
      Tank &me = game.local;
      me = Tank{};
      me.flags = c.moment == Respawn ? 0 : TANK_ALIVE;
      Tank &enemy = remote(1, 350, 253, c.moment == Shows ? TANK_ALIVE | TANK_INVISIBLE : TANK_ALIVE);
      auto bots = std::make_unique<ComputerPlayers>(9, BotLevel::Hard);
      uint32_t now = 30000;
      auto frame = [&] {
        TankInput inputs[GAME_PLAYERS] = {};
        bots->decide(game, now, inputs);
        // Held in place, facing the enemy's row: only when it fires counts.
        me.x = 150;
        me.y = 253;
        me.facing = DIR_EAST;
        me.shot_kind = SHOT_NONE;
        if (me.flags & TANK_ALIVE) game.fire(inputs[0].fire);
        now += step;
      };
      if (c.moment != FirstFrame)
        for (uint32_t t = 0; t < 3000; t += step) frame();
      EXPECT_EQ(0, me.shots);
      const uint32_t seen_from = now;
      if (c.moment == Shows) enemy.flags = TANK_ALIVE;
      if (c.moment == Respawn) me.flags = TANK_ALIVE;
      uint32_t first_shot = 0;
      for (uint32_t t = 0; t < 1500 && first_shot == 0; t += step) {
        const uint32_t at = now;
        frame();
        if (me.shots > 0) first_shot = at;
      }
      ASSERT_NE(0u, first_shot) << "never fired";
      EXPECT_GE(first_shot - seen_from, earliest);
      game.local = Tank{};
      game.players[1] = Tank{};
    }
  }
}

}  // namespace
