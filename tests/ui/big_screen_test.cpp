// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/big_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "game/game.h"
#include "tests/test_support.h"

namespace {

TEST(BigScreen, TheWholeArenaOrAQuarterAroundTheOneFollowed) {
  ensure_headless_allegro(32);
  Game game;
  game.local_slot = GAME_PLAYERS + 1;
  game.remote[2] = true;
  game.players[2].x = 20;  // by the top left corner
  game.players[2].y = 30;
  game.remote[5] = true;
  game.players[5].x = 300;
  game.players[5].y = 250;
  struct Case {
    const char *what;
    int follow;
    int src_x, src_y, src_w, src_h;
  };
  const Case cases[] = {
      {"nobody followed", BIG_WHOLE_ARENA, 5, 5, 600, 500},
      {"a slot not in play", 3, 5, 5, 600, 500},
      {"around the tank", 5, 150, 125, 300, 250},
      {"kept inside the arena", 2, 5, 5, 300, 250},
  };
  for (const Case &c : cases) {
    const BigFrame f = big_frame(game, c.follow);
    EXPECT_EQ(f.src_x, c.src_x) << c.what;
    EXPECT_EQ(f.src_y, c.src_y) << c.what;
    EXPECT_EQ(f.src_w, c.src_w) << c.what;
    EXPECT_EQ(f.src_h, c.src_h) << c.what;
    // The picture's height is filled, the arena's shape kept.
    EXPECT_EQ(f.dst_h, 600) << c.what;
    EXPECT_EQ(f.dst_w * f.src_h, f.dst_h * f.src_w) << c.what;
  }
  // The followed tank is at the middle of what is shown.
  const BigFrame f = big_frame(game, 5);
  EXPECT_EQ(f.to_x(300), f.dst_w / 2);
  EXPECT_EQ(f.to_y(250), f.dst_h / 2);
}

TEST(BigScreen, ALineForEachHitNewestLast) {
  ensure_headless_allegro(32);
  Game game;
  game.news.add(1000, "%s", "3 Ann hit 5 Bob");
  game.news.add(1100, "%s", "5 Bob took Rocket");
  game.news.add(1200, "%s", "5 Bob hit 3 Ann with a rocket");
  const char *lines[BIG_HIT_LINES];
  ASSERT_EQ(big_hit_lines(game, lines), 2);
  EXPECT_STREQ(lines[0], "3 Ann hit 5 Bob");
  EXPECT_STREQ(lines[1], "5 Bob hit 3 Ann with a rocket");
  for (int i = 0; i < 6; ++i) game.news.add(2000 + i, "1 Cy hit %d Dee", i + 2);
  ASSERT_EQ(big_hit_lines(game, lines), BIG_HIT_LINES);
  EXPECT_STREQ(lines[BIG_HIT_LINES - 1], "1 Cy hit 7 Dee");
}

// The ready board as the big screen shows it: nothing while no match is
// held or while the results show, the wait with each player's word, the
// countdown with the match held and its whole seconds.
TEST(BigScreen, TheReadyBoardWhileAMatchIsHeld) {
  ensure_headless_allegro(32);
  struct Case {
    const char *what;
    ReadyPhase phase;
    MatchPhase match;
    uint32_t left_ms;
    const char *texts[4];  // null ends them
  };
  const Case cases[] = {
      {"nothing held", ReadyPhase::Off, MatchPhase::Playing, 0, {nullptr}},
      {"the results show", ReadyPhase::Waiting, MatchPhase::Results, 0, {nullptr}},
      {"waiting", ReadyPhase::Waiting, MatchPhase::Playing, 0,
       {"Waiting for players", "1 of 2 ready", "1 Ann: not ready", "6 Bob: ready"}},
      {"counting down", ReadyPhase::Counting, MatchPhase::Playing, 4200, {"Match 2 begins in", "5", nullptr}},
      {"the last second", ReadyPhase::Counting, MatchPhase::Playing, 300, {"Match 2 begins in", "1", nullptr}},
  };
  for (const Case &c : cases) {
    Game game;
    game.watcher = true;
    game.local_slot = GAME_PLAYERS + 1;
    game.remote[0] = game.remote[5] = true;
    game.roster[0].used = game.roster[5].used = true;
    std::snprintf(game.roster[0].name, sizeof game.roster[0].name, "%s", "Ann");
    std::snprintf(game.roster[5].name, sizeof game.roster[5].name, "%s", "Bob");
    game.match.phase = c.match;
    game.ready.phase = c.phase;
    game.ready.number = 2;
    game.ready.players = 0x21;
    game.ready.ready = 0x20;
    game.ready.left_ms = c.left_ms;
    PanelText texts[BIG_READY_TEXTS_MAX];
    const int n = big_ready_texts(game, texts);
    int expected = 0;
    while (expected < 4 && c.texts[expected] != nullptr) ++expected;
    ASSERT_EQ(n, expected) << c.what;
    for (int i = 0; i < n; ++i) {
      EXPECT_STREQ(texts[i].text, c.texts[i]) << c.what;
      // Over the enlarged arena, centred on it.
      EXPECT_EQ(texts[i].align, TEXT_CENTRE) << c.what;
      EXPECT_EQ(texts[i].x, 360) << c.what;
    }
  }
}

}  // namespace
