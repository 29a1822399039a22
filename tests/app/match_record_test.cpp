// SPDX-License-Identifier: GPL-2.0-or-later
// Which matches a copy writes into results.csv: those it played in, as the
// match's keeper told them, and never one whose end was all it saw.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/frame_loop.h"
#include "app/standings_file.h"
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
  // The header, and one line, written once.
  const size_t first = csv.find("\n") + 1;
  EXPECT_EQ(csv.substr(0, first), std::string(RESULTS_CSV_HEADER) + "\n");
  EXPECT_EQ(csv.find("\n", csv.find("\n", first) + 1), std::string::npos) << "one line, written once: " << csv;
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

namespace {

// A new results.csv starts with its header; one written before the header
// existed keeps its lines as they were and gets none in their middle; and
// standings.csv, counted again from all of it, agrees.
TEST_F(MatchRecordWorld, TheHeaderOnlyOpensANewFileAndTheStandingsFollow) {
  const std::string header = std::string(RESULTS_CSV_HEADER) + "\n";
  const std::string old_line = "2026-12-31 23:00:00,4,60,1,Keeper,2,2\n";
  struct Case {
    const char *before;  // null: no file
    std::string after_first_line;
    const char *keeper;  // Keeper's standings line after two matches more
  } cases[] = {
      {nullptr, header, "Keeper,2,2,2,6,10"},
      {old_line.c_str(), old_line, "Keeper,3,3,3,8,12"},
  };
  const Match m = keeper_says(MatchPhase::Results);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.before ? "an old file" : "no file");
    std::remove("results.csv");
    if (c.before != nullptr) std::ofstream("results.csv") << c.before;
    MatchRecord::append_results(m);
    MatchRecord::append_results(m);
    const std::string csv = results();
    EXPECT_EQ(csv.substr(0, c.after_first_line.size()), c.after_first_line) << csv;
    EXPECT_EQ(csv.find(RESULTS_CSV_HEADER, 1), std::string::npos) << "a second header: " << csv;
    const Standings s = rebuild_standings();
    ASSERT_NE(s.find("Keeper"), nullptr);
    std::ifstream f("standings.csv");
    std::string first, line;
    std::getline(f, first);
    std::getline(f, line);
    EXPECT_EQ(first, STANDINGS_CSV_HEADER);
    EXPECT_EQ(line, c.keeper);
  }
}

}  // namespace
