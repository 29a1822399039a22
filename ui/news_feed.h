// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The event feed's place and look, and the fading of texts that age.
#include <cstdint>

class Game;

enum {
  NEWS_X = 10,
  NEWS_Y = 8,
  NEWS_BOARD_Y = 308,  // on the respawn board: between the rows and the hitter
  NEWS_LINE_H = 16,
  NEWS_TEXT_MAX = 64,
};

struct NewsText {
  int y;
  int step;  // of its fade
  int colour;
  char text[NEWS_TEXT_MAX];
};

// The shade of colour at a fade step (game/news.h): on its way to the
// background given, which the last step before gone nearly reaches.
int faded_colour(int colour, int background, int step);

// The feed's lines as they show now, oldest on top from y, fading into
// the ground given (-1: the grass); how many.
int news_feed_texts(const Game &game, NewsText *out, int y = NEWS_Y, int ground = -1);
