// SPDX-License-Identifier: GPL-2.0-or-later
// Which of two games on one LAN moves into the other, when nothing moves,
// that two games never pick each other, that a copy's moves are bounded,
// and when a copy counts as dropped from its game.
#include <gtest/gtest.h>

#include "net/room.h"

namespace {

// Checks the rules for merging games on hand-built values, with no sockets and with time passed in
// as plain numbers. The small builders start from an ordinary game, take it by value, change one
// fact and return it, so table rows can nest them. Most tests walk a table and print a row's text
// when it fails; the confirm, budget and drop tests also feed their steps in order into one state
// object. Addresses are 198.18.0.last as host-order numbers, so a smaller last octet means a lower
// host.
constexpr uint32_t A(int last) { return (198u << 24) | (18u << 16) | static_cast<uint32_t>(last); }
constexpr uint16_t PORT = 17501;

// All three flags start false and the port is PORT, so a row differs from an ordinary game only
// where a wrapper says so.
RoomView game(uint32_t host, int players) { return RoomView{host, PORT, 0, players, false, false, false}; }
RoomView anchored(RoomView g) {
  g.anchored = true;
  return g;
}
RoomView busy(RoomView g) {
  g.busy = true;
  return g;
}
RoomView results(RoomView g) {
  g.results = true;
  return g;
}
RoomView on_port(RoomView g, uint16_t port) {
  g.port = port;
  return g;
}

// count is set by hand and must match the entries filled in heard: one too small would hide a game
// from the pick, one too large would offer a zeroed entry.
struct MergeCase {
  const char *what;
  RoomView own;
  RoomView heard[3];
  int count;
  int choice;  // index into heard, -1 to stay
};

TEST(RoomMerge, TheSmallerGameMovesIntoTheLarger) {
  const MergeCase cases[] = {
      {"nothing heard", game(A(11), 3), {}, 0, -1},
      {"a bigger game", game(A(11), 3), {game(A(14), 4)}, 1, 0},
      {"a smaller game: it comes here instead", game(A(11), 4), {game(A(14), 3)}, 1, -1},
      {"the same size, its host lower: this game moves", game(A(14), 3), {game(A(11), 3)}, 1, 0},
      {"the same size, its host higher: it moves", game(A(11), 3), {game(A(14), 3)}, 1, -1},
      {"its own game heard in its own replies", game(A(11), 3), {game(A(11), 3)}, 1, -1},
      {"the biggest of several", game(A(20), 2), {game(A(14), 3), game(A(15), 5), game(A(12), 4)}, 3, 1},
      {"of the same size, the lower host", game(A(20), 2), {game(A(15), 4), game(A(12), 4)}, 2, 1},
      {"a lone host: it comes by its own rule", game(A(11), 1), {game(A(14), 5)}, 1, -1},
      {"a lone host is no game to move into", game(A(11), 2), {game(A(9), 1)}, 1, -1},
      {"another game port", game(A(11), 3), {on_port(game(A(14), 5), 17601)}, 1, -1},
  };
  for (const MergeCase &c : cases) {
    // The pick takes this game's own host address once per heard game, so the array is as long as
    // heard and covers a count of up to three.
    uint32_t own_for[3] = {c.own.host, c.own.host, c.own.host};
    EXPECT_EQ(room_to_merge_into(c.own, own_for, c.heard, c.count), c.choice) << c.what;
  }
}

// The limit of eight is inclusive: 3 + 5 moves, 4 + 5 stays. In the last row the five-player game
// at index 0 is refused, yet the search goes on and picks index 1, where 2 + 3 fit.
TEST(RoomMerge, NothingMovesWhenItWouldNotFitOrAMoveIsUnderWay) {
  const MergeCase cases[] = {
      {"together more than eight", game(A(11), 4), {game(A(14), 5)}, 1, -1},
      {"together just eight", game(A(11), 3), {game(A(14), 5)}, 1, 0},
      {"this game moves already", busy(game(A(11), 3)), {game(A(14), 5)}, 1, -1},
      {"the other moves, or took players in", game(A(11), 3), {busy(game(A(14), 5))}, 1, -1},
      {"results show here", results(game(A(11), 3)), {game(A(14), 5)}, 1, -1},
      {"results show there", game(A(11), 3), {results(game(A(14), 5))}, 1, -1},
      {"a busy game is passed over for another", game(A(11), 2), {busy(game(A(14), 5)), game(A(15), 3)}, 2, 1},
  };
  for (const MergeCase &c : cases) {
    uint32_t own_for[3] = {c.own.host, c.own.host, c.own.host};
    EXPECT_EQ(room_to_merge_into(c.own, own_for, c.heard, c.count), c.choice) << c.what;
  }
}

// An anchor outranks both size and address: five players move into an anchored two, and an
// anchored three at index 1 beats a plain five at index 0. It does not lift the other limits, so a
// lone host still draws nobody and 4 + 5 is still too many.
TEST(RoomMerge, AGameWithACopyThatCannotMoveIsTheOneJoined) {
  const MergeCase cases[] = {
      {"an anchored game never moves", anchored(game(A(11), 2)), {game(A(14), 5)}, 1, -1},
      {"an anchored game draws a bigger one", game(A(11), 5), {anchored(game(A(14), 2))}, 1, 0},
      {"an anchored game draws one of the same size, whatever the addresses", game(A(11), 3),
       {anchored(game(A(14), 3))}, 1, 0},
      {"an anchored game before a bigger one", game(A(11), 2), {game(A(12), 5), anchored(game(A(14), 3))}, 2, 1},
      {"an anchored lone host draws nobody", game(A(11), 2), {anchored(game(A(9), 1))}, 1, -1},
      {"both anchored: nothing moves", anchored(game(A(11), 3)), {anchored(game(A(14), 3))}, 1, -1},
      {"an anchored game that is full enough", game(A(11), 4), {anchored(game(A(14), 5))}, 1, -1},
  };
  for (const MergeCase &c : cases) {
    uint32_t own_for[3] = {c.own.host, c.own.host, c.own.host};
    EXPECT_EQ(room_to_merge_into(c.own, own_for, c.heard, c.count), c.choice) << c.what;
  }
}

// Every pair of games, each seen from the other's side with the same
// facts: at most one of the two may pick the other, so moves never cross.
TEST(RoomMerge, TwoGamesNeverPickEachOther) {
  // Counts the moves seen, so the test cannot pass merely because nothing ever moves.
  int picked = 0;
  for (int a = 1; a <= 8; ++a)
    for (int b = 1; b <= 8; ++b)
      for (int anchors = 0; anchors < 4; ++anchors)
        for (int order = 0; order < 2; ++order) {
          // order swaps which side has the lower host, which decides ties in size; the two bits of
          // anchors run through neither, x only, y only and both.
          RoomView x = game(order ? A(11) : A(14), a);
          RoomView y = game(order ? A(14) : A(11), b);
          x.anchored = (anchors & 1) != 0;
          y.anchored = (anchors & 2) != 0;
          const uint32_t x_for[1] = {x.host};
          const uint32_t y_for[1] = {y.host};
          // With one game heard, the result is index 0 for a move or -1 to stay.
          const bool x_moves = room_to_merge_into(x, x_for, &y, 1) == 0;
          const bool y_moves = room_to_merge_into(y, y_for, &x, 1) == 0;
          EXPECT_FALSE(x_moves && y_moves) << a << " and " << b << ", anchors " << anchors;
          if (x_moves || y_moves) ++picked;
          // Two games that fit and neither of which is anchored always
          // become one.
          if (a >= 2 && b >= 2 && a + b <= 8 && anchors == 0) {
            EXPECT_TRUE(x_moves || y_moves) << a << ", " << b;
          }
        }
  EXPECT_GT(picked, 0);
}

// A move always goes to a game at least as big, so every move grows the
// mover's game; with eight slots at most a copy can move only so often
// before its game shrinks, and the budget bounds it besides.
TEST(RoomMerge, EveryMoveGrowsTheMoversGame) {
  for (int a = 2; a <= 8; ++a)
    for (int b = 1; b <= 8; ++b) {
      // The mover gets the higher host, so a tie in size moves too and b == a is covered. Neither
      // game is anchored, since an anchored game may draw a bigger one and the bound would not
      // hold.
      const RoomView own = game(A(14), a);
      const RoomView other = game(A(11), b);
      const uint32_t own_for[1] = {own.host};
      if (room_to_merge_into(own, own_for, &other, 1) == 0) {
        EXPECT_GE(b, a) << a << ", " << b;
      }
    }
}

TEST(RoomMerge, AMoveNeedsTheSamePickTwiceInARow) {
  struct Step {
    uint32_t host;
    uint16_t port;
    bool confirmed;
  };
  // One confirm state runs through all the rows, so their order matters: the empty round wipes the
  // remembered pick, and A(11) after it needs two rounds again. Host and port must both match the
  // round before.
  const Step steps[] = {
      {A(11), PORT, false},  // first heard
      {A(11), PORT, true},   // again: move
      {0, 0, false},         // nothing this round
      {A(11), PORT, false},  // starts over
      {A(12), PORT, false},  // another game
      {A(12), 17601, false}, // the same host on another port
      {A(12), 17601, true},
  };
  MergeConfirm confirm{0, 0};
  int i = 0;
  for (const Step &s : steps) EXPECT_EQ(merge_confirmed(confirm, s.host, s.port), s.confirmed) << "step " << i++;
}

TEST(RoomMerge, ACopyMovesWithItsGameOnlySoOften) {
  struct Case {
    const char *what;
    // One entry more than the budget keeps, so that a row can push the oldest move out.
    uint32_t moves[ROOM_MOVES_KEPT + 1];
    int count;
    uint32_t now;
    bool allows;
  };
  const uint32_t W = ROOM_MOVES_WINDOW_MS;
  // At 1000 + W the move made at 1000 is exactly W old and no longer counts, which leaves three
  // and allows another. Once a fifth is noted at that moment, the four latest are all inside the
  // window at 1001 + W. In the wrap row the oldest move is 0x1200 ms old, though its number is
  // larger than now; only unsigned subtraction gets that right.
  const Case cases[] = {
      {"no move yet", {}, 0, 1000, true},
      {"fewer than the budget", {1000, 2000, 3000}, 3, 4000, true},
      {"the budget spent", {1000, 2000, 3000, 4000}, 4, 5000, false},
      {"the oldest out of the window", {1000, 2000, 3000, 4000}, 4, 1000 + W, true},
      {"a fifth move replaces the oldest", {1000, 2000, 3000, 4000, 1000 + W}, 5, 1001 + W, false},
      {"across the clock's wrap", {0xFFFFF000u, 0xFFFFF100u, 0xFFFFF200u, 0xFFFFF300u}, 4, 0x200, false},
  };
  for (const Case &c : cases) {
    MoveBudget budget{{}, 0};
    for (int i = 0; i < c.count; ++i) move_budget_note(budget, c.moves[i]);
    EXPECT_EQ(move_budget_allows(budget, c.now), c.allows) << c.what;
  }
}

TEST(RoomMerge, ACopyIsDroppedWhenAllTheOthersGoAtOnceOrWithinMoments) {
  struct Step {
    uint32_t now;
    int others;
  };
  struct Case {
    const char *what;
    Step steps[5];
    int count;
    bool dropped;  // on the last step
  };
  const uint32_t W = ROOM_DROP_WINDOW_MS;
  // Going from one other to none is judged by what came before: it is a drop in a game of two even
  // after 89 seconds, but not when the players left singly with W between the last departures.
  // Having had nobody from the start is no drop either.
  const Case cases[] = {
      {"all five at once", {{1000, 5}, {2000, 0}}, 2, true},
      {"one by one within moments", {{1000, 5}, {2000, 3}, {2500, 1}, {2000 + W, 0}}, 4, true},
      {"one by one over a long while", {{1000, 3}, {2000, 2}, {2000 + W, 1}, {2000 + 2 * W, 0}}, 4, false},
      {"the last of a game of two", {{1000, 1}, {90000, 0}}, 2, true},
      {"some left, the game goes on", {{1000, 5}, {2000, 2}}, 2, false},
      {"alone from the start", {{1000, 0}, {2000, 0}}, 2, false},
      {"alone again after someone came and went long ago",
       {{1000, 2}, {2000, 1}, {3000 + W, 2}, {3500 + W, 0}}, 4, true},
  };
  for (const Case &c : cases) {
    DropWatch watch{0, 0, 0};
    bool dropped = false;
    // The watch keeps state between calls, so the earlier steps must be fed too, although only the
    // last answer is compared.
    for (int i = 0; i < c.count; ++i) dropped = drop_watch_step(watch, c.steps[i].others, c.steps[i].now);
    EXPECT_EQ(dropped, c.dropped) << c.what;
  }
}

}  // namespace
