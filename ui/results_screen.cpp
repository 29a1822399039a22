// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/results_screen.h"

#include <allegro.h>

#include <cstdio>

#include "game/game.h"
#include "ui/dirty_rects.h"
#include "ui/game_screen.h"
#include "ui/team_badges.h"
#include "ui/text_fit.h"

namespace {

// The columns of a row: the place, the player up to the counts, then the
// counts right-aligned.
constexpr int kPlaceX = 40;
constexpr int kPlayerX = 110;
constexpr int kPlayerRight = 290;
constexpr int kHitsRight = 360;
constexpr int kShotsRight = 460;
constexpr int kPercentRight = 580;

void format_seconds(uint32_t seconds, char *out, int size) {
  std::snprintf(out, static_cast<size_t>(size), "%u:%02u", seconds / 60, seconds % 60);
}

}  // namespace

void format_match_time(uint32_t ms, char *out, int size) { format_seconds((ms + 999) / 1000, out, size); }

void format_match_length(uint32_t ms, char *out, int size) { format_seconds((ms + 500) / 1000, out, size); }

void place_text(int place, char *out, size_t size) {
  const char *suffix = "th";
  if (place % 100 < 11 || place % 100 > 13) {
    if (place % 10 == 1) suffix = "st";
    if (place % 10 == 2) suffix = "nd";
    if (place % 10 == 3) suffix = "rd";
  }
  std::snprintf(out, size, "%d%s", place, suffix);
}

unsigned accuracy_percent(unsigned hits, unsigned shots) {
  if (shots == 0) return 0;
  return (hits * 200u + shots) / (shots * 2u);
}

int results_texts(const Game &game, PanelText *out) {
  int count = 0;
  const int white = makecol(255, 255, 255);
  const Match &m = game.match;
  char length[16];
  format_match_length(m.length_ms, length, sizeof length);
  add_text(out, &count, 300, 5, "kelmor32", white, TEXT_CENTRE, "MATCH %u RESULTS", unsigned(m.number));
  add_text(out, &count, 300, 45, "kelmor14", white, TEXT_CENTRE, "length %s", length);
  int places[MATCH_PLAYERS];
  match_places(m.table, places);
  // By place, then slot.
  int row = 0;
  for (int place = 1; place <= MATCH_PLAYERS; ++place) {
    for (int s = 0; s < MATCH_PLAYERS; ++s) {
      if (places[s] != place) continue;
      const MatchLine &line = m.table[s];
      const bool won = match_winner(m, s);
      // Every player in their own colour, as their tank, lightened where
      // it would not read on the black (the slot-1 blue).
      const int colour = readable_shade(line.colour);
      const int y = 80 + 40 * row++;
      char ordinal[8];
      place_text(place, ordinal, sizeof ordinal);
      add_text(out, &count, kPlaceX, y, "kelmor26", colour, TEXT_LEFT, "%s", ordinal);
      if (m.teams_on && line.team != TEAM_NONE)
        add_team_badge(out, &count, kPlayerX - 4 - TEAM_BADGE_PANEL, y + 6, line.team, TEAM_BADGE_PANEL);
      // The slot's number, as on the tank and in the panel, tells the
      // player from the place; a long name takes a smaller size, or is cut.
      char player[24];
      if (g_slot_marks)
        std::snprintf(player, sizeof player, "%d %s", s + 1, line.name);
      else
        std::snprintf(player, sizeof player, "%s", line.name);
      const int width = kPlayerRight - kPlayerX;
      PanelText *t = add_text(out, &count, kPlayerX, y, "kelmor26", colour, TEXT_LEFT, "%s", "");
      cut_to_width(player, "kelmor26", width, t->text, sizeof t->text);
      t->font_name = font_that_fits(t->text, "kelmor26", width);
      t->y += line_offset("kelmor26", t->font_name);
      add_text(out, &count, kHitsRight, y, "kelmor14", colour, TEXT_RIGHT, "hits %u", unsigned(line.hits));
      add_text(out, &count, kShotsRight, y, "kelmor14", colour, TEXT_RIGHT, "shots %u", unsigned(line.shots));
      add_text(out, &count, kPercentRight, y, "kelmor14", colour, TEXT_RIGHT, "%u%%",
               accuracy_percent(line.hits, line.shots));
      if (won) add_text(out, &count, kPercentRight, y + 18, "kelmor14", colour, TEXT_RIGHT, "WINNER");
    }
  }
  if (m.teams_on) {
    // The teams' scores, each after its shape, and which team won.
    add_team_badge(out, &count, 200, 412, TEAM_TRIANGLE, TEAM_BADGE_PANEL + 4);
    add_text(out, &count, 226, 405, "kelmor32", white, TEXT_LEFT, "%u", unsigned(m.team_score[0]));
    add_team_badge(out, &count, 330, 412, TEAM_SQUARE, TEAM_BADGE_PANEL + 4);
    add_text(out, &count, 356, 405, "kelmor32", white, TEXT_LEFT, "%u", unsigned(m.team_score[1]));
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
