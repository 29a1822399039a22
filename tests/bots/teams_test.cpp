// SPDX-License-Identifier: GPL-2.0-or-later
// Computer players in teams: they take their team like players and never
// aim at a teammate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "bots/bot_match.h"
#include "tests/bots/bots_world.h"

namespace {

using BotTeams = BotsWorld;

// Two hard computer tanks for a simulated minute on an open field; with
// same_team, both on the triangle. Returns the shots they fired.
int shots_fired(bool teams, bool same_team) {
  std::srand(7);
  auto holder = std::make_unique<Game>();
  Game &game = *holder;
  for (Obstacle &o : game.obstacles) o = Obstacle{};
  game.match.score_limit = 0;
  game.match.time_limit = 0;
  game.teams.wanted = teams;
  const BotLevel levels[2] = {BotLevel::Hard, BotLevel::Hard};
  BotMatch match(game, 7, 2, levels);
  game.run_match(match.now, 0, 0);
  if (same_team) {
    game.teams.team[1] = TEAM_TRIANGLE;
    game.lock_teams(true);
  }
  for (int f = 0; f < 6000; ++f) {
    match.step(10);
    game.run_match(match.now, 10, 0);
  }
  return game.tank(0).shots + game.tank(1).shots;
}

TEST_F(BotTeams, NeverAimAtATeammate) {
  struct Case {
    const char *what;
    bool teams, same_team, fires;
  } cases[] = {
      {"free-for-all", false, false, true},
      {"opponents", true, false, true},
      {"teammates alone", true, true, false},
  };
  for (const Case &c : cases) {
    const int shots = shots_fired(c.teams, c.same_team);
    if (c.fires)
      EXPECT_GT(shots, 5) << c.what;
    else
      EXPECT_EQ(0, shots) << c.what;
  }
}

TEST_F(BotTeams, TakeTheirTeamsLikePlayers) {
  std::srand(3);
  auto holder = std::make_unique<Game>();
  Game &game = *holder;
  game.teams.wanted = true;
  const BotLevel levels[5] = {BotLevel::Easy, BotLevel::Easy, BotLevel::Easy, BotLevel::Easy, BotLevel::Easy};
  BotMatch match(game, 3, 5, levels);
  game.run_match(match.now, 0, 0);
  const int8_t expected[5] = {TEAM_TRIANGLE, TEAM_SQUARE, TEAM_TRIANGLE, TEAM_SQUARE, TEAM_TRIANGLE};
  for (int s = 0; s < 5; ++s) EXPECT_EQ(expected[s], game.teams.team[s]) << s;
}

}  // namespace
