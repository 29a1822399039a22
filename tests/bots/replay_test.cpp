// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bots/bot_match.h"
#include "tests/bots/bots_world.h"

namespace {

using Replay = BotsWorld;

// Ten simulated minutes of four computer tanks, one hash per second.
// A fresh game each time, on one fixed arena.
std::vector<uint64_t> play(uint32_t seed, int *hits) {
  std::srand(seed);
  auto game_holder = std::make_unique<Game>();
  Game &game = *game_holder;
  for (Obstacle &o : game.obstacles) o = Obstacle{};
  game.obstacles[0] = Obstacle{1, 1, 200, 150};
  game.obstacles[1] = Obstacle{1, 2, 400, 300};
  game.obstacles[2] = Obstacle{1, 3, 300, 380};
  const BotLevel levels[4] = {BotLevel::Hard, BotLevel::Normal, BotLevel::Easy, BotLevel::Hard};
  auto match = std::make_unique<BotMatch>(game, seed, 4, levels);
  std::vector<uint64_t> hashes;
  for (int frame = 1; frame <= 60000; ++frame) {
    match->step(10);
    if (frame % 100 == 0) hashes.push_back(match->state_hash());
  }
  *hits = 0;
  for (int s = 0; s < 4; ++s) *hits += game.tank(s).hits;
  return hashes;
}

TEST_F(Replay, TheSameSeedPlaysTheSameMatch) {
  int hits = 0, hits_again = 0, hits_other = 0;
  const std::vector<uint64_t> first = play(5, &hits);
  const std::vector<uint64_t> again = play(5, &hits_again);
  ASSERT_EQ(600u, first.size());
  EXPECT_EQ(first, again);
  // And the seed matters: another one plays another match.
  const std::vector<uint64_t> other = play(6, &hits_other);
  EXPECT_NE(first, other);
  // They did fight.
  EXPECT_GT(hits, 10);
  std::printf("hits in ten minutes: %d, %d (seed 6)\n", hits, hits_other);
}

}  // namespace
