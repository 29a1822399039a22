// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/news_feed.h"

#include <allegro.h>

#include <cstdio>

#include "assets/font_registry.h"
#include "game/game.h"
#include "platform/alfont.h"
#include "support/services.h"
#include "ui/dirty_rects.h"
#include "ui/game_screen.h"

// Turns the game's recent news into lines of text that fade into the ground behind them, and draws
// them over the arena. The lines are first laid out with their place, fade step and colour, then
// drawn with a shadow that fades at the same step. Each line's area goes to the dirty list,
// without which it would not be copied to the screen.
int faded_colour(int colour, int background, int step) {
  if (step <= 0) return colour;
  const int keep = FADE_STEPS - step;  // of FADE_STEPS parts, at least 0
  // Halfway through the fade, 255 over 70 gives 162: equal parts of both, rounded down.
  auto mix = [&](int a, int b) { return (a * keep + b * (FADE_STEPS - keep)) / FADE_STEPS; };
  return makecol(mix(getr(colour), getr(background)), mix(getg(colour), getg(background)),
                 mix(getb(colour), getb(background)));
}

// out needs room for News::SHOWN entries.
int news_feed_texts(const Game &game, NewsText *out, int top, int ground) {
  const News &news = game.news;
  const uint32_t now = game.rules_time;
  int shown = 0;
  const NewsLine *lines[News::SHOWN];
  for (uint32_t i = 0; i < News::SHOWN; ++i) {
    const NewsLine *line = news.newest(i);
    // The walk goes from the newest line back, so it ends at the first one missing or fully faded.
    if (line == nullptr || fade_step(line->at, now, News::SHOW_MS, News::FADE_MS) >= FADE_STEPS) break;
    lines[shown++] = line;
  }
  // The grass the lines fade into, unless told otherwise.
  const int grass = ground >= 0 ? ground : makecol(70, 110, 50);
  for (int k = 0; k < shown; ++k) {
    // Turns the order round: with three lines, k = 0 takes lines[2], the oldest, and k = 2 takes
    // lines[0], two line heights lower.
    const NewsLine &line = *lines[shown - 1 - k];
    NewsText &t = out[k];
    t.y = top + NEWS_LINE_H * k;
    t.step = fade_step(line.at, now, News::SHOW_MS, News::FADE_MS);
    t.colour = faded_colour(makecol(255, 255, 255), grass, t.step);
    std::snprintf(t.text, sizeof t.text, "%s", line.text);
  }
  return shown;
}

void GameScreen::draw_news_feed(const Game &game, BITMAP *back, int top, int ground) {
  NewsText texts[News::SHOWN];
  const int count = news_feed_texts(game, texts, top, ground);
  if (count == 0) return;
  // Falls back to Allegro's built-in font.
  ALFONT_FONT *f = g_fonts != nullptr ? g_fonts->find_font("kelmor14") : nullptr;
  const int grass = ground >= 0 ? ground : makecol(70, 110, 50);
  const int cl = back->cl, ct = back->ct, cr = back->cr, cb = back->cb;
  set_clip_rect(back, 5, 5, 604, 504);
  for (int i = 0; i < count; ++i) {
    const NewsText &t = texts[i];
    const int shadow = faded_colour(makecol(0, 0, 0), grass, t.step);
    // A dark shadow keeps the line readable over tanks and grass alike.
    int w;
    if (f != nullptr) {
      alfont_textprintf_aa_ex(back, f, NEWS_X + 1, t.y + 1, shadow, -1, "%s", t.text);
      alfont_textprintf_aa_ex(back, f, NEWS_X, t.y, t.colour, -1, "%s", t.text);
      w = alfont_text_length(f, t.text);
    } else {
      textout_ex(back, font, t.text, NEWS_X + 1, t.y + 1, shadow, -1);
      textout_ex(back, font, t.text, NEWS_X, t.y, t.colour, -1);
      w = text_length(font, t.text);
    }
    // A glyph may ink a little beside its advance.
    int right = NEWS_X + w + 4;
    right = right > 604 ? 604 : right;
    // Corners are inclusive, so this spans 17 rows, one more than the line height, to take in the
    // shadow's offset.
    dirty->add_corners(NEWS_X - 3, t.y, right, t.y + NEWS_LINE_H);
  }
  // The bitmap's cr and cb lie one past the clip area, while set_clip_rect takes inclusive
  // corners.
  set_clip_rect(back, cl, ct, cr - 1, cb - 1);
}
