// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The status panel right of the arena and the rankings shown over it while
// the local tank is dead (GameScreen::draw_status_panel / draw_rankings). Both are
// laid out as a list of texts first, so what goes where can be checked
// without fonts, then drawn through the font registry.
#include <cstdint>

class Game;
struct BITMAP;

enum TextAlign { TEXT_LEFT, TEXT_CENTRE, TEXT_RIGHT };

struct PanelText {
  int x, y;               // the x the alignment refers to; y is the line's top
  const char *font_name;  // looked up in the font registry at each use
  int colour;
  TextAlign align;
  char text[32];
};

enum {
  // "Scores", the match's two lines, four lines per player, the notice
  // (Game::NOTICE_LINES) and the own row's arrow.
  // Teams add a badge per player and two shapes and scores at the head.
  PANEL_TEXTS_MAX = 3 + 8 * 4 + 8 + 1 + 8 + 4,
  RANKINGS_TEXTS_MAX = 3 + 8 * 2 + 1 + 8,  // heading, hitter, footer, two per row and the own arrow; badges
  NOTICE_LINE_H = 15,              // the notice's line spacing
  NOTICE_BOTTOM = 545,             // the panel's lowest pixel row, plus one
  // The match's two lines sit at the panel's foot, under the notice,
  // where no heading or player line reaches; the notice stops above them.
  MATCH_LINE_Y = 503,
  MATCH_CLOCK_Y = 520,
  // "N watching" on a line of its own just above them, below the eighth
  // player's status line; the notice stops above it while anyone watches.
  WATCHING_Y = 487,
};

// What the panel says about a tank's flags: the strongest effect, "Dead"
// for a flags word of 0, nothing for a plain live tank.
const char *status_text(uint16_t flags);
// Slots shown in the panel and the rankings: remote players and our own.
bool slot_listed(const Game &game, int slot);
// The listed slots by hits, most first, ties in slot order; -1 fills the rest.
void ranking_order(const Game &game, int order[8]);

// The panel's texts lie within rows 5 .. 544 and reach the picture's right
// edge; leftward each column's font decides.
enum {
  PANEL_AREA_Y = 5,
  PANEL_AREA_H = 540,
  PANEL_AREA_RIGHT = 800,
};

// The left edge of every pixel the panel's texts can set, whatever they
// say, with the fonts loaded now: glyphs such as J reach left of where
// their text starts. The leftmost column's x when no font is loaded.
int panel_area_left();

// The shade of a player's colour its texts are written in: the colour
// itself where it stands out from the panel's dark background by a
// contrast of at least 4.5:1, else the least lighter shade of it that does
// (blue, red and grey are lightened). Whose colour is whose stays plain.
int readable_shade(int colour);

// Appends one formatted text to out and counts it.
PanelText *add_text(PanelText *out, int *count, int x, int y, const char *font_name, int colour,
                    TextAlign align, const char *format, ...) __attribute__((format(printf, 8, 9)));

int status_panel_texts(const Game &game, PanelText *out);
void draw_panel_texts(BITMAP *back, const PanelText *texts, int count);
int rankings_texts(const Game &game, PanelText *out);
