// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/controls.h"
#include "tests/game/rules_world.h"

namespace {

using Movement = RulesWorld;

TEST_F(Movement, TankSpeedFollowsItsEffect) {
  struct Case {
    uint16_t effect;
    double moved;
  } cases[] = {{0, 10.0}, {TANK_SUPER_SPEED, 14.545}, {TANK_SLUG_SPEED, 6.667}};
  for (const Case &c : cases) {
    game.local.x = 300;
    game.local.move_dir = DIR_EAST;
    game.local.flags = TANK_ALIVE | c.effect;
    game.move_local_tank(80, 30000);
    EXPECT_NEAR(300 + c.moved, game.local.x, 0.001) << c.effect;
    EXPECT_EQ(250, game.local.y);
    EXPECT_EQ(DIR_EAST, game.local.move_dir);
  }
}

// Turned north, the tall shape overlaps the obstacle below by one row where
// the tank stands; one pixel north it is free. However fast the frames come,
// the tank drives off, as it does at 10 ms; going deeper is still refused.
TEST_F(Movement, AShapeTurnedIntoAnObstacleDrivesOffAtEveryPace) {
  put_obstacle(0, 300, 329);  // its top row is 314, the tank's bottom row
  for (uint32_t dt : {1u, 2u, 3u, 5u, 10u}) {
    SCOPED_TRACE(dt);
    Tank &me = game.local;
    me.x = 300;
    me.y = 300.5;
    me.move_dir = DIR_NORTH;
    ASSERT_TRUE(game.tank_hits_obstacle());
    for (uint32_t t = 0; t < 80; t += dt) game.move_local_tank(dt, 30000 + t);
    EXPECT_EQ(DIR_NORTH, me.move_dir);
    EXPECT_NEAR(290.5, me.y, 0.5);

    me.y = 300.5;
    me.move_dir = DIR_SOUTH;
    me.x = 300;
    for (uint32_t t = 0; t < 80; t += dt) {
      me.move_dir = DIR_SOUTH;
      game.move_local_tank(dt, 30000 + t);
    }
    // The flat south shape may close the gap to the obstacle, never enter it.
    EXPECT_GT(me.y, 305.0);
    me.move_dir = DIR_SOUTH;
    EXPECT_FALSE(game.tank_hits_obstacle());
  }
}

TEST_F(Movement, ArenaEdgeHoldsTheTankAndStopsIt) {
  game.local.x = 588;
  game.local.move_dir = DIR_EAST;
  game.move_local_tank(24, 30000);
  game.keep_tank_in_arena();
  EXPECT_EQ(589, game.local.x);
  EXPECT_EQ(DIR_NONE, game.local.move_dir);

  game.local.x = 10;
  game.local.y = 600;
  game.local.move_dir = DIR_SOUTH;
  game.keep_tank_in_arena();
  EXPECT_EQ(21, game.local.x);
  EXPECT_EQ(489, game.local.y);
  EXPECT_EQ(DIR_NONE, game.local.move_dir);
}

TEST_F(Movement, ShotEndsOnlyBeyondTheArenaEdge) {
  struct Case {
    double x;
    uint32_t dt;
    bool flies;
  } cases[] = {{604, 5, false}, {605, 0, true}, {300, 27, true}};
  for (const Case &c : cases) {
    Tank &me = game.local;
    me.shot_x = c.x;
    me.shot_y = 250;
    me.shot_dir = DIR_EAST;
    me.shot_kind = SHOT_BULLET;
    game.move_local_shot(c.dt);
    EXPECT_EQ(c.flies ? SHOT_BULLET : SHOT_NONE, me.shot_kind) << c.x;
  }
  // A rocket covers 1 / 1.5 pixels per millisecond.
  game.local.shot_kind = SHOT_ROCKET;
  game.local.shot_x = 300;
  game.move_local_shot(30);
  EXPECT_DOUBLE_EQ(320, game.local.shot_x);
}

TEST_F(Movement, ShotEndsOnAnObstacle) {
  put_obstacle(3, 340, 250);
  game.local.shot_x = 300;
  game.local.shot_y = 250;
  game.local.shot_dir = DIR_EAST;
  game.local.shot_kind = SHOT_BULLET;
  game.move_local_shot(27);  // to x = 310: still clear
  EXPECT_EQ(SHOT_BULLET, game.local.shot_kind);
  game.move_local_shot(54);  // to x = 330: inside the obstacle
  EXPECT_EQ(SHOT_NONE, game.local.shot_kind);
}

TEST_F(Movement, DrivingIntoAnObstacleUndoesTheMove) {
  put_obstacle(0, 340, 250);
  for (uint16_t effect : {uint16_t{0}, uint16_t{TANK_INVISIBLE}}) {
    Tank &me = game.local;
    me.x = 300;
    me.move_dir = DIR_EAST;
    me.flags = TANK_ALIVE | effect;
    game.move_local_tank(80, 30000);  // to 310: clear of it
    EXPECT_EQ(310, me.x);
    game.move_local_tank(80, 31000);  // to 320: into it
    EXPECT_EQ(310, me.x);
    EXPECT_EQ(250, me.y);
    EXPECT_EQ(DIR_NONE, me.move_dir);
    if (effect) {
      EXPECT_EQ(0, me.flags);
      EXPECT_EQ(31000u, me.death_time);
    } else {
      EXPECT_EQ(TANK_ALIVE, me.flags);
    }
  }
}

TEST_F(Movement, StandingTankIsTestedWithItsNorthMask) {
  // Touches the top rows that only the north-facing shape fills.
  put_obstacle(14, 300, 222);
  Tank &me = game.local;
  me.facing = DIR_EAST;
  me.move_dir = DIR_EAST;
  EXPECT_FALSE(game.tank_hits_obstacle());
  me.move_dir = DIR_NONE;
  EXPECT_TRUE(game.tank_hits_obstacle());

  me.flags = TANK_ALIVE | TANK_INVISIBLE;
  game.move_local_tank(16, 42000);
  EXPECT_EQ(0, me.flags);
  EXPECT_EQ(42000u, me.death_time);
}

TEST_F(Movement, DeadTanksAndUnknownSpritesTouchNothing) {
  put_obstacle(0, 300, 250);
  game.local.flags = 0;
  EXPECT_FALSE(game.tank_hits_obstacle());
  // Before a slot is assigned the names carry 9, which no sprite has.
  game.local.flags = TANK_ALIVE;
  game.local_slot = 9;
  EXPECT_FALSE(game.tank_hits_obstacle());
}

TEST_F(Movement, TanksDriveThroughEachOther) {
  remote(2, 310, 250, TANK_ALIVE);
  game.local.move_dir = DIR_EAST;
  game.move_local_tank(80, 30000);
  EXPECT_EQ(310, game.local.x);
}

TEST_F(Movement, RemoteTankStandsAtItsLastPositionAndItsShotFliesOn) {
  // What the network last said of slot 1.
  Game::RemoteReport s{};
  game.remote[1] = true;
  s.x = 100;
  s.y = 120;
  s.move_dir = DIR_EAST;
  s.facing = DIR_EAST;
  s.flags = TANK_ALIVE;
  s.shot_x = 200;
  s.shot_y = 120;
  s.shot_dir = DIR_EAST;
  s.shot_kind = SHOT_BULLET;
  Tank &t = game.players[1];

  game.update_remote(1, 10, s);
  EXPECT_EQ(100, t.x);
  EXPECT_EQ(DIR_EAST, t.move_dir);
  EXPECT_EQ(DIR_EAST, t.facing);
  EXPECT_EQ(200, t.shot_x);

  // Nothing new: the tank is shown standing, the shot is carried forward.
  game.update_remote(1, 27, s);
  EXPECT_EQ(100, t.x);
  EXPECT_EQ(DIR_NONE, t.move_dir);
  EXPECT_NEAR(210, t.shot_x, 1e-9);
  EXPECT_EQ(120, t.shot_y);

  // A reported position replaces the carried one.
  s.x = 104;
  s.shot_x = 205;
  game.update_remote(1, 27, s);
  EXPECT_EQ(104, t.x);
  EXPECT_EQ(DIR_EAST, t.move_dir);
  EXPECT_EQ(205, t.shot_x);
}

TEST_F(Movement, SpawnPointsKeepClearOfObstacleCentres) {
  std::srand(7);
  for (int i = 0; i < 14; ++i) {
    put_obstacle(i, static_cast<uint16_t>(std::rand() % 536 + 37),
                 static_cast<uint16_t>(std::rand() % 436 + 37));
  }
  for (int n = 0; n < 2000; ++n) {
    const Game::SpawnPoint p = game.choose_spawn_point();
    ASSERT_GE(p.x, 37);
    ASSERT_LE(p.x, 572);
    ASSERT_GE(p.y, 37);
    ASSERT_LE(p.y, 472);
    for (const Obstacle &o : game.obstacles) {
      if (!o.present) continue;
      ASSERT_FALSE(std::abs(o.x - p.x) < 64 && std::abs(o.y - p.y) < 64) << p.x << "," << p.y;
    }
  }
}

// A spawn keeps 96 px (along either axis) from every live tank in play.
TEST_F(Movement, SpawnPointsKeepClearOfTheTanks) {
  const struct {
    const char *what;
    int live;  // live remote tanks from slot 1, spread over the arena
  } cases[] = {{"one tank", 0}, {"four tanks", 3}, {"seven tanks", 6}};
  const uint16_t spots[][2] = {{100, 100}, {500, 100}, {100, 400}, {500, 400}, {300, 100}, {300, 400}};
  std::srand(11);
  for (const auto &c : cases) {
    for (int i = 1; i < GAME_PLAYERS; ++i) game.remote[i] = false;
    for (int i = 0; i < c.live; ++i) remote(i + 1, spots[i][0], spots[i][1], TANK_ALIVE);
    for (int n = 0; n < 500; ++n) {
      const Game::SpawnPoint p = game.choose_spawn_point();
      for (int s = 0; s < GAME_PLAYERS; ++s) {
        const Tank &t = game.tank(s);
        if (!game.slot_in_play(s) || !(t.flags & TANK_ALIVE)) continue;
        ASSERT_FALSE(std::abs(t.x - p.x) < 96 && std::abs(t.y - p.y) < 96)
            << c.what << ": " << p.x << "," << p.y << " by slot " << s;
      }
    }
  }
}

TEST(Steering, LowestHeldRowWins) {
  struct Case {
    MoveInput in;
    bool reversed;
    int move_dir;
    int facing;
  } cases[] = {
      {{false, true, false, false, true}, false, DIR_WEST, DIR_WEST},  // up + left
      {{true, true, false, false, false}, false, DIR_NORTH, DIR_NORTH},  // stop + up
      {{true, false, false, false, false}, false, DIR_NONE, DIR_SOUTH},  // stop keeps facing
      {{false, false, false, false, false}, false, DIR_SOUTH, DIR_SOUTH},  // release: goes on
      {{false, true, false, false, false}, true, DIR_SOUTH, DIR_SOUTH},
      {{false, false, true, false, false}, true, DIR_WEST, DIR_WEST},
      {{false, false, false, true, false}, true, DIR_NORTH, DIR_NORTH},
      {{false, false, false, false, true}, true, DIR_EAST, DIR_EAST},
  };
  for (const Case &c : cases) {
    Tank t{};
    t.move_dir = DIR_SOUTH;
    t.facing = DIR_SOUTH;
    t.flags = TANK_ALIVE | (c.reversed ? TANK_REVERSE_CONTROLS : 0);
    steer(t, c.in);
    EXPECT_EQ(c.move_dir, t.move_dir) << (&c - cases);
    EXPECT_EQ(c.facing, t.facing) << (&c - cases);
  }
}

}  // namespace
