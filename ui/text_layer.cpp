// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/text_layer.h"

#include <allegro.h>

#include <cstdio>
#include <cstring>

#include "game/game.h"

void TextLayer::lay_out(const Game &game) {
  chat_count = 0;
  char line_name[16];
  char line_text[101];
  for (int j = 0; j < 7; ++j) {
    const uint16_t sender = game.chat.senders[j];
    std::snprintf(line_text, sizeof line_text, "%s", game.chat.lines[j]);
    if (sender >= GAME_PLAYERS) continue;
    const SlotName &slot = game.roster[sender];
    std::snprintf(line_name, sizeof line_name, "%s", slot.used ? slot.name : "Unknown");
    ChatText &t = chat[chat_count++];
    t.y = 573 - 10 * j;
    t.colour = readable_shade(game.players[sender].colour);
    std::snprintf(t.text, sizeof t.text, "%s : %s", line_name, line_text);
  }
  ChatText &typed = chat[chat_count++];
  typed.y = 587;
  typed.colour = makecol(255, 255, 255);
  // An open chat line (chat mode) shows that keys now type.
  if (game.chat_open)
    std::snprintf(typed.text, sizeof typed.text, "Say: %s_", game.chat_line);
  else
    std::snprintf(typed.text, sizeof typed.text, "%s", game.chat_line);
  panel_count = status_panel_texts(game, panel);
  panel_x = panel_area_left();
  panel_w = PANEL_AREA_RIGHT - panel_x;
}

bool TextLayer::same_as(const TextLayer &other) const {
  if (chat_count != other.chat_count || panel_count != other.panel_count) return false;
  for (int i = 0; i < chat_count; ++i) {
    const ChatText &a = chat[i], &b = other.chat[i];
    if (a.y != b.y || a.colour != b.colour || std::strcmp(a.text, b.text) != 0) return false;
  }
  for (int i = 0; i < panel_count; ++i) {
    const PanelText &a = panel[i], &b = other.panel[i];
    if (a.x != b.x || a.y != b.y || a.colour != b.colour || a.align != b.align ||
        std::strcmp(a.font_name, b.font_name) != 0 || std::strcmp(a.text, b.text) != 0) {
      return false;
    }
  }
  return true;
}

void TextLayer::draw_chat(BITMAP *back) const {
  // Allegro's own printf allocates on every call, and a frame must not.
  for (int i = 0; i < chat_count; ++i) textout_ex(back, font, chat[i].text, 5, chat[i].y, chat[i].colour, -1);
}

void TextLayer::draw_panel(BITMAP *back) const { draw_panel_texts(back, panel, panel_count); }

void clear_text_areas(BITMAP *backdrop, BITMAP *back, const TextLayer &text) {
  blit(backdrop, back, CHAT_AREA_X, CHAT_AREA_Y, CHAT_AREA_X, CHAT_AREA_Y, CHAT_AREA_W, CHAT_AREA_H);
  blit(backdrop, back, text.panel_x, PANEL_AREA_Y, text.panel_x, PANEL_AREA_Y, text.panel_w,
       PANEL_AREA_H);
}
