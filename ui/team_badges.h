// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The teams' shapes, which tell the teams apart without their colours: a
// triangle and a square, white inside a black outline so that they stand
// out on every tank colour, the grass and the dark panel alike, drawn in
// whole pixels that the screen's enlargement keeps. A badge goes into the
// panel's and the tables' lists of texts as a text of its own font name,
// so that it is laid out, compared and redrawn with them.
#include "ui/status_panel.h"

class Game;
struct BITMAP;

constexpr const char *TEAM_BADGE_FONT = "team badge";
enum { TEAM_BADGE_PANEL = 14, TEAM_BADGE_TANK = 11 };

// A badge of a team's shape, size pixels across, top left at x, y.
PanelText *add_team_badge(PanelText *out, int *count, int x, int y, int team, int size);
bool is_team_badge(const PanelText &t);
void draw_team_badge(BITMAP *back, int x, int y, int team, int size);
void draw_badge_text(BITMAP *back, const PanelText &t);

// The panel's head in a team game: each team's shape and score; while
// teams are asked for but held off, a smaller heading and the line that
// says why. False when there is nothing of teams to show.
bool add_team_head(const Game &game, PanelText *out, int *count);
