// SPDX-License-Identifier: GPL-2.0-or-later
// The vote to remove a player, in a table of games: more than half of the
// players but the target passes it, 25 s without that (or votes that can
// no longer make it) fail it, the target leaving ends it; one vote at a
// time, one start a minute per player.
#include "game/vote.h"

#include <gtest/gtest.h>

namespace {

using Cast = VoteTally::Cast;
using Outcome = VoteTally::Outcome;

TEST(VoteTally, Table) {
  struct Step {
    int voter;  // -1: only settle
    bool yes;
    uint32_t at;
    Cast cast;
    Outcome outcome;
    int leaves = -1;  // this slot leaves the game before the step
  };
  const struct {
    const char *what;
    int players;  // slots 0..players-1 in play; the target is slot 1
    Step steps[4];
  } cases[] = {
      // Four players: three vote, two of them make it.
      {"passes with two of three", 4,
       {{0, true, 0, Cast::Started, Outcome::Open}, {2, true, 1000, Cast::Counted, Outcome::Passed},
        {-1, true, 2000, Cast::Refused, Outcome::None}, {-1, true, 3000, Cast::Refused, Outcome::None}}},
      {"fails after 25 s", 4,
       {{0, true, 0, Cast::Started, Outcome::Open}, {-1, true, 24999, Cast::Refused, Outcome::Open},
        {-1, true, 25000, Cast::Refused, Outcome::Failed}, {2, true, 25001, Cast::Started, Outcome::Open}}},
      {"fails as soon as the no votes decide it", 4,
       {{0, true, 0, Cast::Started, Outcome::Open}, {2, false, 10, Cast::Counted, Outcome::Open},
        {3, false, 20, Cast::Counted, Outcome::Failed}, {-1, true, 30, Cast::Refused, Outcome::None}}},
      {"the target cannot vote, nor vote twice", 3,
       {{1, true, 0, Cast::Refused, Outcome::None}, {0, true, 0, Cast::Started, Outcome::Open},
        {0, true, 5, Cast::Again, Outcome::Open}, {2, true, 9, Cast::Counted, Outcome::Passed}}},
      {"two players: the one other's vote is enough", 2,
       {{0, true, 0, Cast::Started, Outcome::Passed}, {-1, true, 1, Cast::Refused, Outcome::None},
        {-1, true, 2, Cast::Refused, Outcome::None}, {-1, true, 3, Cast::Refused, Outcome::None}}},
      {"the target leaves", 4,
       {{0, true, 0, Cast::Started, Outcome::Open}, {-1, true, 10, Cast::Refused, Outcome::TargetLeft, 1},
        {-1, true, 20, Cast::Refused, Outcome::None}, {-1, true, 30, Cast::Refused, Outcome::None}}},
      // A voter who left counts no more: its yes and one more do not pass.
      {"a voter who leaves takes its vote along", 4,
       {{0, true, 0, Cast::Started, Outcome::Open}, {-1, true, 10, Cast::Refused, Outcome::Open, 0},
        {2, true, 20, Cast::Counted, Outcome::Open}, {3, true, 30, Cast::Counted, Outcome::Passed}}},
      {"a copy that never votes counts as not voting", 5,
       {{0, true, 0, Cast::Started, Outcome::Open}, {2, true, 5, Cast::Counted, Outcome::Open},
        {-1, true, 24000, Cast::Refused, Outcome::Open}, {3, true, 24500, Cast::Counted, Outcome::Passed}}},
      {"a no opens no vote", 4,
       {{0, false, 0, Cast::Refused, Outcome::None}, {2, true, 5, Cast::Started, Outcome::Open},
        {-1, true, 6, Cast::Refused, Outcome::Open}, {-1, true, 7, Cast::Refused, Outcome::Open}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    VoteTally tally;
    bool in_play[VoteTally::SLOTS] = {};
    for (int s = 0; s < c.players; ++s) in_play[s] = true;
    for (const Step &s : c.steps) {
      SCOPED_TRACE(s.at);
      if (s.leaves >= 0) in_play[s.leaves] = false;
      if (s.voter >= 0) {
        EXPECT_EQ(tally.cast(s.voter, 1, s.yes, s.at), s.cast);
      }
      EXPECT_EQ(tally.settle(in_play, s.at), s.outcome);
    }
  }
}

TEST(VoteTally, EachStartsOneVoteAMinuteAndOneIsOpenAtATime) {
  VoteTally tally;
  bool in_play[VoteTally::SLOTS] = {true, true, true, true, true};
  ASSERT_EQ(tally.cast(0, 1, true, 1000), Cast::Started);
  EXPECT_EQ(tally.cast(2, 3, true, 2000), Cast::Busy);
  EXPECT_EQ(tally.settle(in_play, 26000), Outcome::Failed);
  EXPECT_EQ(tally.cast(0, 3, true, 30000), Cast::Cooldown);
  EXPECT_EQ(tally.cooldown_left(0, 30000), 31000u);
  EXPECT_EQ(tally.cast(0, 3, true, 60999), Cast::Cooldown);
  // Another player may start one meanwhile, and the first may join it.
  ASSERT_EQ(tally.cast(2, 3, true, 31000), Cast::Started);
  EXPECT_EQ(tally.cast(0, 3, true, 31500), Cast::Counted);
  EXPECT_EQ(tally.settle(in_play, 31500), Outcome::Open);
  EXPECT_EQ(tally.cast(4, 3, true, 32000), Cast::Counted);
  EXPECT_EQ(tally.settle(in_play, 32000), Outcome::Passed);
  EXPECT_EQ(tally.yes(), 3);
  EXPECT_EQ(tally.cast(0, 2, true, 61000), Cast::Started) << "a minute after its last start";
  EXPECT_EQ(VoteTally::needed(in_play, 3), 3) << "more than half of the four others";
}

}  // namespace
