// SPDX-License-Identifier: GPL-2.0-or-later
#include "bots/aim.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/arena.h"
#include "tests/bots/bots_world.h"

namespace {

using Aim = BotsWorld;

// Targets crossing the line of fire southward at each speed and distance:
// one placed to meet the shot, one that will be 30 px past the line by
// then. A perfect leading shooter must fire at exactly those that the real
// shot, flown by the rules against the moving target, does hit.
TEST_F(Aim, FiresAtCrossingTargetsExactlyWhenTheShotWillHit) {
  const double speeds[] = {0.0, 1.0 / TANK_SLUG_DIVISOR, 1.0 / TANK_DIVISOR, 1.0 / TANK_SUPER_DIVISOR};
  const double distances[] = {80, 200, 400};
  const double bullet = 1.0 / BULLET_DIVISOR;
  int fired = 0;
  for (double v : speeds) {
    for (double d : distances) {
      for (double past : {0.0, 30.0}) {
        const double travel = (d - AIM_REACH) / bullet;
        const double start_y = 250 - v * travel + past;
        AimInput in{};
        in.shooter_x = 100;
        in.shooter_y = 250;
        in.dir = DIR_EAST;
        in.target_x = 100 + d;
        in.target_y = start_y;
        in.target_vy = v;
        in.shot_speed = bullet;
        in.lead = 1.0;
        const bool fire = std::fabs(aim_miss(in)) < AIM_HIT_WINDOW;
        fired += fire;

        // The shot itself, by the rules, 5 ms a step.
        Tank &me = game.local;
        me = Tank{};
        me.flags = TANK_ALIVE;
        me.x = 100;
        me.y = 250;
        me.facing = DIR_EAST;
        game.fire_latch[0] = false;
        Tank &target = remote(1, 100 + d, start_y, TANK_ALIVE);
        target.move_dir = v > 0 ? DIR_SOUTH : DIR_NONE;
        game.fire(true);
        for (int step = 0; step < 400 && me.shot_kind != SHOT_NONE; ++step) {
          target.y += v * 5;
          game.move_local_shot(5);
          if (me.shot_kind != SHOT_NONE) game.score_shot();
        }
        EXPECT_EQ(fire, me.hits == 1) << "speed " << v << " distance " << d << " past " << past;
        if (past == 0) {
          EXPECT_TRUE(fire) << "speed " << v << " distance " << d;
        }
      }
    }
  }
  // The passing targets are not all fired at: the window is not everything.
  EXPECT_LT(fired, 24);
}

// Without lead the shooter aims where it saw the target: it holds fire on a
// fast crossing target it could have caught, and fires on one already past.
TEST_F(Aim, WithoutLeadItAimsAtWhereTheTargetWas) {
  AimInput in{};
  in.shooter_x = 100;
  in.shooter_y = 250;
  in.dir = DIR_EAST;
  in.target_x = 400;
  in.target_vy = 1.0 / TANK_DIVISOR;
  in.shot_speed = 1.0 / BULLET_DIVISOR;
  in.target_y = 250 - 90;  // meets a shot fired now
  in.lead = 0.0;
  EXPECT_GT(std::fabs(aim_miss(in)), AIM_HIT_WINDOW);
  in.lead = 1.0;
  EXPECT_LT(std::fabs(aim_miss(in)), AIM_HIT_WINDOW);
  // A sighting 300 ms old of the same target: leading brings it up to now.
  in.target_y = 250 - 90 - 300 / TANK_DIVISOR;
  in.age_ms = 300;
  EXPECT_LT(std::fabs(aim_miss(in)), AIM_HIT_WINDOW);
}

}  // namespace
