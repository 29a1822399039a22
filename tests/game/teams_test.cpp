// SPDX-License-Identifier: GPL-2.0-or-later
// Team deathmatch: the teams' scores, friendly fire, where a newcomer
// goes, and the balance after a player leaves.
#include <gtest/gtest.h>

#include "game/teams.h"
#include "tests/game/rules_world.h"

namespace {

// A team game this copy keeps, with remote players in the slots listed.
class TeamGame : public RulesWorld {
 protected:
  void SetUp() override {
    RulesWorld::SetUp();
    game.teams.wanted = true;
    game.teams_allowed = true;
    game.match.begin(1);
  }
  void join(int slot) { remote(slot, 100 + 50 * slot, 100, TANK_ALIVE); }
  void leave(int slot) {
    game.remote[slot] = false;
    game.roster[slot].used = false;
  }
  void tend() { game.run_match(game.rules_time, 10, 0); }
};

TEST(TeamScore, EachTeamCountsWhatItsPlayersHitForIt) {
  struct Step {
    const char *what;
    int slot, action;  // 0 place on the triangle, 1 on the square, 2 leave, 3 move over
    uint16_t hits[3];  // every slot's match hits at the step
    uint16_t triangle, square;
  } steps[] = {
      {"slot 0 on the triangle", 0, 0, {0, 0, 0}, 0, 0},
      {"slot 1 on the square", 1, 1, {0, 0, 0}, 0, 0},
      {"slot 2 joins the triangle with hits", 2, 0, {0, 0, 2}, 0, 0},
      {"hits count for the team", -1, -1, {3, 1, 4}, 5, 1},
      {"a leaver's hits stay with its team", 2, 2, {3, 1, 4}, 5, 1},
      {"and the team goes on counting", -1, -1, {4, 1, 4}, 6, 1},
      {"a player sent over leaves its hits behind", 0, 3, {4, 1, 4}, 6, 1},
      {"and scores for its new team", -1, -1, {6, 2, 4}, 6, 4},
  };
  Teams t;
  t.mode = TeamMode::On;
  for (const Step &s : steps) {
    uint16_t hits[TEAM_SLOTS] = {s.hits[0], s.hits[1], s.hits[2]};
    if (s.action == 0 || s.action == 1) t.place(s.slot, s.action, hits[s.slot]);
    if (s.action == 2) t.leave(s.slot, hits[s.slot]);
    if (s.action == 3) t.move(s.slot, hits[s.slot]);
    EXPECT_EQ(s.triangle, t.count_score(TEAM_TRIANGLE, hits)) << s.what;
    EXPECT_EQ(s.square, t.count_score(TEAM_SQUARE, hits)) << s.what;
  }
  t.new_match();
  const uint16_t none[TEAM_SLOTS] = {};
  EXPECT_EQ(0, t.count_score(TEAM_TRIANGLE, none)) << "a new match starts from nothing";
}

TEST(TeamBalance, ANewcomerJoinsTheSmallerTeamThenTheLowerScore) {
  struct Case {
    int triangle, square;  // players on each
    uint16_t scores[2];
    int team;
  } cases[] = {
      {0, 0, {0, 0}, TEAM_TRIANGLE},  // the first player
      {1, 0, {0, 0}, TEAM_SQUARE},
      {2, 1, {9, 0}, TEAM_SQUARE},    // fewer players beats a lower score
      {1, 2, {0, 9}, TEAM_TRIANGLE},
      {2, 2, {7, 3}, TEAM_SQUARE},    // even: the lower score
      {2, 2, {3, 7}, TEAM_TRIANGLE},
      {3, 3, {5, 5}, TEAM_TRIANGLE},  // even in both
  };
  for (const Case &c : cases) {
    Teams t;
    bool in_play[TEAM_SLOTS] = {};
    int slot = 0;
    for (int i = 0; i < c.triangle; ++i, ++slot) t.place(slot, TEAM_TRIANGLE, 0), in_play[slot] = true;
    for (int i = 0; i < c.square; ++i, ++slot) t.place(slot, TEAM_SQUARE, 0), in_play[slot] = true;
    t.score[0] = c.scores[0];
    t.score[1] = c.scores[1];
    EXPECT_EQ(c.team, t.pick_team(in_play)) << c.triangle << " against " << c.square;
  }
}

TEST_F(TeamGame, FriendlyFirePassesThroughATeammateAndHitsAnOpponent) {
  struct Case {
    const char *what;
    bool teams;       // teams on
    bool same_team;   // the tank in the line of fire is a teammate
    bool scores;
  } cases[] = {
      {"free-for-all", false, false, true},
      {"an opponent", true, false, true},
      {"a teammate", true, true, false},
  };
  for (const Case &c : cases) {
    join(1);
    join(2);
    game.teams.wanted = c.teams;
    tend();
    // Slot 0 is on the triangle, slot 1 on the square, slot 2 on the triangle.
    const int victim = c.same_team ? 2 : 1;
    remote(victim, 400, 250, TANK_ALIVE);
    remote(3 - victim, 100, 450, TANK_ALIVE);
    game.local.hits = 0;
    game.local.flags = TANK_ALIVE;
    game.local.shot_kind = SHOT_BULLET;
    game.local.shot_dir = DIR_EAST;
    game.local.shot_x = 395;
    game.local.shot_y = 250;
    game.score_shot();
    EXPECT_EQ(c.scores ? 1 : 0, game.local.hits) << c.what;
    EXPECT_EQ(c.scores ? SHOT_NONE : SHOT_BULLET, game.local.shot_kind) << c.what << ": the shot flies on";
  }
}

TEST_F(TeamGame, TeamsDecideTheMatchAndItsWinners) {
  game.match.score_limit = 5;
  join(1);
  join(2);
  join(3);
  tend();
  ASSERT_TRUE(game.teams.on());
  // Triangle: 0 and 2; square: 1 and 3. Nobody alone has five.
  game.local.hits = 3;
  game.players[2].hits = 2;
  game.players[1].hits = 4;
  tend();
  EXPECT_EQ(MatchPhase::Results, game.match.phase);
  EXPECT_TRUE(game.match.teams_on);
  EXPECT_EQ(5, game.match.team_score[0]);
  EXPECT_EQ(4, game.match.team_score[1]);
  EXPECT_EQ(TEAM_SQUARE, game.match.table[3].team);
  EXPECT_TRUE(match_winner(game.match, 2)) << "a player of the winning team wins, whatever its own hits";
  EXPECT_FALSE(match_winner(game.match, 1));
}

TEST_F(TeamGame, ALeaveLeavesTheTeamsUnevenUntilTheBiggerTeamsNewestDies) {
  for (int s = 1; s <= 5; ++s) join(s);
  tend();
  // Triangle 0, 2, 4; square 1, 3, 5. Two squares leave.
  ASSERT_EQ(TEAM_SQUARE, game.teams.team[5]);
  leave(1);
  leave(3);
  tend();
  EXPECT_TRUE(game.teams.uneven);
  EXPECT_EQ(TEAM_TRIANGLE, game.teams.team[4]) << "nobody changes sides while alive";
  // The triangle's newest player is slot 4; an older one dying moves nobody.
  game.players[2].flags = 0;
  tend();
  EXPECT_EQ(TEAM_TRIANGLE, game.teams.team[2]);
  game.players[4].flags = 0;
  tend();
  EXPECT_EQ(TEAM_SQUARE, game.teams.team[4]);
  EXPECT_FALSE(game.teams.uneven);
  // A locked game stays as it is.
  leave(5);
  game.lock_teams(true);
  game.players[2].flags = 0;
  tend();
  EXPECT_EQ(TEAM_TRIANGLE, game.teams.team[2]);
}

TEST_F(TeamGame, OrganisersShuffleAndSwap) {
  for (int s = 1; s <= 3; ++s) join(s);
  tend();
  EXPECT_TRUE(game.swap_teams(0, 1));
  EXPECT_EQ(TEAM_SQUARE, game.teams.team[0]);
  EXPECT_EQ(TEAM_TRIANGLE, game.teams.team[1]);
  EXPECT_FALSE(game.swap_teams(0, 3)) << "both on the square";
  EXPECT_TRUE(game.shuffle_teams(12345));
  bool in_play[TEAM_SLOTS] = {true, true, true, true};
  EXPECT_EQ(2, game.teams.members(TEAM_TRIANGLE, in_play));
  EXPECT_EQ(2, game.teams.members(TEAM_SQUARE, in_play));
}

TEST_F(TeamGame, ACopyThatTakesOverTheMatchCarriesTheScoresOn) {
  for (int s = 1; s <= 3; ++s) join(s);
  // Slot 1 keeps the match: triangle 0 and 2, square 1 and 3, 6 to 4 of
  // which 3 of the triangle's came from a player who left.
  game.match_keeper = 1;
  Teams keeper;
  keeper.mode = TeamMode::On;
  const int8_t sides[4] = {TEAM_TRIANGLE, TEAM_SQUARE, TEAM_TRIANGLE, TEAM_SQUARE};
  for (int s = 0; s < 4; ++s) keeper.team[s] = sides[s];
  keeper.score[0] = 6;
  keeper.score[1] = 4;
  game.local.hits = 2;
  game.players[2].hits = 1;
  game.players[1].hits = 4;
  game.follow_teams(keeper);
  EXPECT_TRUE(game.teammates(0, 2));
  // The keeper goes; this copy keeps the match from now on.
  leave(1);
  game.match_keeper = 0;
  tend();
  EXPECT_EQ(6, game.teams.score[0]);
  EXPECT_EQ(4, game.teams.score[1]) << "the keeper's own hits stay with the square";
  game.players[3].hits = 1;
  tend();
  EXPECT_EQ(5, game.teams.score[1]);
}

}  // namespace
