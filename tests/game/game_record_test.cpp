// SPDX-License-Identifier: GPL-2.0-or-later
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "game/game.h"
#include "tests/test_support.h"

namespace {

// The layout a seed must give: the count first, then x, y, picture per
// obstacle.
struct Layout {
  int count;
  Obstacle obstacles[GAME_OBSTACLES];
};

// Replays the draws the Game constructor is expected to make, in the same order. One draw added,
// dropped or swapped on either side shifts every value after it.
Layout expected_layout(unsigned seed) {
  std::srand(seed);
  // Zeroed, so entries from count on stay absent; the test compares those as well.
  Layout l{};
  l.count = std::rand() % 15;
  for (int i = 0; i < l.count; ++i) {
    // Gives x from 37 to 572, and the next line y from 37 to 472.
    l.obstacles[i].x = static_cast<uint16_t>(std::rand() % 536 + 37);
    l.obstacles[i].y = static_cast<uint16_t>(std::rand() % 436 + 37);
    l.obstacles[i].present = 1;
    l.obstacles[i].sprite = static_cast<uint8_t>(std::rand() % 9 + 1);
  }
  return l;
}

// Tries seeds 1 to 9999 and returns 0 if none gives the count. The generator is left one draw in,
// so callers must seed again.
unsigned seed_with_count(int count) {
  for (unsigned seed = 1; seed < 10000; ++seed) {
    std::srand(seed);
    if (std::rand() % 15 == count) return seed;
  }
  return 0;
}

TEST(GameRecord, ObstacleLayoutFollowsTheRandomSequence) {
  ensure_headless_allegro(32);
  // The smallest and largest counts that % 15 can give, and one between.
  for (int count : {0, 14, 7}) {
    unsigned seed = seed_with_count(count);
    ASSERT_NE(0u, seed);
    Layout want = expected_layout(seed);
    // expected_layout has used up draws, so the sequence must restart right before Game is built.
    std::srand(seed);
    Game game;
    for (int i = 0; i < GAME_OBSTACLES; ++i) {
      const Obstacle &o = game.obstacles[i];
      EXPECT_EQ(want.obstacles[i].present, o.present) << count << " " << i;
      EXPECT_EQ(want.obstacles[i].sprite, o.sprite) << count << " " << i;
      EXPECT_EQ(want.obstacles[i].x, o.x) << count << " " << i;
      EXPECT_EQ(want.obstacles[i].y, o.y) << count << " " << i;
    }
  }
}

TEST(GameRecord, StartsEmptyWithPlayerColours) {
  ensure_headless_allegro(32);
  Game game;
  EXPECT_STREQ("0.0.0.0", game.server_address);
  EXPECT_EQ(0, game.server_port);
  EXPECT_EQ(POWERUP_NONE, game.powerup_kind);
  EXPECT_EQ(8, GAME_PLAYERS);
  // No slot until the connection step, as the network state says.
  EXPECT_EQ(GAME_PLAYERS + 1, game.local_slot);
  // That is 9, beyond the last player index, 7.
  EXPECT_EQ(GAME_PLAYERS + 1, game.host_slot);
  const int rgb[8][3] = {{0, 0, 190},     {255, 0, 0},   {135, 255, 135}, {255, 255, 0},
                         {255, 255, 255}, {0, 195, 195}, {255, 0, 255},   {128, 128, 128}};
  for (int i = 0; i < 8; ++i) {
    // makecol packs for the current colour depth, so the depth must not change after Game is
    // built.
    EXPECT_EQ(makecol(rgb[i][0], rgb[i][1], rgb[i][2]), game.players[i].colour) << i;
    EXPECT_EQ(0, game.players[i].flags);
  }
}

TEST(GameRecord, TakeNameKeepsFifteenCharacters) {
  ensure_headless_allegro(32);
  Game game;
  game.take_name("A name longer than fifteen");
  // The fifteenth character is the t of "than"; the match also needs the terminator right after
  // it.
  EXPECT_STREQ("A name longer t", game.local.name);
}

}  // namespace
