// SPDX-License-Identifier: GPL-2.0-or-later
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "game/game.h"
#include "net/net_state.h"
#include "tests/test_support.h"
#include "ui/dirty_rects.h"

namespace {

// The layout a seed must give: the count first, then x, y, picture per
// obstacle.
struct Layout {
  int count;
  Obstacle obstacles[GAME_OBSTACLES];
};

Layout expected_layout(unsigned seed) {
  std::srand(seed);
  Layout l{};
  l.count = std::rand() % 15;
  for (int i = 0; i < l.count; ++i) {
    l.obstacles[i].x = static_cast<uint16_t>(std::rand() % 536 + 37);
    l.obstacles[i].y = static_cast<uint16_t>(std::rand() % 436 + 37);
    l.obstacles[i].present = 1;
    l.obstacles[i].sprite = static_cast<uint8_t>(std::rand() % 9 + 1);
  }
  return l;
}

unsigned seed_with_count(int count) {
  for (unsigned seed = 1; seed < 10000; ++seed) {
    std::srand(seed);
    if (std::rand() % 15 == count) return seed;
  }
  return 0;
}

TEST(GameRecord, ObstacleLayoutFollowsTheRandomSequence) {
  ensure_headless_allegro(32);
  for (int count : {0, 14, 7}) {
    unsigned seed = seed_with_count(count);
    ASSERT_NE(0u, seed);
    Layout want = expected_layout(seed);
    std::srand(seed);
    Game game;
    for (int i = 0; i < GAME_OBSTACLES; ++i) {
      const Obstacle &o = game.obstacles[i];
      EXPECT_EQ(want.obstacles[i].present, o.present) << count << " " << i;
      EXPECT_EQ(want.obstacles[i].sprite, o.sprite) << count << " " << i;
      EXPECT_EQ(want.obstacles[i].x, o.x) << count << " " << i;
      EXPECT_EQ(want.obstacles[i].y, o.y) << count << " " << i;
      uint8_t present = 9, sprite = 99;
      uint16_t x = 1, y = 1;
      ASSERT_TRUE(game.net->get_obstacle(i, present, sprite, x, y));
      EXPECT_EQ(o.present, present);
      EXPECT_EQ(o.sprite, sprite);
      EXPECT_EQ(o.x, x);
      EXPECT_EQ(o.y, y);
    }
  }
}

TEST(GameRecord, StartsEmptyWithPlayerColours) {
  ensure_headless_allegro(32);
  Game game;
  EXPECT_STREQ("0.0.0.0", game.server_address);
  EXPECT_EQ(0, game.server_port);
  EXPECT_EQ(POWERUP_NONE, game.powerup_kind);
  EXPECT_EQ(8, game.net->max_players);
  EXPECT_EQ(0, game.dirty->capacity);
  const int rgb[8][3] = {{0, 0, 255},     {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                         {255, 255, 255}, {0, 255, 255}, {255, 0, 255}, {128, 128, 128}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(makecol(rgb[i][0], rgb[i][1], rgb[i][2]), game.players[i].colour) << i;
    EXPECT_EQ(0, game.players[i].flags);
  }
}

TEST(GameRecord, TakeConnectionCopiesNameAndTheHostsArena) {
  ensure_headless_allegro(32);
  Game game;
  for (int i = 0; i < GAME_OBSTACLES; ++i) game.net->set_obstacle(i, i == 3, i == 3 ? 9 : 0, 40, 50);
  game.take_connection("A name longer than fifteen");
  EXPECT_STREQ("A name longer t", game.local.name);
  for (int i = 0; i < GAME_OBSTACLES; ++i) EXPECT_EQ(i == 3 ? 1 : 0, game.obstacles[i].present);
  EXPECT_EQ(9, game.obstacles[3].sprite);
  EXPECT_EQ(40, game.obstacles[3].x);
}

}  // namespace

// Positions and shots go to the network as 16-bit whole pixels. A shot
// that has ended flies on off the field, left of it or above it too, and
// its coordinates wrap like the field they go into.
TEST(GameRecord, WireCoordinatesTruncateTowardZeroAndWrap) {
  const struct {
    double v;
    uint16_t wire;
  } cases[] = {
      {0.0, 0},          {0.99, 0},       {604.9, 604},       {-0.5, 0},
      {-1.0, 65535},     {-3.7, 65533},   {-20.2, 65516},     {65535.9, 65535},
      {65536.0, 0},      {70000.5, 4464}, {-70000.5, 61072},  {1e12, 0},
      {-1e12, 0},        {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 0},
  };
  for (const auto &c : cases) EXPECT_EQ(wire_coordinate(c.v), c.wire) << c.v;
}
