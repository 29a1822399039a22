// SPDX-License-Identifier: GPL-2.0-or-later
// Which matches a copy writes into results.csv: those it played in, as the
// match's keeper told them, and never one whose end was all it saw.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/frame_loop.h"
#include "tests/game/rules_world.h"

namespace {

class MatchRecordWorld : public RulesWorld {
 protected:
  static constexpr uint32_t NOW = 100000;
  void SetUp() override {
    RulesWorld::SetUp();
    ASSERT_EQ(getcwd(saved_dir, sizeof saved_dir), saved_dir);
    const char *dir = scratch_path("match_record");
    mkdir(dir, 0755);
    ASSERT_EQ(chdir(dir), 0);
    std::remove("results.csv");
    // This copy joined slot 0 of a game that slot 1 hosts and keeps.
    game.headless = true;
    game.host_slot = 1;
    game.match_keeper = 1;
    remote(1, 100, 100, TANK_ALIVE);
    std::snprintf(game.players[1].name, sizeof game.players[1].name, "%s", "Keeper");
    std::snprintf(game.local.name, sizeof game.local.name, "%s", "Joiner");
    game.match.begin(1);
    game.match_heard = false;
  }
  void TearDown() override {
    ASSERT_EQ(chdir(saved_dir), 0);
    RulesWorld::TearDown();
  }
  Match keeper_says(MatchPhase phase) {
    Match m = game.match;
    m.number = 1;
    m.phase = phase;
    m.played_ms = 30000;
    if (phase == MatchPhase::Results) {
      m.table[1] = MatchLine{true, "Keeper", 3, 5, 1};
      m.length_ms = 60000;
    }
    return m;
  }
  std::string results() {
    std::ifstream f("results.csv");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  char saved_dir[4096];
  MatchRecord record;
};

TEST_F(MatchRecordWorld, WritesTheMatchItPlayedIn) {
  record.frame(game);
  game.follow_match(keeper_says(MatchPhase::Playing), NOW);
  record.frame(game);
  game.follow_match(keeper_says(MatchPhase::Results), NOW + 1000);
  record.frame(game);
  record.frame(game);
  const std::string csv = results();
  EXPECT_NE(csv.find(",1,60,1,Keeper,3,5\n"), std::string::npos) << csv;
  EXPECT_EQ(csv.find("\n", csv.find("\n") + 1), std::string::npos) << "one line, written once: " << csv;
}

TEST_F(MatchRecordWorld, AJoinerDuringTheResultsWritesNothing) {
  // Frames of its own guessed match 1 before the keeper's word arrives.
  for (int f = 0; f < 5; ++f) record.frame(game);
  game.follow_match(keeper_says(MatchPhase::Results), NOW);
  record.frame(game);
  EXPECT_EQ(results(), "");
}

}  // namespace

namespace {

TEST_F(MatchRecordWorld, ATeamMatchAddsTheTeamAndBothScoresAtTheEnd) {
  struct Case {
    bool teams;
    const char *line;
  } cases[] = {
      {false, ",1,60,1,Keeper,3,5\n"},
      {true, ",1,60,1,Keeper,3,5,square,4,3\n"},
  };
  for (const Case &c : cases) {
    std::remove("results.csv");
    Match m = keeper_says(MatchPhase::Results);
    m.teams_on = c.teams;
    m.table[1].team = c.teams ? TEAM_SQUARE : TEAM_NONE;
    m.team_score[0] = 4;
    m.team_score[1] = 3;
    MatchRecord::append_results(m);
    const std::string csv = results();
    EXPECT_NE(csv.find(c.line), std::string::npos) << csv;
  }
}

}  // namespace
