// Cost of one status-panel string with the glyph cache warm, against the
// floor: blending the very same coverage into the bitmap with nothing else
// around it (no formatting, no layout, no glyph lookups).

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/alfont.h"

namespace {

const char *const STATUS_TEXT = "Reverse Controls";
constexpr int TEXT_X = 620, TEXT_Y = 80, TEXT_SIZE = 20;

// One glyph's coverage box as the text layer places it in the string.
struct GlyphBox {
  int x = 0, y = 0, w = 0, h = 0;
  std::vector<uint8_t> coverage;
};

struct TextScene {
  ALFONT_FONT *font = nullptr;
  BITMAP *back = nullptr;  // screen-size back buffer at 32 bpp
  int colour = 0;
  std::vector<GlyphBox> glyphs;
  int pixels = 0;
  bool ok = false;
};

std::vector<char> read_font() {
  // The game's own face when the tree has it, otherwise the Debian package's.
  for (const char *path : {ARMORLINK_SOURCE_DIR "/assets/fonts/Kelmor Bold.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!data.empty()) return data;
  }
  return {};
}

// Draws one character white on black at its place in the string and cuts
// its coverage out of the probe (white over black leaves the coverage in
// every channel).
GlyphBox cut_glyph(BITMAP *probe, ALFONT_FONT *font, char c, int pen_x) {
  GlyphBox g;
  clear_to_color(probe, 0);
  alfont_textprintf_aa_ex(probe, font, pen_x, TEXT_Y, makecol32(255, 255, 255), -1, "%c", c);
  int x0 = probe->w, y0 = probe->h, x1 = -1, y1 = -1;
  for (int y = 0; y < probe->h; ++y)
    for (int x = 0; x < probe->w; ++x)
      if (reinterpret_cast<uint32_t *>(probe->line[y])[x] & 0xFF) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  if (x1 < 0) return g;
  g.x = x0, g.y = y0, g.w = x1 - x0 + 1, g.h = y1 - y0 + 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      g.coverage.push_back(reinterpret_cast<uint32_t *>(probe->line[y])[x] & 0xFF);
  return g;
}

TextScene &scene() {
  static TextScene s = [] {
    TextScene t;
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(32);
    if (alfont_init() != ALFONT_OK) return t;
    std::vector<char> data = read_font();
    t.font = alfont_load_font_from_mem(data.data(), static_cast<int>(data.size()));
    if (!t.font || alfont_set_font_size(t.font, TEXT_SIZE) != ALFONT_OK) return t;
    t.back = create_bitmap_ex(32, 800, 600);
    t.colour = makecol32(255, 255, 0);
    BITMAP *probe = create_bitmap_ex(32, 800, 600);
    const std::string text = STATUS_TEXT;
    for (size_t i = 0; i < text.size(); ++i) {
      // Pen of character i: the width up to and including it, less its own advance.
      const int pen = TEXT_X + alfont_text_length(t.font, text.substr(0, i + 1).c_str()) -
                      alfont_text_length(t.font, text.substr(i, 1).c_str());
      GlyphBox g = cut_glyph(probe, t.font, text[i], pen);
      t.pixels += g.w * g.h;
      if (g.w > 0) t.glyphs.push_back(std::move(g));
    }
    destroy_bitmap(probe);
    t.ok = !t.glyphs.empty();
    return t;
  }();
  clear_to_color(s.back, makecol32(40, 110, 40));
  return s;
}

inline uint32_t blend(uint32_t d, uint32_t c, uint32_t a) {
  const uint32_t n = a + (a >> 7);
  const uint32_t drb = d & 0xFF00FF, dg = d & 0x00FF00;
  const uint32_t rb = (drb + ((((c & 0xFF00FF) - drb) * n + 0x800080) >> 8)) & 0xFF00FF;
  const uint32_t g = (dg + ((((c & 0x00FF00) - dg) * n + 0x008000) >> 8)) & 0x00FF00;
  return (d & 0xFF000000u) | rb | g;
}

void BM_StatusString20px(benchmark::State &state) {
  TextScene &s = scene();
  if (!s.ok) {
    state.SkipWithError("no font");
    return;
  }
  alfont_textprintf_aa_ex(s.back, s.font, TEXT_X, TEXT_Y, s.colour, -1, "%s", STATUS_TEXT);  // warm
  for (auto _ : state) {
    alfont_textprintf_aa_ex(s.back, s.font, TEXT_X, TEXT_Y, s.colour, -1, "%s", STATUS_TEXT);
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = s.pixels;
}
BENCHMARK(BM_StatusString20px);

void BM_StatusString20pxBlendFloor(benchmark::State &state) {
  TextScene &s = scene();
  if (!s.ok) {
    state.SkipWithError("no font");
    return;
  }
  const uint32_t c = static_cast<uint32_t>(s.colour);
  for (auto _ : state) {
    for (const GlyphBox &g : s.glyphs) {
      const uint8_t *src = g.coverage.data();
      for (int y = 0; y < g.h; ++y, src += g.w) {
        uint32_t *dst = reinterpret_cast<uint32_t *>(s.back->line[g.y + y]) + g.x;
        for (int i = 0; i < g.w; ++i) {
          const uint32_t a = src[i];
          if (a == 0) continue;
          dst[i] = a == 255 ? (dst[i] & 0xFF000000u) | c : blend(dst[i], c, a);
        }
      }
    }
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = s.pixels;
}
BENCHMARK(BM_StatusString20pxBlendFloor);

}  // namespace
