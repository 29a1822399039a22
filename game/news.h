// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What just happened, in words: the event feed over the arena, who hit the
// own tank last and when it spawned, and when each chat line came in. The
// frame code writes it (game/news_watch.h) from what the game record shows;
// the screen and a headless copy's log only read it. Fixed-size: adding a
// line allocates nothing.
#include <cstdint>

struct NewsLine {
  uint32_t at;  // game time it was added
  char text[64];
};

struct News {
  enum {
    LINES = 8,          // kept; the newest ones show
    SHOWN = 5,          // lines the feed shows at most
    SHOW_MS = 6000,     // a line's time on screen, the fade included
    FADE_MS = 2000,     // the last part of it, in which it fades
    CHAT_LINES = 10,    // ChatHistory::LINES
    CHAT_SHOW_MS = 20000,  // a chat line's, which is read at leisure
    CHAT_FADE_MS = 6000,
  };
  // A ring: line i of all ever added sits at lines[i % LINES]. A fresh
  // feed (restart) numbers on from the one before, so that a reader that
  // keeps its place by number (a log) never takes a fresh line for one
  // it has read, nor reads one twice.
  NewsLine lines[LINES];
  uint32_t written = 0;  // lines added so far, the earlier feeds' too
  uint32_t first = 0;    // this feed's first line; the ones before are not shown
  // The own tank's last death: who hit it (a slot, -1 unknown), and
  // whether with a rocket; when it spawned last (for the marker's pulse).
  int8_t hitter = -1;
  bool by_rocket = false;
  uint32_t spawned_at = 0;
  // When each chat history line (newest first, as ChatHistory) came in,
  // and its sender's name then: a later rename leaves it as it was sent.
  uint32_t chat_at[CHAT_LINES] = {};
  char chat_name[CHAT_LINES][16] = {};

  void add(uint32_t now, const char *format, ...) __attribute__((format(printf, 3, 4)));
  // The i-th newest line of this feed (0 the newest), or null when there
  // are fewer.
  const NewsLine *newest(uint32_t i) const;
  // Line n of all ever added, this feed's or an earlier one's, or null
  // when it is not written yet or the ring has gone past it.
  const NewsLine *line(uint32_t n) const;
  // A fresh feed, as a game moved into starts with: nothing shown, no
  // hitter, no chat times; the earlier feed's last lines stay readable
  // by number until the ring goes past them.
  void restart();
};

// How far a line added at `at` has faded by now: 0 full, 1 to FADE_STEPS-1
// dimmer and dimmer, FADE_STEPS gone. Whole steps, so that a fading line
// is drawn again a few times rather than every frame.
enum { FADE_STEPS = 4 };
int fade_step(uint32_t at, uint32_t now, uint32_t show_ms, uint32_t fade_ms);
