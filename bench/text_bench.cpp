// SPDX-License-Identifier: GPL-2.0-or-later
// Text with the glyph cache warm, against its floor: blending the very same
// glyph coverage into the same bitmap with nothing else around it (no
// formatting, no layout, no glyph lookups). One 20-pixel status string, and
// the whole status panel of a full game (33 strings in four sizes).
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "assets/font_registry.h"
#include "bench/bench_support.h"
#include "game/game.h"
#include "platform/alfont.h"
#include "support/services.h"
#include "ui/dirty_rects.h"
#include "ui/game_screen.h"
#include "ui/status_panel.h"

namespace {

// A run of neighbouring columns that some glyph covers, cut tight.
struct Coverage {
  int x = 0, y = 0, w = 0, h = 0;
  uint32_t colour = 0;
  std::vector<uint8_t> alpha;
};

// Draws one text white on black on the probe and cuts what it covered into
// column runs (roughly one per glyph, so little empty space is walked).
void cut_coverage(BITMAP *probe, const PanelText &t, std::vector<Coverage> &out) {
  ALFONT_FONT *f = g_fonts->find_font(t.font_name);
  if (f == nullptr) return;
  clear_to_color(probe, 0);
  const int white = makecol32(255, 255, 255);
  switch (t.align) {
    case TEXT_LEFT: alfont_textprintf_aa_ex(probe, f, t.x, t.y, white, -1, "%s", t.text); break;
    case TEXT_CENTRE: alfont_textprintf_centre_aa_ex(probe, f, t.x, t.y, white, -1, "%s", t.text); break;
    case TEXT_RIGHT: alfont_textprintf_right_aa_ex(probe, f, t.x, t.y, white, -1, "%s", t.text); break;
  }
  auto at = [probe](int x, int y) { return uint8_t(reinterpret_cast<uint32_t *>(probe->line[y])[x] & 0xFF); };
  for (int x = 0; x < probe->w;) {
    auto column_used = [&](int cx) {
      for (int y = 0; y < probe->h; ++y)
        if (at(cx, y)) return true;
      return false;
    };
    if (!column_used(x)) {
      ++x;
      continue;
    }
    int x1 = x;
    while (x1 + 1 < probe->w && column_used(x1 + 1)) ++x1;
    int y0 = probe->h, y1 = -1;
    for (int cx = x; cx <= x1; ++cx)
      for (int y = 0; y < probe->h; ++y)
        if (at(cx, y)) y0 = std::min(y0, y), y1 = std::max(y1, y);
    Coverage c;
    c.x = x, c.y = y0, c.w = x1 - x + 1, c.h = y1 - y0 + 1;
    c.colour = static_cast<uint32_t>(t.colour);
    for (int y = y0; y <= y1; ++y)
      for (int cx = x; cx <= x1; ++cx) c.alpha.push_back(at(cx, y));
    out.push_back(std::move(c));
    x = x1 + 1;
  }
}

inline uint32_t blend(uint32_t d, uint32_t c, uint32_t a) {
  const uint32_t n = a + (a >> 7);
  const uint32_t drb = d & 0xFF00FF, dg = d & 0x00FF00;
  const uint32_t rb = (drb + ((((c & 0xFF00FF) - drb) * n + 0x800080) >> 8)) & 0xFF00FF;
  const uint32_t g = (dg + ((((c & 0x00FF00) - dg) * n + 0x008000) >> 8)) & 0x00FF00;
  return (d & 0xFF000000u) | rb | g;
}

void blend_all(BITMAP *back, const std::vector<Coverage> &all) {
  for (const Coverage &g : all) {
    const uint8_t *src = g.alpha.data();
    for (int y = 0; y < g.h; ++y, src += g.w) {
      uint32_t *dst = reinterpret_cast<uint32_t *>(back->line[g.y + y]) + g.x;
      for (int i = 0; i < g.w; ++i) {
        const uint32_t a = src[i];
        if (a == 0) continue;
        dst[i] = a == 255 ? (dst[i] & 0xFF000000u) | g.colour : blend(dst[i], g.colour, a);
      }
    }
  }
}

int covered_pixels(const std::vector<Coverage> &all) {
  int n = 0;
  for (const Coverage &c : all)
    for (uint8_t a : c.alpha) n += a != 0;
  return n;
}

// The longest status text, where the panel puts a player's status line.
PanelText status_string() {
  PanelText t{620, 80, "kelmor20", makecol32(255, 255, 0), TEXT_LEFT, "Reverse Controls"};
  return t;
}

struct TextScene {
  BITMAP *back = nullptr;
  std::vector<Coverage> string_coverage;
  std::vector<Coverage> panel_coverage;
  bool ok = false;
};

TextScene &scene() {
  static TextScene s;
  if (s.back != nullptr) return s;
  s.ok = bench_assets();
  BusyScene &busy = bench_busy_scene();
  s.back = create_bitmap(800, 600);
  blit(busy.backdrop, s.back, 0, 0, 0, 0, 800, 600);
  if (!s.ok) return s;
  BITMAP *probe = create_bitmap(800, 600);
  cut_coverage(probe, status_string(), s.string_coverage);
  PanelText texts[PANEL_TEXTS_MAX];
  const int count = status_panel_texts(*busy.game, texts);
  for (int i = 0; i < count; ++i) cut_coverage(probe, texts[i], s.panel_coverage);
  destroy_bitmap(probe);
  s.ok = !s.string_coverage.empty() && !s.panel_coverage.empty();
  return s;
}

void BM_StatusString20px(benchmark::State &state) {
  TextScene &s = scene();
  if (!s.ok) {
    state.SkipWithError("data.dat missing or incomplete (build the data target)");
    return;
  }
  const PanelText t = status_string();
  ALFONT_FONT *f = g_fonts->find_font(t.font_name);
  alfont_textprintf_aa_ex(s.back, f, t.x, t.y, t.colour, -1, "%s", t.text);  // warms the cache
  for (auto _ : state) {
    alfont_textprintf_aa_ex(s.back, f, t.x, t.y, t.colour, -1, "%s", t.text);
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = covered_pixels(s.string_coverage);
}

void BM_StatusString20pxBlendFloor(benchmark::State &state) {
  TextScene &s = scene();
  if (!s.ok) {
    state.SkipWithError("data.dat missing or incomplete (build the data target)");
    return;
  }
  for (auto _ : state) {
    blend_all(s.back, s.string_coverage);
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = covered_pixels(s.string_coverage);
}

// The whole panel as a frame draws it: texts laid out, fonts looked up by
// name, every string formatted and drawn (and the panel's area noted).
void BM_StatusPanel(benchmark::State &state) {
  TextScene &s = scene();
  if (!s.ok) {
    state.SkipWithError("data.dat missing or incomplete (build the data target)");
    return;
  }
  Game *g = bench_busy_scene().game;
  GameScreen *screen = bench_busy_scene().screen;
  screen->draw_status_panel(*g, s.back);  // warms the cache
  for (auto _ : state) {
    screen->draw_status_panel(*g, s.back);
    screen->dirty->end_frame();  // keeps the dirty list from growing
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = covered_pixels(s.panel_coverage);
}

void BM_StatusPanelBlendFloor(benchmark::State &state) {
  TextScene &s = scene();
  if (!s.ok) {
    state.SkipWithError("data.dat missing or incomplete (build the data target)");
    return;
  }
  for (auto _ : state) {
    blend_all(s.back, s.panel_coverage);
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = covered_pixels(s.panel_coverage);
}

}  // namespace

BENCHMARK(BM_StatusString20px)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusString20pxBlendFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusPanel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusPanelBlendFloor)->Unit(benchmark::kMicrosecond);
