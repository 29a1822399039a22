// SPDX-License-Identifier: GPL-2.0-or-later
// Matches: when one ends, who wins, what a new one resets, and the time
// that carries over to a copy that takes the host's word.
#include <gtest/gtest.h>

#include "game/controls.h"
#include "game/match.h"
#include "tests/game/rules_world.h"

namespace {

struct EndCase {
  uint16_t score_limit, time_limit;
  uint32_t time_left_ms;
  uint16_t hits0, hits1;
  bool over;
};

TEST(MatchEnd, LimitReachedOrTimeUp) {
  const EndCase cases[] = {
      {10, 10, 5000, 9, 3, false},   // neither limit
      {10, 10, 5000, 3, 10, true},   // a player reaches the score limit
      {10, 10, 0, 0, 0, true},       // time up, nobody scored
      {0, 10, 5000, 60, 0, false},   // no score limit
      {10, 0, 0, 4, 4, false},       // no time limit: the clock means nothing
      {0, 0, 0, 500, 500, false},    // both 0: the endless game
      {3, 1, 60000, 3, 0, true},
  };
  for (const EndCase &c : cases) {
    Match m;
    m.score_limit = c.score_limit;
    m.time_limit = c.time_limit;
    m.time_left_ms = c.time_left_ms;
    uint16_t hits[MATCH_PLAYERS] = {c.hits0, c.hits1};
    bool in_play[MATCH_PLAYERS] = {true, true};
    EXPECT_EQ(m.over(hits, in_play), c.over) << c.score_limit << " " << c.time_limit << " " << c.hits1;
    m.phase = MatchPhase::Results;
    EXPECT_FALSE(m.over(hits, in_play)) << "a match ends once";
  }
}

struct PlaceCase {
  uint16_t hits[3];
  int places[3];
  bool wins[3];
};

TEST(MatchEnd, MostHitsWinsAndEqualHitsShare) {
  const PlaceCase cases[] = {
      {{5, 3, 1}, {1, 2, 3}, {true, false, false}},
      {{4, 4, 1}, {1, 1, 3}, {true, true, false}},
      {{2, 7, 7}, {3, 1, 1}, {false, true, true}},
      {{0, 0, 0}, {1, 1, 1}, {false, false, false}},  // nobody hit anything: no winner
  };
  for (const PlaceCase &c : cases) {
    MatchLine table[MATCH_PLAYERS] = {};
    for (int s = 0; s < 3; ++s) {
      table[s].in_play = true;
      table[s].hits = c.hits[s];
    }
    table[5].hits = 99;  // not in play: counts for nothing
    int places[MATCH_PLAYERS];
    match_places(table, places);
    for (int s = 0; s < 3; ++s) {
      EXPECT_EQ(places[s], c.places[s]) << s;
      EXPECT_EQ(match_winner(table, s), c.wins[s]) << s;
    }
    EXPECT_EQ(places[5], 0);
    EXPECT_FALSE(match_winner(table, 5));
  }
}

class MatchWorld : public RulesWorld {
 protected:
  static constexpr uint32_t NOW = 100000;
  void SetUp() override {
    RulesWorld::SetUp();
    game.start_practice(2, NOW);
    game.match.score_limit = 3;
    game.match.time_limit = 1;
    game.match.begin(1);
  }
};

TEST_F(MatchWorld, ScoreLimitEndsTheMatchThenResultsThenAFreshStart) {
  game.local.hits = 3;
  game.local.shots = 8;
  game.tank(1).hits = 1;
  game.local.flags = TANK_ALIVE;
  game.run_match(NOW, 16, 1700000000);
  ASSERT_EQ(game.match.phase, MatchPhase::Results);
  EXPECT_EQ(game.match.table[0].hits, 3);
  EXPECT_EQ(game.match.table[0].shots, 8);
  EXPECT_TRUE(match_winner(game.match.table, 0));
  EXPECT_FALSE(match_winner(game.match.table, 1));
  EXPECT_EQ(game.match.ended_at, 1700000000u);
  // The results stay for their 10 s, then match 2 starts from nothing.
  game.run_match(NOW + 9000, 9000, 0);
  EXPECT_EQ(game.match.phase, MatchPhase::Results);
  game.run_match(NOW + 10016, 1016, 0);
  EXPECT_EQ(game.match.phase, MatchPhase::Playing);
  EXPECT_EQ(game.match.number, 2);
  EXPECT_EQ(game.match.time_left_ms, 60000u);
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(game.tank(s).hits, 0) << s;
    EXPECT_EQ(game.tank(s).shots, 0) << s;
    EXPECT_TRUE(game.tank(s).flags & TANK_ALIVE) << s;
    EXPECT_TRUE(game.tank(s).flags & TANK_BULLETPROOF) << "spawn protection " << s;
  }
}

TEST_F(MatchWorld, AShotInFlightWhenTheMatchEndsScoresNothing) {
  Tank &victim = remote(1, 340, 250, TANK_ALIVE);
  game.computer[1] = false;
  Tank &me = game.local;
  me.hits = 3;
  game.run_match(NOW, 16, 0);
  ASSERT_EQ(game.match.phase, MatchPhase::Results);
  // A bullet already touching the other tank.
  me.shot_x = 330;
  me.shot_y = 250;
  me.shot_dir = DIR_EAST;
  me.shot_kind = SHOT_BULLET;
  const TankInput idle[GAME_PLAYERS] = {};
  game.run_rules(NOW + 16, 16, idle);
  EXPECT_EQ(me.hits, 3);
  EXPECT_EQ(me.shot_kind, SHOT_NONE);
  EXPECT_TRUE(victim.flags & TANK_ALIVE);
  EXPECT_EQ(game.match.table[0].hits, 3);
}

TEST_F(MatchWorld, TimeUpEndsTheMatch) {
  game.run_match(NOW, 59990, 0);
  EXPECT_EQ(game.match.phase, MatchPhase::Playing);
  game.run_match(NOW + 59990, 20, 0);
  EXPECT_EQ(game.match.phase, MatchPhase::Results);
  EXPECT_EQ(game.match.length_ms, 60010u);
}

// The clock runs once a second player is in the game: a computer tank or
// a player who joined; a lone host's stands at the full time.
TEST_F(RulesWorld, TheClockWaitsForASecondPlayer) {
  const struct {
    int computers;
    bool joined;
    uint32_t left_ms;
  } cases[] = {{0, false, 60000}, {0, true, 55000}, {1, false, 55000}};
  for (const auto &c : cases) {
    game.computer[1] = game.remote[1] = false;
    game.start_practice(c.computers, 100000);
    game.remote[1] = c.joined;
    game.match.score_limit = 3;
    game.match.time_limit = 1;
    game.match.begin(1);
    game.run_match(100000, 5000, 0);
    EXPECT_EQ(game.match.time_left_ms, c.left_ms) << c.computers << " " << c.joined;
    EXPECT_EQ(game.match.played_ms, 60000 - c.left_ms) << c.computers << " " << c.joined;
  }
}

TEST_F(MatchWorld, OriginalProtocolCopiesCountFromTheirHitsAtTheStart) {
  // Slot 3 is a remote copy that never resets its totals.
  game.computer[2] = false;
  game.remote[3] = true;
  game.roster[3].used = true;
  game.players[3].hits = 40;
  game.players[3].shots = 90;
  game.start_match(2, NOW);
  EXPECT_EQ(game.match_hits(3), 0);
  game.players[3].hits = 42;
  game.players[3].shots = 95;
  EXPECT_EQ(game.match_hits(3), 2);
  EXPECT_EQ(game.match_shots(3), 5);
  game.run_match(NOW, 16, 0);
  EXPECT_EQ(game.match.phase, MatchPhase::Playing) << "40 old hits do not end the match";
  // A copy that resets itself reports less than its base: from 0 again.
  game.players[3].hits = 1;
  game.run_match(NOW, 16, 0);
  EXPECT_EQ(game.match_hits(3), 1);
}

TEST_F(MatchWorld, ACopyThatHasNotResetYetDoesNotEndTheNewMatch) {
  // Slot 3 speaks the match but its update from before the reset is the
  // latest this copy has: it still reports the 3 hits that won.
  game.computer[2] = false;
  game.remote[3] = true;
  game.roster[3].used = true;
  game.players[3].hits = 3;
  game.players[3].shots = 4;
  game.start_match(2, NOW);
  game.run_match(NOW + 16, 16, 0);
  EXPECT_EQ(game.match.phase, MatchPhase::Playing);
  EXPECT_EQ(game.match_hits(3), 0);
  // It resets, then scores.
  game.players[3].hits = 0;
  game.players[3].shots = 0;
  game.run_match(NOW + 32, 16, 0);
  game.players[3].hits = 1;
  game.players[3].shots = 1;
  EXPECT_EQ(game.match_hits(3), 1);
  EXPECT_EQ(game.match_shots(3), 1);
}

TEST_F(MatchWorld, AFollowerCarriesTheHostsTimeAndResetsAtItsNewMatch) {
  game.host_slot = 1;  // another copy hosts
  game.computer[1] = false;
  game.local.hits = 2;
  Match host = game.match;
  host.time_left_ms = 42000;
  game.follow_match(host, NOW);
  EXPECT_EQ(game.local.hits, 2) << "the same match goes on";
  // Between the host's words the time counts down here; it does not end
  // the match, that is the host's to say.
  game.run_match(NOW, 45000, 0);
  EXPECT_EQ(game.match.time_left_ms, 0u);
  EXPECT_EQ(game.match.phase, MatchPhase::Playing);
  // Should this copy become the host, it ends the match itself.
  game.host_slot = 0;
  game.run_match(NOW, 16, 0);
  EXPECT_EQ(game.match.phase, MatchPhase::Results);
  game.host_slot = 1;
  host.number = 2;
  host.phase = MatchPhase::Playing;
  host.time_left_ms = 59000;
  game.follow_match(host, NOW);
  EXPECT_EQ(game.match.number, 2);
  EXPECT_EQ(game.match.time_left_ms, 59000u);
  EXPECT_EQ(game.local.hits, 0);
}

// A copy that comes into a game whose match is under way: slot 1 hosts
// and keeps the match, slot 2 speaks only the original protocol (its
// totals run from its own start), slot 3 speaks the match (its totals are
// this match's). Whether the keeper's match has the number this copy
// guessed (1) or another, the counts are the keeper's, and when the keeper
// goes this copy ends the match at the limit with the right winner.
class JoinerWorld : public MatchWorld {
 protected:
  void joins_mid_match(uint16_t number) {
    game.computer[1] = game.computer[2] = false;
    game.host_slot = 1;
    game.match_keeper = 1;
    game.match.score_limit = 4;
    game.match_heard = false;
    remote(1, 100, 100, TANK_ALIVE).hits = 3;
    remote(2, 200, 100, TANK_ALIVE).hits = 41;
    remote(3, 300, 100, TANK_ALIVE).hits = 2;
    game.players[2].shots = 60;
    game.speaks_match[1] = game.speaks_match[3] = true;
    Match keeper = game.match;
    keeper.number = number;
    keeper.played_ms = 40000;
    keeper.time_left_ms = 20000;
    keeper.table[1].hits = 3;
    keeper.table[2].hits = 2;
    keeper.table[2].shots = 5;
    keeper.table[3].hits = 2;
    game.follow_match(keeper, NOW);
    EXPECT_EQ(game.match_hits(1), 3);
    EXPECT_EQ(game.match_hits(2), 2);
    EXPECT_EQ(game.match_shots(2), 5);
    EXPECT_EQ(game.match_hits(3), 2);
    // The keeper leaves; this copy keeps the match now. Slot 3 scores twice.
    game.remote[1] = false;
    game.roster[1].used = false;
    game.host_slot = 0;
    game.match_keeper = 0;
    game.players[3].hits = 3;
    game.run_match(NOW + 16, 16, 0);
    EXPECT_EQ(game.match.phase, MatchPhase::Playing);
    game.players[3].hits = 4;
    game.run_match(NOW + 32, 16, 0);
    ASSERT_EQ(game.match.phase, MatchPhase::Results);
    EXPECT_TRUE(match_winner(game.match.table, 3));
    EXPECT_EQ(game.match.table[2].hits, 2);
  }
};

TEST_F(JoinerWorld, MidMatchOfTheNumberItGuessed) { joins_mid_match(1); }
TEST_F(JoinerWorld, MidMatchOfAnotherNumber) { joins_mid_match(2); }

TEST_F(MatchWorld, TanksStandStillWhileTheResultsShow) {
  game.local.move_dir = DIR_EAST;
  const double x = game.local.x;
  game.local.hits = 3;
  game.run_match(NOW, 16, 0);
  ASSERT_EQ(game.match.phase, MatchPhase::Results);
  const TankInput idle[GAME_PLAYERS] = {};
  for (int f = 1; f <= 60; ++f) game.run_rules(NOW + 16 * f, 16, idle);
  EXPECT_EQ(game.local.move_dir, DIR_NONE);
  EXPECT_EQ(game.local.x, x);
}

}  // namespace
