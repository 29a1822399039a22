// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/text_layer.h"

#include <allegro.h>

#include <cstdio>
#include <cstring>

#include "assets/font_registry.h"
#include "game/game.h"
#include "platform/alfont.h"
#include "support/services.h"
#include "ui/news_feed.h"

namespace {

// Each byte's advance in the chat font, measured once per font: a frame
// wraps up to ten lines, and measuring every prefix would cost far more.
struct ChatWidths {
  ALFONT_FONT *font = nullptr;
  bool measured = false;
  int advance[256];
};
ChatWidths g_chat_widths;

ALFONT_FONT *chat_font() { return g_fonts != nullptr ? g_fonts->find_font("kelmor14") : nullptr; }

const int *chat_advances() {
  ALFONT_FONT *f = chat_font();
  if (!g_chat_widths.measured || g_chat_widths.font != f) {
    g_chat_widths.font = f;
    g_chat_widths.measured = true;
    char one[2] = {0, 0};
    for (int c = 0; c < 256; ++c) {
      one[0] = static_cast<char>(c);
      // The built-in font's eight pixels when there is no TrueType one.
      g_chat_widths.advance[c] = c == 0 ? 0 : f != nullptr ? alfont_text_length(f, one) : 8;
    }
  }
  return g_chat_widths.advance;
}

int text_width(const char *text) {
  const int *advance = chat_advances();
  int w = 0;
  for (const char *c = text; *c != '\0'; ++c) w += advance[static_cast<unsigned char>(*c)];
  return w;
}

// The chat area's dark ground, which old lines fade into.
int chat_ground() { return makecol(22, 26, 30); }

}  // namespace

int chat_fit(const char *text, int width) {
  const int *advance = chat_advances();
  // Kerning is left out of the sum: a little room is kept for it.
  width -= 4;
  int w = 0, n = 0, last_space = -1;
  for (; text[n] != '\0'; ++n) {
    w += advance[static_cast<unsigned char>(text[n])];
    if (w > width) break;
    if (text[n] == ' ') last_space = n;
  }
  if (text[n] == '\0') return n;
  if (last_space > 0) return last_space;
  return n > 0 ? n : 1;
}

void TextLayer::lay_out(const Game &game) {
  chat_count = 0;
  const int width = CHAT_TEXT_RIGHT - CHAT_TEXT_X;
  const uint32_t now = game.rules_time;
  char line[sizeof chat[0].text];
  // Newest first, each line's pieces bottom up, until the rows are full.
  int row = 0;
  for (int j = 0; j < ChatHistory::LINES && row < CHAT_HISTORY_ROWS; ++j) {
    const uint16_t sender = game.chat.senders[j];
    if (sender >= GAME_PLAYERS) continue;
    const int step = fade_step(game.news.chat_at[j], now, News::CHAT_SHOW_MS, News::CHAT_FADE_MS);
    // Older lines are older still.
    if (step >= FADE_STEPS) break;
    // A player who has left is still named by its tank's last name.
    // A line keeps the name it was sent under.
    const SlotName &slot = game.roster[sender];
    const char *name = game.news.chat_name[j][0] != '\0' ? game.news.chat_name[j]
                       : slot.used                          ? slot.name
                       : game.players[sender].name[0] != '\0' ? game.players[sender].name
                                                               : "Unknown";
    std::snprintf(line, sizeof line, "%.15s : %.100s", name, game.chat.lines[j]);
    int starts[8], lengths[8], pieces = 0;
    for (int at = 0; line[at] != '\0' && pieces < 8;) {
      const int n = chat_fit(line + at, width);
      starts[pieces] = at;
      lengths[pieces++] = n;
      at += n;
      while (line[at] == ' ') ++at;
    }
    const int colour = faded_colour(readable_shade(game.players[sender].colour), chat_ground(), step);
    for (int p = pieces - 1; p >= 0 && row < CHAT_HISTORY_ROWS; --p, ++row) {
      ChatText &t = chat[chat_count++];
      t.y = CHAT_TYPED_Y - CHAT_ROW_H * (row + 1);
      t.colour = colour;
      // The top row of a line that does not fit whole says so.
      const bool cut = p > 0 && row == CHAT_HISTORY_ROWS - 1;
      std::snprintf(t.text, sizeof t.text, "%s%.*s", cut ? "..." : "", lengths[p], line + starts[p]);
    }
  }
  ChatText &typed = chat[chat_count++];
  typed.y = CHAT_TYPED_Y;
  typed.colour = makecol(255, 255, 255);
  typed.text[0] = '\0';
  // The prompt and the cursor show while there is a line being typed, and
  // always while chat mode's line is open; a line too long for the box
  // shows its end.
  if (game.chat_open || game.chat_line[0] != '\0') {
    const char *shown = game.chat_line;
    const int room = width - text_width("Say: ..._");
    while (*shown != '\0' && text_width(shown) > room) ++shown;
    std::snprintf(typed.text, sizeof typed.text, "Say: %s%s_", shown != game.chat_line ? "..." : "", shown);
  }
  panel_count = status_panel_texts(game, panel);
  panel_x = panel_area_left();
  panel_w = PANEL_AREA_RIGHT - panel_x;
}

bool TextLayer::same_as(const TextLayer &other) const {
  // Equal counts first, so the loops compare only entries filled in both.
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
  ALFONT_FONT *f = chat_font();
  for (int i = 0; i < chat_count; ++i) {
    if (chat[i].text[0] == '\0') continue;
    // Allegro's own printf allocates on every call, and a frame must not;
    // the text layer's formats into a buffer of its own.
    if (f != nullptr)
      alfont_textprintf_aa_ex(back, f, CHAT_TEXT_X, chat[i].y, chat[i].colour, -1, "%s", chat[i].text);
    else
      textout_ex(back, font, chat[i].text, CHAT_TEXT_X, chat[i].y, chat[i].colour, -1);
  }
}

void TextLayer::draw_panel(BITMAP *back) const { draw_panel_texts(back, panel, panel_count); }

// Both areas are restored before either text is drawn: they share rows 510 to 544, where a later
// restore would wipe fresh text.
void clear_text_areas(BITMAP *backdrop, BITMAP *back, const TextLayer &text) {
  blit(backdrop, back, CHAT_AREA_X, CHAT_AREA_Y, CHAT_AREA_X, CHAT_AREA_Y, CHAT_AREA_W, CHAT_AREA_H);
  blit(backdrop, back, text.panel_x, PANEL_AREA_Y, text.panel_x, PANEL_AREA_Y, text.panel_w,
       PANEL_AREA_H);
}
