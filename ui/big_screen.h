// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The big screen of a watcher (app/watch_session.h): the arena over the
// whole picture, each tank's name over it, a large scoreboard and match
// clock, and a line for each hit. It reads the game record and changes
// none of it; which view shows (the whole arena, or one player followed)
// is the watch session's to keep and is handed in.
#include <cstdint>

#include "ui/status_panel.h"

struct BITMAP;
class Game;
class GameScreen;

// Follow nobody: the whole arena.
constexpr int BIG_WHOLE_ARENA = -1;

// Where a tank of the arena lands on the big picture, for a view.
struct BigFrame {
  // The part of the arena shown (arena pixels of the 800x600 picture).
  int src_x, src_y, src_w, src_h;
  // Where it goes on the big picture.
  int dst_x, dst_y, dst_w, dst_h;
  int to_x(double x) const { return dst_x + static_cast<int>((x - src_x) * dst_w / src_w); }
  int to_y(double y) const { return dst_y + static_cast<int>((y - src_y) * dst_h / src_h); }
};
// The whole arena, or (follow a slot in play) a quarter of it around that
// tank, kept inside the arena, shown larger.
BigFrame big_frame(const Game &game, int follow);

// Up to this many lines of hits, newest last.
enum { BIG_HIT_LINES = 4 };
// The newest hit lines of the game's news ("3 Ann hit 5 Bob"), newest
// last, into lines; the count.
int big_hit_lines(const Game &game, const char *lines[BIG_HIT_LINES]);

// While a match waits for its players, or counts down to its start: the
// board over the arena as the players' screens show it (ui/ready_board.h),
// larger, with each player's word; none otherwise. The count.
enum { BIG_READY_TEXTS_MAX = 3 + 8 };
int big_ready_texts(const Game &game, PanelText *out);

class BigScreen {
 public:
  BigScreen();
  ~BigScreen();
  BigScreen(const BigScreen &) = delete;
  BigScreen &operator=(const BigScreen &) = delete;
  // The whole big picture into back (800x600), follow as big_frame takes it.
  void draw(const Game &game, BITMAP *back, int follow);

 private:
  GameScreen *field_;  // draws the arena as players see it, into arena_
  BITMAP *arena_;
  BITMAP *backdrop_;
};
