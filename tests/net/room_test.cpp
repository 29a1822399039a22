// SPDX-License-Identifier: GPL-2.0-or-later
// Who hosts among copies searching together, when a lone host moves, and
// that two lone hosts never move to each other.
#include <gtest/gtest.h>

#include "net/room.h"

namespace {

constexpr uint32_t A(int last) { return (198u << 24) | (18u << 16) | static_cast<uint32_t>(last); }

struct SearcherCase {
  const char *what;
  uint32_t own;
  HeardSearcher heard[3];
  int count;
  uint32_t now;
  bool hosts;
};

TEST(Room, TheLowestSearcherStillAskingHosts) {
  const SearcherCase cases[] = {
      {"nobody heard", A(20), {}, 0, 5000, true},
      {"only higher ones", A(20), {{A(21), 4900}, {A(30), 4990}}, 2, 5000, true},
      {"a lower one asking", A(20), {{A(21), 4900}, {A(12), 4800}}, 2, 5000, false},
      {"a lower one silent too long (it hosts or joined)", A(20), {{A(12), 3900}}, 1, 5000, true},
      {"a lower one just at the quiet limit", A(20), {{A(12), 4000}}, 1, 5000, false},
      {"heard just before the clock wrapped", A(20), {{A(12), 0xFFFFFF00u}}, 1, 0x100, false},
  };
  for (const SearcherCase &c : cases) {
    uint32_t own_for[3] = {c.own, c.own, c.own};
    EXPECT_EQ(lowest_searcher(own_for, c.heard, c.count, c.now), c.hosts) << c.what;
  }
}

TEST(Room, SearchersAreRememberedOnceAndTheSilentMakeRoom) {
  HeardSearcher heard[ROOM_SEARCHERS];
  int count = 0;
  EXPECT_TRUE(note_searcher(heard, count, A(5), 100));
  EXPECT_TRUE(note_searcher(heard, count, A(5), 300));
  ASSERT_EQ(count, 1);
  EXPECT_EQ(heard[0].last_heard, 300u);
  for (int i = 1; i < ROOM_SEARCHERS; ++i) note_searcher(heard, count, A(100 + i), 1000);
  ASSERT_EQ(count, ROOM_SEARCHERS);
  // All still asking: no room.
  EXPECT_FALSE(note_searcher(heard, count, A(1), 1100));
  // Later the one silent the longest (A(5)) gives way.
  EXPECT_TRUE(note_searcher(heard, count, A(1), 1301 + ROOM_SEARCHER_QUIET_MS));
  EXPECT_EQ(heard[0].address, A(1));
}

TEST(Room, RepliesCountEachReplierOncePerGame) {
  HeardGame games[ROOM_GAMES];
  int count = 0;
  note_reply(games, count, A(10), 17501, 0, A(10));
  note_reply(games, count, A(10), 17501, 0, A(11));
  note_reply(games, count, A(10), 17501, 0, A(11));  // the same member again
  note_reply(games, count, A(10), 17601, 2, A(12));  // another port: another game
  note_reply(games, count, A(30), 17501, 0, A(30));
  ASSERT_EQ(count, 3);
  EXPECT_EQ(games[0].members, 2);
  EXPECT_EQ(games[1].members, 1);
  EXPECT_EQ(games[1].host_slot, 2);
  EXPECT_EQ(games[2].members, 1);
}

struct MoveCase {
  const char *what;
  uint32_t own;
  int own_players;
  HeardGame games[3];
  int count;
  int expected;
};

HeardGame game(uint32_t host, int members) { return HeardGame{host, 17501, 0, members, {}}; }

TEST(Room, ALoneHostMovesOnlyToABiggerGameOrALowerLoneHost) {
  const MoveCase cases[] = {
      {"nothing heard", A(20), 1, {}, 0, -1},
      {"only its own game, heard in its own reply", A(20), 1, {game(A(20), 1)}, 1, -1},
      {"a lone host lower", A(20), 1, {game(A(20), 1), game(A(12), 1)}, 2, 1},
      {"a lone host higher: that one comes here", A(20), 1, {game(A(25), 1)}, 1, -1},
      {"a bigger game, its host higher", A(20), 1, {game(A(40), 3)}, 1, 0},
      {"never while anyone is in its game", A(20), 2, {game(A(12), 3)}, 1, -1},
      {"an empty record counts for nothing", A(20), 1, {game(A(12), 0)}, 1, -1},
      {"the biggest first", A(20), 1, {game(A(12), 1), game(A(40), 5), game(A(41), 3)}, 3, 1},
      {"of equal size, the lowest host", A(20), 1, {game(A(44), 3), game(A(41), 3), game(A(12), 1)}, 3, 1},
  };
  for (const MoveCase &c : cases) {
    uint32_t own_for[3] = {c.own, c.own, c.own};
    EXPECT_EQ(game_to_move_to(own_for, c.own_players, c.games, c.count), c.expected) << c.what;
  }
}

// However many lone hosts hear each other, they never move to each other:
// of any two, at most one moves to the other, and the lowest stays.
TEST(Room, NoTwoLoneHostsSwapPlaces) {
  const uint32_t hosts[] = {A(11), A(12), A(30), A(7), A(200)};
  const int n = 5;
  HeardGame heard[n];
  for (int i = 0; i < n; ++i) heard[i] = game(hosts[i], 1);
  int target[n];
  for (int i = 0; i < n; ++i) {
    uint32_t own_for[n];
    for (uint32_t &o : own_for) o = hosts[i];
    target[i] = game_to_move_to(own_for, 1, heard, n);
  }
  for (int i = 0; i < n; ++i) {
    if (target[i] < 0) continue;
    EXPECT_NE(target[target[i]], i) << "copies " << i << " and " << target[i] << " swap";
    // Everyone but the lowest goes to the lowest, in one round.
    EXPECT_EQ(target[i], 3);
  }
  EXPECT_EQ(target[3], -1);
}

}  // namespace
