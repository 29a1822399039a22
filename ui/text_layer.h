// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The texts beside the arena: the chat history with the line being typed
// under it, and the status panel right of it. They change a few times a
// second at most while tanks move every frame, and anti-aliased text is
// the dearest thing a frame draws; so a frame compares what they would say
// with what the back buffer already shows and, while that is the same and
// nothing has drawn over them, leaves their pixels alone: no restore, no
// drawing, no copy to the screen.
#include "ui/status_panel.h"

class Game;
struct BITMAP;

// Every pixel the chat texts may set (14-pixel lines from y 510 down to the
// typed line at 585). The status panel's area (see panel_area_left) overlaps
// it on the right, which is why the two are always drawn together.
enum {
  CHAT_AREA_X = 5,
  CHAT_AREA_Y = 510,
  CHAT_AREA_W = 795,
  CHAT_AREA_H = 90,
  CHAT_TEXT_X = 8,
  CHAT_TEXT_RIGHT = 600,  // lines wrap before this column: the box's edge
  CHAT_ROW_H = 15,
  CHAT_TYPED_Y = 585,
  CHAT_HISTORY_ROWS = 5,  // rows above the typed line
  CHAT_TEXTS_MAX = CHAT_HISTORY_ROWS + 1,
};

struct ChatText {
  int y;
  int colour;
  char text[16 + 3 + 101 + 8];  // "name : line", or a piece of it
};

// Where a text of at most `width` pixels ends: the number of its first
// bytes that fit, cut after a space where there is one (that space left
// out of the next piece by the caller), else inside the word. At least one
// byte when text is not empty.
int chat_fit(const char *text, int width);

class TextLayer {
 public:
  ChatText chat[CHAT_TEXTS_MAX];
  int chat_count = 0;
  PanelText panel[PANEL_TEXTS_MAX];
  int panel_count = 0;
  int panel_x = 0;  // the panel's area, from x to PANEL_AREA_RIGHT
  int panel_w = 0;
  // False until the texts have been drawn once from it.
  bool drawn = false;

  // Lays out what the game's chat and panel say now.
  void lay_out(const Game &game);
  bool same_as(const TextLayer &other) const;
  // Draw the texts over what the back buffer holds.
  void draw_chat(BITMAP *back) const;
  void draw_panel(BITMAP *back) const;
};

// Puts the backdrop back over the chat area and the panel's area of text.
void clear_text_areas(BITMAP *backdrop, BITMAP *back, const TextLayer &text);
