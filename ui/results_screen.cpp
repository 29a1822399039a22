// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/results_screen.h"

#include <allegro.h>

#include <cstdio>

#include "game/game.h"
#include "ui/dirty_rects.h"
#include "ui/game_screen.h"

// Lays out a match's final table as a list of texts, then paints it over a black box in the back
// buffer. draw_results lends results_texts a fixed array and hands the returned count to
// draw_panel_texts. Times are rounded up, so 1 ms reads 0:01 and 59001 ms reads 1:00.
void format_match_time(uint32_t ms, char *out, int size) {
  const uint32_t seconds = (ms + 999) / 1000;
  std::snprintf(out, static_cast<size_t>(size), "%u:%02u", seconds / 60, seconds % 60);
}

int results_texts(const Game &game, PanelText *out) {
  int count = 0;
  const int white = makecol(255, 255, 255);
  const Match &m = game.match;
  char length[16];
  format_match_time(m.length_ms, length, sizeof length);
  add_text(out, &count, 300, 5, "kelmor32", white, TEXT_CENTRE, "MATCH %u RESULTS", unsigned(m.number));
  add_text(out, &count, 300, 45, "kelmor14", white, TEXT_CENTRE, "length %s", length);
  int places[MATCH_PLAYERS];
  match_places(m.table, places);
  // By place, then slot.
  int row = 0;
  for (int place = 1; place <= MATCH_PLAYERS; ++place) {
    // Scanning every slot for each place keeps ties in slot order, and a place nobody holds adds
    // no row.
    for (int s = 0; s < MATCH_PLAYERS; ++s) {
      if (places[s] != place) continue;
      const MatchLine &line = m.table[s];
      const bool won = match_winner(m.table, s);
      const int colour = won ? line.colour : makecol(200, 200, 200);
      // Counts rows, not places: two players sharing place 1 get y 80 and 120.
      const int y = 80 + 40 * row++;
      // Multiplied before dividing, so 1 hit in 3 shots gives 33; no shots gives 0 instead of
      // dividing by zero.
      const unsigned accuracy = line.shots ? unsigned(line.hits) * 100u / line.shots : 0u;
      add_text(out, &count, 40, y, "kelmor26", colour, TEXT_LEFT, "%d. %s", place, line.name);
      add_text(out, &count, 360, y, "kelmor14", colour, TEXT_RIGHT, "hits %u", unsigned(line.hits));
      add_text(out, &count, 460, y, "kelmor14", colour, TEXT_RIGHT, "shots %u", unsigned(line.shots));
      add_text(out, &count, 580, y, "kelmor14", colour, TEXT_RIGHT, "%u%%", accuracy);
      if (won) add_text(out, &count, 580, y + 18, "kelmor14", colour, TEXT_RIGHT, "WINNER");
    }
  }
  char left[16];
  format_match_time(m.time_left_ms, left, sizeof left);
  add_text(out, &count, 300, 460, "kelmor26", white, TEXT_CENTRE, "next match in %s", left);
  return count;
}

void GameScreen::draw_results(const Game &game, BITMAP *back) {
  dirty->add_area(5, 5, 600, 500);
  // rectfill includes both corners, so 5 to 604 matches the dirty area's width of 600.
  rectfill(back, 5, 5, 604, 504, makecol(0, 0, 0));
  PanelText texts[RESULTS_TEXTS_MAX];
  draw_panel_texts(back, texts, results_texts(game, texts));
}
