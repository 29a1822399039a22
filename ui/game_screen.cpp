// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/game_screen.h"

#include <allegro.h>

#include <cstdio>

#include "assets/sprite_registry.h"
#include "game/game.h"
#include "support/services.h"
#include "ui/dirty_rects.h"
#include "ui/news_feed.h"
#include "ui/text_layer.h"
#include "ui/viewport.h"

bool g_slot_marks = false;

GameScreen::GameScreen() : dirty(new DirtyRects()), shown_text(new TextLayer()), next_text(new TextLayer()) {}

GameScreen::~GameScreen() {
  delete dirty;
  delete shown_text;
  delete next_text;
}

BITMAP *GameScreen::create_backdrop(int w, int h) {
  BITMAP *backdrop = create_bitmap(w, h);
  if (backdrop == nullptr) return nullptr;
  clear_bitmap(backdrop);
  BITMAP *background = g_sprites->current_bitmap("background");
  if (background != nullptr) blit(background, backdrop, 0, 0, 0, 0, w, h);
  BITMAP *grass = g_sprites->current_bitmap("grass");
  if (grass != nullptr) blit(grass, backdrop, 0, 0, 5, 5, 600, 500);
  rect(backdrop, 4, 4, 605, 505, makecol(255, 255, 255));
  return backdrop;
}

void GameScreen::draw_frame(const Game &game, BITMAP *back, BITMAP *backdrop) {
  dirty->restore(backdrop, back);
  TextLayer &text = *next_text;
  text.lay_out(game);
  if (shown_text == nullptr) {
    // Everything afresh, in the picture's order.
    text.draw_chat(back);
    dirty->add_area(5, 500, back->w - 5, back->h - 500);
    draw_field_or_rankings(game, back);
    draw_feed_over_field(game, back);
    draw_status_panel(game, back);
    return;
  }
  // The texts are drawn again when they say something new, or when the
  // backdrop was just put back over part of them.
  const bool changed = !shown_text->drawn || !text.same_as(*shown_text);
  bool redraw = changed || dirty->touches(CHAT_AREA_X, CHAT_AREA_Y, CHAT_AREA_W, CHAT_AREA_H) ||
                dirty->touches(text.panel_x, PANEL_AREA_Y, text.panel_w, PANEL_AREA_H);
  if (redraw) {
    clear_text_areas(backdrop, back, text);
    text.draw_chat(back);
  }
  const int first = dirty->current_count;
  draw_field_or_rankings(game, back);
  // The panel lies over the field. Should anything have been drawn where
  // it is (a tank far outside the arena, as a peer may report), the texts
  // go back on top, as in a picture drawn from scratch; drawing the field
  // again gives the same pixels.
  if (!redraw &&
      dirty->added_touches(first, text.panel_x, PANEL_AREA_Y, text.panel_w, PANEL_AREA_H)) {
    redraw = true;
    clear_text_areas(backdrop, back, text);
    text.draw_chat(back);
    draw_field_or_rankings(game, back);
  }
  // Once, after the field is final: its smoothed letters drawn twice over
  // themselves would come out bolder.
  draw_feed_over_field(game, back);
  if (redraw) text.draw_panel(back);
  if (changed) {
    dirty->add_area(CHAT_AREA_X, CHAT_AREA_Y, CHAT_AREA_W, CHAT_AREA_H);
    dirty->add_area(text.panel_x, PANEL_AREA_Y, text.panel_w, PANEL_AREA_H);
    *shown_text = text;
    shown_text->drawn = true;
  }
}

void GameScreen::draw_field_or_rankings(const Game &game, BITMAP *back) {
  if (game.standings_shown) {
    draw_standings(game, back);
  } else if (game.match.phase == MatchPhase::Results) {
    draw_results(game, back);
  } else if (game.watcher || (game.local.flags & TANK_ALIVE)) {
    draw_playfield(game, back);
  } else {
    draw_rankings(game, back);
  }
}

void GameScreen::draw_feed_over_field(const Game &game, BITMAP *back) {
  if (game.match.phase == MatchPhase::Results || game.standings_shown) return;
  draw_ready_board(game, back);
  if (game.watcher || (game.local.flags & TANK_ALIVE))
    draw_news_feed(game, back, NEWS_Y, -1);
  else
    draw_news_feed(game, back, NEWS_BOARD_Y, makecol(0, 0, 0));
}

int GameScreen::take_screenshot(BITMAP *picture) {
  if (picture == nullptr) return -1;
  BITMAP *shot = create_bitmap(PICTURE_W, PICTURE_H);
  if (shot == nullptr) return -1;
  int saved = -1;
  char name[32];
  // Five digits give 100000 names; with all of them taken nothing is saved.
  for (int n = 0; n < 100000; ++n) {
    std::snprintf(name, sizeof name, "screen%05d.bmp", n);
    if (exists(name)) continue;
    blit(picture, shot, 0, 0, 0, 0, PICTURE_W, PICTURE_H);
    if (save_bitmap(name, shot, nullptr) == 0) saved = n;
    break;
  }
  destroy_bitmap(shot);
  return saved;
}
