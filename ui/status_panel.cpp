// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/status_panel.h"

#include <allegro.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "assets/font_registry.h"
#include "game/arena.h"
#include "game/game.h"
#include "game/news_watch.h"
#include "platform/alfont.h"
#include "ui/results_screen.h"
#include "support/services.h"
#include "ui/dirty_rects.h"
#include "ui/game_screen.h"
#include "ui/ready_board.h"
#include "ui/team_badges.h"
#include "ui/text_fit.h"

static_assert(3 + GAME_PLAYERS * 4 + Game::NOTICE_LINES <= PANEL_TEXTS_MAX, "the panel's texts do not fit");

namespace {

// The panel's columns of left-aligned text. panel_area_left measures these
// same ones, so a column added here is covered there too.
struct PanelColumn {
  int x;
  const char *font_name;
};
const PanelColumn kHeading{660, "kelmor32"};
const PanelColumn kName{615, "kelmor26"};
const PanelColumn kCounts{620, "kelmor20"};
const PanelColumn kShots{700, "kelmor20"};
// The arrow at the own row, between the arena's edge and the names.
const PanelColumn kYou{606, "kelmor14"};
const PanelColumn *const kColumns[] = {&kHeading, &kName, &kCounts, &kShots, &kYou};


const char *slot_name(const Game &game, int slot) {
  if (slot >= 0 && slot < GAME_PLAYERS && game.computer[slot]) return game.players[slot].name;
  if (slot < 0 || slot >= GAME_PLAYERS || !game.roster[slot].used) return "";
  return game.roster[slot].name;
}

// The name as the panel and the rankings show it: after the slot's number
// when the marks are on, so it matches the number on the tank. A long
// name takes a smaller size, or is cut, to stay within width.
PanelText *add_name(PanelText *out, int *count, int x, int y, const char *font_name, int colour,
                    const Game &game, int slot, int width) {
  char name[28];
  // "!" before a player who ignores hits: first, so that a cut keeps it.
  const char *mark = slot >= 0 && slot < GAME_PLAYERS && game.ignores_hits[slot] ? "! " : "";
  if (g_slot_marks)
    std::snprintf(name, sizeof name, "%s%d %s", mark, slot + 1, slot_name(game, slot));
  else
    std::snprintf(name, sizeof name, "%s%s", mark, slot_name(game, slot));
  PanelText *t = add_text(out, count, x, y, font_name, colour, TEXT_LEFT, "%s", "");
  cut_to_width(name, font_name, width, t->text, sizeof t->text);
  t->font_name = font_that_fits(t->text, font_name, width);
  t->y += line_offset(font_name, t->font_name);
  return t;
}

// The web's relative luminance of an 8-bit sRGB colour.
double relative_luminance(int r, int g, int b) {
  auto linear = [](int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// The lightest part of the panel's background (the rankings' black is
// darker still), and a little more than the 4.5:1 asked for, so that the
// smoothed edges of the letters do not pull a text below it.
const int kPanelBackground[3] = {29, 34, 37};
const double kTextContrast = 4.6;

}  // namespace

PanelText *add_text(PanelText *out, int *count, int x, int y, const char *font_name, int colour,
                    TextAlign align, const char *format, ...) {
  PanelText &t = out[(*count)++];
  t.x = x;
  t.y = y;
  t.font_name = font_name;
  t.colour = colour;
  t.align = align;
  va_list args;
  va_start(args, format);
  std::vsnprintf(t.text, sizeof t.text, format, args);
  va_end(args);
  return &t;
}

int readable_shade(int colour) {
  const int r = getr(colour), g = getg(colour), b = getb(colour);
  const double background =
      relative_luminance(kPanelBackground[0], kPanelBackground[1], kPanelBackground[2]) + 0.05;
  for (int n = 0; n < 64; ++n) {
    const int lr = r + (255 - r) * n / 64, lg = g + (255 - g) * n / 64, lb = b + (255 - b) * n / 64;
    if ((relative_luminance(lr, lg, lb) + 0.05) / background >= kTextContrast)
      return n == 0 ? colour : makecol(lr, lg, lb);
  }
  return makecol(255, 255, 255);
}

const char *status_text(uint16_t flags) {
  // Later tests win, so the list runs from the weakest to the strongest.
  const char *text = "";
  if (flags & TANK_SUPER_SPEED) text = "Super Speed";
  if (flags & TANK_BULLETPROOF) text = "Bulletproof";
  if (flags & TANK_INVISIBLE) text = "Invisible";
  if (flags & TANK_ROCKET) text = "Rocket";
  if (flags & TANK_SLUG_SPEED) text = "Slug Speed";
  if (flags & TANK_REVERSE_CONTROLS) text = "Reverse Controls";
  if (flags == 0) text = "Dead";
  return text;
}

bool slot_listed(const Game &game, int slot) {
  return game.slot_in_play(slot);
}

void ranking_order(const Game &game, int order[8]) {
  for (int i = 0; i < 8; ++i) order[i] = slot_listed(game, i) ? i : -1;
  for (int pass = 0; pass < 7; ++pass) {
    for (int k = 7; k >= 1; --k) {
      if (order[k] != -1 && order[k - 1] == -1) {
        order[k - 1] = order[k];
        order[k] = -1;
      }
    }
  }
  for (int pass = 0; pass < 7; ++pass) {
    for (int k = 1; k <= 7; ++k) {
      if (order[k - 1] == -1 || order[k] == -1) continue;
      if (game.players[order[k - 1]].hits < game.players[order[k]].hits) {
        int swap = order[k - 1];
        order[k - 1] = order[k];
        order[k] = swap;
      }
    }
  }
}

int status_panel_texts(const Game &game, PanelText *out) {
  int count = 0;
  const int white = makecol(255, 255, 255);
  if (!add_team_head(game, out, &count))
    add_text(out, &count, kHeading.x, PANEL_AREA_Y, kHeading.font_name, white, TEXT_LEFT, "Scores");
  for (int i = 0; i < GAME_PLAYERS; ++i) {
    if (!slot_listed(game, i)) continue;
    const int y = 65 + 55 * i;
    const int colour = readable_shade(game.players[i].colour);
    const Tank &t = i == game.local_slot ? game.local : game.players[i];
    // In teams the team's shape ends the name's line.
    const int team = game.teams.on() ? game.teams.team[i] : TEAM_NONE;
    const int badge_room = team != TEAM_NONE ? TEAM_BADGE_PANEL + 4 : 0;
    add_name(out, &count, kName.x, y - 25, kName.font_name, colour, game, i,
             PANEL_AREA_RIGHT - 2 - kName.x - badge_room);
    if (team != TEAM_NONE)
      add_team_badge(out, &count, PANEL_AREA_RIGHT - 2 - TEAM_BADGE_PANEL, y - 19, team, TEAM_BADGE_PANEL);
    // This match's counts (a copy of the original protocol keeps its totals).
    add_text(out, &count, kCounts.x, y, kCounts.font_name, colour, TEXT_LEFT, "Hits: %i", game.match_hits(i));
    add_text(out, &count, kShots.x, y, kShots.font_name, colour, TEXT_LEFT, "Shots: %i", game.match_shots(i));
    // While a match waits for its players, each one's readiness instead.
    const char *status = status_text(t.flags);
    if (ready_board_shown(game)) status = ready_mark(game, i) ? "Ready" : "Not ready";
    add_text(out, &count, kCounts.x, y + 15, kCounts.font_name, colour, TEXT_LEFT, "%s", status);
  }
  // The notice goes under the last player listed, as far as there is room;
  // the lone copy's word on how to reach it goes once someone has.
  int listed = 0, last = 0;
  for (int i = 0; i < GAME_PLAYERS; ++i) {
    if (!slot_listed(game, i)) continue;
    ++listed;
    last = i;
  }
  const bool shown = static_cast<int32_t>(game.rules_time - game.notice_until) < 0 &&
                     (!game.notice_alone_only || listed == 1);
  if (game.notice_count > 0 && shown) {
    int y = 65 + 55 * last + 40;
    const int bottom = game.watching > 0 ? WATCHING_Y - 2 : game.match.endless() ? NOTICE_BOTTOM : MATCH_LINE_Y - 2;
    for (int i = 0; i < game.notice_count && i < Game::NOTICE_LINES && y + NOTICE_LINE_H <= bottom; ++i) {
      add_text(out, &count, 617, y, "kelmor14", white, TEXT_LEFT, "%s", game.notice[i]);
      y += NOTICE_LINE_H;
    }
  }
  // The match at the panel's foot: its number and score limit, then the
  // time left of its limit, or its length so far without one. The endless
  // game shows nothing, as before matches.
  if (!game.match.endless()) {
    const Match &m = game.match;
    if (m.score_limit != 0)
      add_text(out, &count, kCounts.x, MATCH_LINE_Y, "kelmor14", white, TEXT_LEFT, "Match %u, first to %u hits",
               unsigned(m.number), unsigned(m.score_limit));
    else
      add_text(out, &count, kCounts.x, MATCH_LINE_Y, "kelmor14", white, TEXT_LEFT, "Match %u", unsigned(m.number));
    char clock[16];
    format_match_time(m.time_limit != 0 ? m.time_left_ms : m.played_ms, clock, sizeof clock);
    if (m.phase == MatchPhase::Results)
      add_text(out, &count, kCounts.x, MATCH_CLOCK_Y, "kelmor20", white, TEXT_LEFT, "Results");
    else if (m.time_limit != 0)
      add_text(out, &count, kCounts.x, MATCH_CLOCK_Y, "kelmor20", white, TEXT_LEFT, "%s / %u:00", clock,
               unsigned(m.time_limit));
    else
      add_text(out, &count, kCounts.x, MATCH_CLOCK_Y, "kelmor20", white, TEXT_LEFT, "%s", clock);
  }
  // The watchers at the foot, on a line of their own.
  if (game.watching > 0)
    add_text(out, &count, kCounts.x, WATCHING_Y, "kelmor14", white, TEXT_LEFT, "%u watching", unsigned(game.watching));
  // Last, so that the rows keep their places in the list: the own row's
  // arrow.
  const int me = game.local_slot;
  if (me >= 0 && me < GAME_PLAYERS && slot_listed(game, me))
    add_text(out, &count, kYou.x, 65 + 55 * me - 19, kYou.font_name, white, TEXT_LEFT, ">");
  return count;
}

int panel_area_left() {
  int left = kName.x;
  for (const PanelColumn *c : kColumns) {
    left = c->x < left ? c->x : left;
    ALFONT_FONT *f = g_fonts != nullptr ? g_fonts->find_font(c->font_name) : nullptr;
    int reach = 0;
    if (f != nullptr && alfont_ink_reach(f, &reach, nullptr) == ALFONT_OK && c->x - reach < left)
      left = c->x - reach;
  }
  return left;
}

int rankings_texts(const Game &game, PanelText *out) {
  int count = 0;
  const int white = makecol(255, 255, 255);
  add_text(out, &count, 300, 5, "kelmor32", white, TEXT_CENTRE, "PLAYER RANKINGS");
  int order[8];
  ranking_order(game, order);
  for (int r = 0; r < 8; ++r) {
    const int s = order[r];
    if (s == -1) continue;
    const int y = 60 + 30 * r;
    const int colour = readable_shade(game.players[s].colour);
    // Up to the hits, right-aligned at 400.
    add_name(out, &count, 200, y, "kelmor26", colour, game, s, 160);
    add_text(out, &count, 400, y, "kelmor26", colour, TEXT_RIGHT, "%i", game.players[s].hits);
    if (game.teams.on() && game.teams.team[s] != TEAM_NONE)
      add_team_badge(out, &count, 410, y + 6, game.teams.team[s], TEAM_BADGE_PANEL);
  }
  // Who hit the own tank (once the news has paired the hit with its
  // shooter), and the whole seconds to its return.
  const News &news = game.news;
  if (news.hitter >= 0 && news.hitter < GAME_PLAYERS) {
    char by[24];
    news_label(game, news.hitter, by, sizeof by);
    add_text(out, &count, 300, 400, "kelmor26", white, TEXT_CENTRE, "%s hit you%s", by,
             news.by_rocket ? " with a rocket" : "");
  } else {
    add_text(out, &count, 300, 400, "kelmor26", white, TEXT_CENTRE, "%s", "Your tank was hit");
  }
  const uint32_t back_at = game.local.death_time + RESPAWN_DELAY_MS;
  const int32_t left_ms = static_cast<int32_t>(back_at - game.rules_time);
  const int seconds = left_ms <= 0 ? 0 : (left_ms + 999) / 1000;
  add_text(out, &count, 300, 460, "kelmor32", white, TEXT_CENTRE, "BACK IN %d", seconds);
  for (int r = 0; r < 8; ++r) {
    if (order[r] >= 0 && order[r] == game.local_slot)
      add_text(out, &count, 180, 60 + 30 * r + 3, "kelmor20", white, TEXT_LEFT, ">");
  }
  return count;
}

void draw_panel_texts(BITMAP *back, const PanelText *texts, int count) {
  for (int i = 0; i < count; ++i) {
    const PanelText &t = texts[i];
    if (is_team_badge(t)) {
      draw_badge_text(back, t);
      continue;
    }
    ALFONT_FONT *f = g_fonts->find_font(t.font_name);
    if (f == nullptr) continue;
    switch (t.align) {
      case TEXT_LEFT:
        alfont_textprintf_aa_ex(back, f, t.x, t.y, t.colour, -1, "%s", t.text);
        break;
      case TEXT_CENTRE:
        alfont_textprintf_centre_aa_ex(back, f, t.x, t.y, t.colour, -1, "%s", t.text);
        break;
      case TEXT_RIGHT:
        alfont_textprintf_right_aa_ex(back, f, t.x, t.y, t.colour, -1, "%s", t.text);
        break;
    }
  }
}

void GameScreen::draw_status_panel(const Game &game, BITMAP *back) {
  const int left = panel_area_left();
  dirty->add_area(left, PANEL_AREA_Y, back->w - left, PANEL_AREA_H);
  PanelText texts[PANEL_TEXTS_MAX];
  draw_panel_texts(back, texts, status_panel_texts(game, texts));
}

void GameScreen::draw_rankings(const Game &game, BITMAP *back) {
  dirty->add_area(5, 5, 600, 500);
  rectfill(back, 5, 5, 604, 504, makecol(0, 0, 0));
  PanelText texts[RANKINGS_TEXTS_MAX];
  draw_panel_texts(back, texts, rankings_texts(game, texts));
}
