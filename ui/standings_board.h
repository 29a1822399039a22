// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The evening's standings over the arena while Tab is held
// (GameScreen::draw_standings): as many of the best as the arena holds,
// each name with its matches, wins, hits and accuracy, and the own name
// marked. Laid out as texts first, so that what it says can be checked
// without fonts.
#include "ui/status_panel.h"

class Game;

enum {
  STANDINGS_ROWS = 13,  // rows under the heading that fit above the footer
  STANDINGS_TEXTS_MAX = 2 + 6 + STANDINGS_ROWS * 6 + 1,
};

int standings_texts(const Game &game, PanelText *out);
