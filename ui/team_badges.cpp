// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/team_badges.h"

#include <allegro.h>

#include <cstdio>
#include <cstring>

#include "game/game.h"

PanelText *add_team_badge(PanelText *out, int *count, int x, int y, int team, int size) {
  return add_text(out, count, x, y, TEAM_BADGE_FONT, 0, TEXT_LEFT, "%d %d", team, size);
}

bool is_team_badge(const PanelText &t) { return std::strcmp(t.font_name, TEAM_BADGE_FONT) == 0; }

void draw_team_badge(BITMAP *back, int x, int y, int team, int size) {
  if (team != TEAM_TRIANGLE && team != TEAM_SQUARE) return;
  const int black = makecol(0, 0, 0), white = makecol(255, 255, 255);
  const int last = size - 1;
  if (team == TEAM_SQUARE) {
    rectfill(back, x, y, x + last, y + last, black);
    rectfill(back, x + 2, y + 2, x + last - 2, y + last - 2, white);
    return;
  }
  // Point up, base along the bottom row; the white one set in by two
  // pixels at the base and three at the sloping sides' top.
  const int mid = x + last / 2;
  triangle(back, mid, y, x, y + last, x + last, y + last, black);
  if (size >= 7) triangle(back, mid, y + 4, x + 3, y + last - 2, x + last - 3, y + last - 2, white);
}

void draw_badge_text(BITMAP *back, const PanelText &t) {
  int team = -1, size = 0;
  if (std::sscanf(t.text, "%d %d", &team, &size) != 2) return;
  draw_team_badge(back, t.x, t.y, team, size);
}

bool add_team_head(const Game &game, PanelText *out, int *count) {
  const Teams &t = game.teams;
  const int white = makecol(255, 255, 255);
  if (t.mode == TeamMode::HeldOff) {
    add_text(out, count, 660, PANEL_AREA_Y, "kelmor20", white, TEXT_LEFT, "Scores");
    // A copy of the original protocol (or one that knows no teams) plays.
    add_text(out, count, 612, PANEL_AREA_Y + 20, "kelmor14", white, TEXT_LEFT, "No teams: an older copy");
    return true;
  }
  if (!t.on()) return false;
  // Each team's shape, then its score, in the heading's size.
  add_team_badge(out, count, 622, PANEL_AREA_Y + 9, TEAM_TRIANGLE, TEAM_BADGE_PANEL + 2);
  add_text(out, count, 644, PANEL_AREA_Y, "kelmor32", white, TEXT_LEFT, "%u", unsigned(t.score[0]));
  add_team_badge(out, count, 712, PANEL_AREA_Y + 9, TEAM_SQUARE, TEAM_BADGE_PANEL + 2);
  add_text(out, count, 734, PANEL_AREA_Y, "kelmor32", white, TEXT_LEFT, "%u", unsigned(t.score[1]));
  return true;
}
