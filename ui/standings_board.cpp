// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/standings_board.h"

#include <allegro.h>

#include <cstring>

#include "game/game.h"
#include "ui/dirty_rects.h"
#include "ui/game_screen.h"
#include "ui/results_screen.h"

// Lays out the title, the column heads and one row per name in the order game.standings holds
// them, with no sorting here; draw_standings then paints the result. add_text checks no bounds, so
// out must hold STANDINGS_TEXTS_MAX entries.
int standings_texts(const Game &game, PanelText *out) {
  int count = 0;
  const int white = makecol(255, 255, 255);
  const int grey = makecol(190, 190, 190);
  add_text(out, &count, 300, 5, "kelmor32", white, TEXT_CENTRE, "%s", "STANDINGS");
  const Standings &s = game.standings;
  if (s.count == 0) {
    add_text(out, &count, 300, 200, "kelmor20", white, TEXT_CENTRE, "%s", "No match played yet");
    return count;
  }
  const int head_y = 50;
  add_text(out, &count, 60, head_y, "kelmor14", grey, TEXT_LEFT, "%s", "name");
  add_text(out, &count, 340, head_y, "kelmor14", grey, TEXT_RIGHT, "%s", "matches");
  add_text(out, &count, 410, head_y, "kelmor14", grey, TEXT_RIGHT, "%s", "wins");
  add_text(out, &count, 480, head_y, "kelmor14", grey, TEXT_RIGHT, "%s", "hits");
  add_text(out, &count, 570, head_y, "kelmor14", grey, TEXT_RIGHT, "%s", "accuracy");
  // With 13 rows the last one sits at 75 + 30 * 12 = 435, clear of the footer at 475.
  const int rows = s.count < STANDINGS_ROWS ? s.count : STANDINGS_ROWS;
  for (int r = 0; r < rows; ++r) {
    const StandingsLine &l = s.lines[r];
    const int y = 75 + 30 * r;
    // The own name stands out; the rest are plain, since a name is not
    // tied to a slot's colour across an evening.
    const bool own = std::strcmp(l.name, game.local.name) == 0;
    const int colour = own ? makecol(255, 255, 96) : white;
    // Right-aligned, so the dots of 9. and 10. line up before the names. Equal scores still get
    // different numbers.
    add_text(out, &count, 50, y, "kelmor20", colour, TEXT_RIGHT, "%d.", r + 1);
    add_text(out, &count, 60, y, "kelmor20", colour, TEXT_LEFT, "%s", l.name);
    add_text(out, &count, 340, y, "kelmor20", colour, TEXT_RIGHT, "%u", unsigned(l.matches));
    add_text(out, &count, 410, y, "kelmor20", colour, TEXT_RIGHT, "%u", unsigned(l.wins));
    add_text(out, &count, 480, y, "kelmor20", colour, TEXT_RIGHT, "%u", unsigned(l.hits));
    // A line without shots shows 0, as accuracy_percent avoids the division.
    add_text(out, &count, 570, y, "kelmor20", colour, TEXT_RIGHT, "%u %%", accuracy_percent(l.hits, l.shots));
  }
  // With 15 names, 13 are listed and the footer says 2 more.
  if (s.count > rows)
    add_text(out, &count, 300, 475, "kelmor14", grey, TEXT_CENTRE, "and %d more (--standings)",
             s.count - rows);
  return count;
}

void GameScreen::draw_standings(const Game &game, BITMAP *back) {
  // add_area takes a width and height while rectfill takes inclusive corners: 5 + 600 - 1 = 604,
  // so both cover the same pixels and must change together.
  dirty->add_area(5, 5, 600, 500);
  rectfill(back, 5, 5, 604, 504, makecol(0, 0, 0));
  PanelText texts[STANDINGS_TEXTS_MAX];
  draw_panel_texts(back, texts, standings_texts(game, texts));
}
