// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/big_screen.h"

#include <allegro.h>

#include <cstdio>
#include <cstring>

#include "assets/font_registry.h"
#include "game/game.h"
#include "platform/alfont.h"
#include "support/services.h"
#include "ui/dirty_rects.h"
#include "ui/game_screen.h"
#include "ui/ready_board.h"
#include "ui/results_screen.h"
#include "ui/viewport.h"

namespace {

// The arena's grass on the game's picture.
constexpr int ARENA_X = 5, ARENA_Y = 5, ARENA_W = 600, ARENA_H = 500;
// Scaled to the picture's height it leaves a band on the right for the board.
constexpr int BIG_ARENA_W = ARENA_W * PICTURE_H / ARENA_H;

// The ready board's lines over the enlarged arena, seen from across the
// room: the players' layout (ui/ready_board.cpp) grown by the arena's own
// enlargement, the faces a size up where there is one. The countdown's
// number stands below where the waiting board's count ends, so that a
// glance (or a test) tells the two apart.
constexpr int READY_MIDDLE = BIG_ARENA_W / 2;
constexpr int READY_TITLE_Y = 170;
constexpr int READY_COUNT_Y = 214;
constexpr int READY_PLAYERS_Y = 256;
constexpr int READY_PLAYER_STEP = 26;
constexpr int READY_DIGIT_Y = 256;

// Text with a dark edge, readable over grass and tanks alike.
void outlined(BITMAP *b, ALFONT_FONT *f, int x, int y, int colour, bool centred, const char *text) {
  if (f == nullptr) return;
  const int black = makecol(0, 0, 0);
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) {
      if (dx == 0 && dy == 0) continue;
      if (centred)
        alfont_textprintf_centre_aa_ex(b, f, x + dx, y + dy, black, -1, "%s", text);
      else
        alfont_textprintf_aa_ex(b, f, x + dx, y + dy, black, -1, "%s", text);
    }
  if (centred)
    alfont_textprintf_centre_aa_ex(b, f, x, y, colour, -1, "%s", text);
  else
    alfont_textprintf_aa_ex(b, f, x, y, colour, -1, "%s", text);
}

}  // namespace

BigFrame big_frame(const Game &game, int follow) {
  BigFrame f{ARENA_X, ARENA_Y, ARENA_W, ARENA_H, 0, 0, BIG_ARENA_W, PICTURE_H};
  if (follow < 0 || follow >= GAME_PLAYERS || !game.slot_in_play(follow)) return f;
  const Tank &t = game.players[follow];
  f.src_w = ARENA_W / 2;
  f.src_h = ARENA_H / 2;
  int x = static_cast<int>(t.x) - f.src_w / 2, y = static_cast<int>(t.y) - f.src_h / 2;
  if (x < ARENA_X) x = ARENA_X;
  if (y < ARENA_Y) y = ARENA_Y;
  if (x > ARENA_X + ARENA_W - f.src_w) x = ARENA_X + ARENA_W - f.src_w;
  if (y > ARENA_Y + ARENA_H - f.src_h) y = ARENA_Y + ARENA_H - f.src_h;
  f.src_x = x;
  f.src_y = y;
  return f;
}

int big_hit_lines(const Game &game, const char *lines[BIG_HIT_LINES]) {
  const char *found[BIG_HIT_LINES];
  int count = 0;
  for (uint32_t i = 0; count < BIG_HIT_LINES; ++i) {
    const NewsLine *line = game.news.newest(i);
    if (line == nullptr) break;
    if (std::strstr(line->text, " hit ") != nullptr) found[count++] = line->text;
  }
  for (int i = 0; i < count; ++i) lines[i] = found[count - 1 - i];
  return count;
}

int big_ready_texts(const Game &game, PanelText *out) {
  int count = 0;
  if (!ready_board_shown(game)) return 0;
  const int white = makecol(255, 255, 255);
  const ReadyStart &r = game.ready;
  if (r.phase == ReadyPhase::Counting) {
    add_text(out, &count, READY_MIDDLE, READY_TITLE_Y, "kelmor32", white, TEXT_CENTRE, "Match %u begins in",
             unsigned(r.number));
    add_text(out, &count, READY_MIDDLE, READY_DIGIT_Y, "vorpex72", white, TEXT_CENTRE, "%d", r.seconds_left());
    return count;
  }
  add_text(out, &count, READY_MIDDLE, READY_TITLE_Y, "kelmor32", white, TEXT_CENTRE, "%s", "Waiting for players");
  add_text(out, &count, READY_MIDDLE, READY_COUNT_Y, "kelmor26", white, TEXT_CENTRE, "%d of %d ready",
           r.ready_count(), r.player_count());
  // Who is waited for, as the players' panel tells it in each one's colour.
  int y = READY_PLAYERS_Y;
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    if (!game.slot_in_play(s)) continue;
    const int colour = readable_shade(game.players[s].colour);
    add_text(out, &count, READY_MIDDLE, y, "kelmor20", colour, TEXT_CENTRE, "%d %s: %s", s + 1, game.roster[s].name,
             ready_mark(game, s) ? "ready" : "not ready");
    y += READY_PLAYER_STEP;
  }
  return count;
}

BigScreen::BigScreen()
    : field_(new GameScreen()),
      arena_(create_bitmap(PICTURE_W, PICTURE_H)),
      backdrop_(GameScreen::create_backdrop(PICTURE_W, PICTURE_H)) {}

BigScreen::~BigScreen() {
  if (arena_ != nullptr) destroy_bitmap(arena_);
  if (backdrop_ != nullptr) destroy_bitmap(backdrop_);
  delete field_;
}

void BigScreen::draw(const Game &game, BITMAP *back, int follow) {
  if (arena_ == nullptr || backdrop_ == nullptr || back == nullptr) return;
  // The arena as a player's screen has it, then enlarged.
  field_->dirty->restore(backdrop_, arena_);
  field_->draw_playfield(game, arena_);
  field_->dirty->end_frame();
  clear_to_color(back, makecol(16, 24, 16));
  const BigFrame f = big_frame(game, follow);
  stretch_blit(arena_, back, f.src_x, f.src_y, f.src_w, f.src_h, f.dst_x, f.dst_y, f.dst_w, f.dst_h);

  const int white = makecol(255, 255, 255);
  ALFONT_FONT *name_font = g_fonts->find_font(follow >= 0 ? "kelmor26" : "kelmor20");
  const int lift = follow >= 0 ? 52 : 34;
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    const Tank &t = game.players[s];
    if (!game.slot_in_play(s) || !(t.flags & TANK_ALIVE) || (t.flags & TANK_INVISIBLE)) continue;
    const int x = f.to_x(t.x), y = f.to_y(t.y) - lift;
    if (x < f.dst_x || x >= f.dst_x + f.dst_w || y < -20 || y >= PICTURE_H) continue;
    char label[40];
    std::snprintf(label, sizeof label, "%d %s", s + 1, game.roster[s].name);
    outlined(back, name_font, x, y, t.colour, true, label);
  }

  // The board on the right: the match clock, then the players by hits.
  const int board_x = BIG_ARENA_W + 4;
  ALFONT_FONT *big = g_fonts->find_font("kelmor32");
  ALFONT_FONT *mid = g_fonts->find_font("kelmor20");
  char clock[16];
  const Match &m = game.match;
  format_match_time(m.time_limit != 0 ? m.time_left_ms : m.played_ms, clock, sizeof clock);
  outlined(back, big, board_x, 8, white, false, m.phase == MatchPhase::Results ? "End" : clock);
  int order[GAME_PLAYERS], n = 0;
  for (int s = 0; s < GAME_PLAYERS; ++s)
    if (game.slot_in_play(s)) order[n++] = s;
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0 && game.match_hits(order[j]) > game.match_hits(order[j - 1]); --j) {
      const int k = order[j];
      order[j] = order[j - 1];
      order[j - 1] = k;
    }
  for (int i = 0; i < n; ++i) {
    const int s = order[i];
    char row[16];
    std::snprintf(row, sizeof row, "%d", s + 1);
    outlined(back, big, board_x, 60 + 62 * i, game.players[s].colour, false, row);
    std::snprintf(row, sizeof row, "%u", unsigned(game.match_hits(s)));
    outlined(back, big, board_x + 36, 60 + 62 * i, white, false, row);
    outlined(back, g_fonts->find_font("kelmor14"), board_x, 60 + 62 * i + 34, white, false, game.roster[s].name);
  }
  // The match held for its players, over the arena.
  PanelText ready[BIG_READY_TEXTS_MAX];
  const int lines = big_ready_texts(game, ready);
  for (int i = 0; i < lines; ++i)
    outlined(back, g_fonts->find_font(ready[i].font_name), ready[i].x, ready[i].y, ready[i].colour, true,
             ready[i].text);
  // A line for each hit, newest at the bottom.
  const char *hits[BIG_HIT_LINES];
  const int count = big_hit_lines(game, hits);
  for (int i = 0; i < count; ++i) outlined(back, mid, 12, PICTURE_H - 28 * (count - i) - 8, white, false, hits[i]);
  if (follow >= 0 && follow < GAME_PLAYERS) {
    char title[64];
    std::snprintf(title, sizeof title, "Following %d %s   0: whole arena", follow + 1, game.roster[follow].name);
    outlined(back, mid, 12, 8, white, false, title);
  }
}
