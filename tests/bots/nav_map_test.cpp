// SPDX-License-Identifier: GPL-2.0-or-later
#include "bots/nav_map.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/bots/bots_world.h"

namespace {

using NavMapTest = BotsWorld;

// The table must say exactly what the rules' own pixel test says, for every
// shape the tank takes, around an irregular obstacle, one hanging over the
// arena's corner, and at the arena's limits.
TEST_F(NavMapTest, FreePositionsMatchTheRulesPixelTest) {
  put_obstacle(0, 1, 300, 250);
  put_obstacle(1, 1, 30, 30);
  auto map = std::make_unique<NavMap>();
  map->prepare(game);
  struct Window {
    int x0, y0, x1, y1;
  } windows[] = {{245, 195, 355, 305}, {15, 15, 90, 90}, {580, 480, 595, 495}};
  int blocked = 0, mismatches = 0;
  Tank &me = game.local;
  for (const Window &w : windows) {
    for (int dir = DIR_NONE; dir <= DIR_SOUTH; ++dir) {
      for (int y = w.y0; y <= w.y1; ++y) {
        for (int x = w.x0; x <= w.x1; ++x) {
          // A fraction of a pixel: the rules truncate.
          me.x = x + 0.75;
          me.y = y + 0.25;
          me.move_dir = static_cast<int8_t>(dir);
          const bool in_arena = x >= 21 && x <= 589 && y >= 21 && y <= 489;
          const bool free = in_arena && !game.tank_hits_obstacle();
          if (!free) ++blocked;
          if (free != map->tank_free(dir, x, y) && mismatches++ < 10)
            ADD_FAILURE() << "dir " << dir << " at " << x << "," << y << ": rules say "
                          << (free ? "free" : "blocked");
        }
      }
    }
  }
  EXPECT_EQ(0, mismatches);
  EXPECT_GT(blocked, 10000);  // the windows really do cover obstacles
}

// The grid keeps only moves whose whole way is free, and a field leads
// round an obstacle rather than into it.
TEST_F(NavMapTest, DistanceFieldGoesRoundAWall) {
  put_obstacle(0, 3, 300, 250);  // a wall 20 wide, 140 high
  auto map = std::make_unique<NavMap>();
  map->prepare(game);
  const int start = NavMap::nearest_node(261, 249);
  const int goal = NavMap::nearest_node(341, 249);
  const uint16_t *dist = map->field_to(goal);
  ASSERT_NE(NavMap::UNREACHABLE, dist[start]);
  // Straight through would be 10 steps; round the wall's end is far more.
  EXPECT_GT(dist[start], 20);
  // Following the field from the start never enters a blocked position.
  int n = start;
  for (int steps = 0; dist[n] != 0 && steps < 200; ++steps) {
    int next = -1;
    for (int dir = DIR_NORTH; dir <= DIR_SOUTH; ++dir) {
      const int v = NavMap::neighbour(n, dir);
      if (v >= 0 && map->can_move(n, dir) && dist[v] + 1 == dist[n]) next = v;
    }
    ASSERT_GE(next, 0);
    for (int dir = DIR_NONE; dir <= DIR_SOUTH; ++dir)
      EXPECT_TRUE(map->tank_free(dir, NavMap::node_x(next), NavMap::node_y(next)));
    n = next;
  }
  EXPECT_EQ(0, dist[n]);
}

}  // namespace
