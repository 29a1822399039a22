// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/alfont.h"

#include <allegro.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Text is a byte string; each byte is taken as a Latin-1 character, which
// maps one to one onto the first 256 Unicode code points.
constexpr int GLYPH_COUNT = 256;
constexpr int MAX_PIXEL_SIZE = 1024;
constexpr int INITIAL_PIXEL_SIZE = 8;
constexpr int16_t KERN_UNKNOWN = INT16_MIN;
// The characters the game's own input and texts are made of; every one of
// them is fitted into the line when a size is first used.
constexpr int FIRST_FITTED = 33;
constexpr int LAST_FITTED = 126;
// Each further try scales the face a quarter pixel smaller.
constexpr long FIT_STEP = 16;  // 26.6 fixed point
constexpr int MAX_FIT_TRIES = 32;

// One rasterised glyph: its coverage (0..255 per pixel, rows of w bytes)
// lives in the size's pool at `offset`. left/top place the coverage box
// relative to the pen on the baseline.
struct Glyph {
  bool ready = false;
  int left = 0;
  int top = 0;
  int w = 0;
  int h = 0;
  int advance = 0;
  size_t offset = 0;
};

// Everything rendered for one pixel size of one font. Filled lazily while
// drawing, then only read.
struct SizeCache {
  int pixel_size = 0;
  long em = 0;     // the face's scale for this size, 26.6 pixels
  int ascent = 0;  // baseline distance from the top of the line
  bool fitted = false;  // em and ascent are final (see fit_line)
  bool reach_known = false;  // reach_left and reach_right are measured
  int reach_left = 0;
  int reach_right = 0;
  Glyph glyphs[GLYPH_COUNT];
  unsigned glyph_index[GLYPH_COUNT] = {};
  std::vector<uint8_t> coverage;
  // Pair kerning in pixels, KERN_UNKNOWN until asked; empty when the face
  // has no kerning table.
  std::vector<int16_t> kerning;
};

struct Library {
  FT_Library ft = nullptr;
  bool started = false;  // between alfont_init and alfont_exit
  int live_fonts = 0;    // fonts keep the library alive past alfont_exit
  int text_mode = -1;
};

Library g_library;

void release_library_if_unused() {
  if (!g_library.started && g_library.live_fonts == 0 && g_library.ft) {
    FT_Done_FreeType(g_library.ft);
    g_library.ft = nullptr;
  }
}

}  // namespace

struct ALFONT_FONT {
  std::vector<unsigned char> file;  // FreeType reads the face from here
  FT_Face face = nullptr;
  long face_em = 0;  // scale FreeType's face is set to now, 26.6 pixels
  std::vector<std::unique_ptr<SizeCache>> sizes;
  SizeCache *current = nullptr;

  bool scale_face(long em) {
    if (face_em == em) return true;
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(em), 72, 72) != 0) return false;
    face_em = em;
    return true;
  }

  // Rows of ink of the fitted characters relative to the baseline, the
  // top one negative above it; false when none has ink.
  bool ink_rows(SizeCache &cache, int &top, int &bottom) {
    top = INT_MAX;
    bottom = INT_MIN;
    for (int c = FIRST_FITTED; c <= LAST_FITTED; ++c) {
      const Glyph &g = glyph(cache, static_cast<unsigned char>(c));
      const uint8_t *cov = cache.coverage.data() + g.offset;
      for (int row = 0; row < g.h; ++row) {
        const uint8_t *line = cov + static_cast<size_t>(row) * g.w;
        bool inked = false;
        for (int col = 0; col < g.w && !inked; ++col) inked = line[col] != 0;
        if (!inked) continue;
        top = std::min(top, g.top + row);
        bottom = std::max(bottom, g.top + row);
      }
    }
    return top <= bottom;
  }

  void forget_glyphs(SizeCache &cache) {
    for (Glyph &g : cache.glyphs) g = Glyph();
    cache.coverage.clear();
  }

  // Dirty rectangles and the panels' layout count on a line of text
  // covering rows y .. y + pixel_size - 1 and nothing more. Some faces
  // reach further than their ascender and descender say (accents, '_',
  // 'j'), and a few need more rows than the size gives; those are scaled
  // down just enough. The baseline then sits where the design puts it, or
  // as near as the glyphs allow.
  void fit_line(SizeCache &cache) {
    const int size = cache.pixel_size;
    const long span = face->ascender - face->descender;
    const int design = span > 0 ? static_cast<int>((face->ascender * size + span / 2) / span) : size;
    int top = 0, bottom = 0;
    for (int tries = 0; tries < MAX_FIT_TRIES; ++tries) {
      if (!ink_rows(cache, top, bottom)) {
        cache.ascent = design;
        return;
      }
      const int rows = bottom - top + 1;
      if (rows <= size) break;
      // Scale by the rows wanted over the rows taken, then in small steps:
      // hinting rounds each edge on its own.
      long em = tries == 0 ? cache.em * size / rows : cache.em - FIT_STEP;
      if (em >= cache.em) em = cache.em - FIT_STEP;
      if (em < FIT_STEP) break;
      cache.em = em;
      forget_glyphs(cache);
    }
    cache.ascent = std::max(-top, std::min(design, size - 1 - bottom));
  }

  // Ink columns beyond the pen's path, over every glyph but NUL, which
  // ends a string. Panels clear a fixed area before drawing again, and a
  // name from another player may hold any byte.
  void measure_reach(SizeCache &cache) {
    int left = 0, right = 0;
    for (int c = 1; c < GLYPH_COUNT; ++c) {
      const Glyph &g = glyph(cache, static_cast<unsigned char>(c));
      const uint8_t *cov = cache.coverage.data() + g.offset;
      int first = g.w, last = -1;
      for (int row = 0; row < g.h; ++row) {
        const uint8_t *line = cov + static_cast<size_t>(row) * g.w;
        for (int col = 0; col < g.w; ++col) {
          if (line[col] == 0) continue;
          first = std::min(first, col);
          last = std::max(last, col);
        }
      }
      if (last < 0) continue;
      left = std::max(left, -(g.left + first));
      right = std::max(right, g.left + last + 1 - g.advance);
    }
    cache.reach_left = left;
    cache.reach_right = right;
    cache.reach_known = true;
  }

  // The size selected last, fitted to its line on first use: fitting
  // renders every fitted glyph, which a size that is only selected (as
  // every font is at load) should not pay for.
  SizeCache *ready_size() {
    if (current && !current->fitted) {
      fit_line(*current);
      current->fitted = true;
    }
    return current;
  }

  SizeCache *cache_for(int pixel_size) {
    for (auto &s : sizes)
      if (s->pixel_size == pixel_size) return s.get();
    if (!scale_face(long(pixel_size) * 64)) return nullptr;
    auto cache = std::make_unique<SizeCache>();
    cache->pixel_size = pixel_size;
    cache->em = long(pixel_size) * 64;
    for (int c = 0; c < GLYPH_COUNT; ++c)
      cache->glyph_index[c] = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
    if (FT_HAS_KERNING(face)) cache->kerning.assign(GLYPH_COUNT * GLYPH_COUNT, KERN_UNKNOWN);
    sizes.push_back(std::move(cache));
    return sizes.back().get();
  }

  const Glyph &glyph(SizeCache &cache, unsigned char c) {
    Glyph &g = cache.glyphs[c];
    if (g.ready) return g;
    g.ready = true;  // a glyph FreeType cannot render stays empty
    if (!scale_face(cache.em)) return g;
    if (FT_Load_Glyph(face, cache.glyph_index[c], FT_LOAD_DEFAULT) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
      return g;
    const FT_Bitmap &bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) return g;
    g.left = slot->bitmap_left;
    g.top = -slot->bitmap_top;
    g.w = static_cast<int>(bm.width);
    g.h = static_cast<int>(bm.rows);
    g.offset = cache.coverage.size();
    cache.coverage.resize(g.offset + static_cast<size_t>(g.w) * g.h);
    uint8_t *out = cache.coverage.data() + g.offset;
    const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
    const int max_gray = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
    for (int row = 0; row < g.h; ++row) {
      // A negative pitch means the rows are stored bottom-up.
      const unsigned char *src = bm.buffer + static_cast<size_t>(bm.pitch < 0 ? g.h - 1 - row : row) * pitch;
      uint8_t *dst = out + static_cast<size_t>(row) * g.w;
      for (int col = 0; col < g.w; ++col) {
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
          dst[col] = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
        else
          dst[col] = static_cast<uint8_t>(max_gray == 255 ? src[col] : src[col] * 255 / max_gray);
      }
    }
    return g;
  }

  int kerning(SizeCache &cache, unsigned char left, unsigned char right) {
    if (cache.kerning.empty()) return 0;
    int16_t &k = cache.kerning[left * GLYPH_COUNT + right];
    if (k != KERN_UNKNOWN) return k;
    FT_Vector delta{0, 0};
    if (!scale_face(cache.em) ||
        FT_Get_Kerning(face, cache.glyph_index[left], cache.glyph_index[right], FT_KERNING_DEFAULT,
                       &delta) != 0)
      delta.x = 0;
    long px = (delta.x + 32) >> 6;
    if (px < -1000) px = -1000;
    if (px > 1000) px = 1000;
    k = static_cast<int16_t>(px);
    return k;
  }

  // Pen advance of the whole string; renders what is not cached yet.
  long long measure(SizeCache &cache, const unsigned char *s) {
    long long width = 0;
    unsigned char prev = 0;
    for (const unsigned char *p = s; *p; ++p) {
      if (p != s) width += kerning(cache, prev, *p);
      width += glyph(cache, *p).advance;
      prev = *p;
    }
    return width;
  }
};

namespace {

// Adds coverage a (0..255) of colour c over pixel d, both 0x00RRGGBB; the
// top byte of d is kept. Red and blue blend together in one multiply.
inline uint32_t blend32(uint32_t d, uint32_t c, uint32_t a) {
  const uint32_t n = a + (a >> 7);  // 0..256, so full coverage is exact
  const uint32_t drb = d & 0xFF00FF;
  const uint32_t dg = d & 0x00FF00;
  const uint32_t rb = (drb + ((((c & 0xFF00FF) - drb) * n + 0x800080) >> 8)) & 0xFF00FF;
  const uint32_t g = (dg + ((((c & 0x00FF00) - dg) * n + 0x008000) >> 8)) & 0x00FF00;
  return (d & 0xFF000000u) | rb | g;
}

inline int mix(int from, int to, int a) { return from + (to - from) * a / 255; }

struct Clip {
  int x0, y0, x1, y1;  // inclusive left/top, exclusive right/bottom
};

Clip clip_of(const BITMAP *bmp) {
  Clip c{0, 0, bmp->w, bmp->h};
  if (bmp->clip) {
    if (bmp->cl > c.x0) c.x0 = bmp->cl;
    if (bmp->ct > c.y0) c.y0 = bmp->ct;
    if (bmp->cr < c.x1) c.x1 = bmp->cr;
    if (bmp->cb < c.y1) c.y1 = bmp->cb;
  }
  return c;
}

// Blends one glyph's coverage with its top-left corner at (gx, gy).
void blend_glyph(BITMAP *bmp, const Clip &clip, const uint8_t *cov, int w, int h, long long gx,
                 long long gy, int color) {
  long long x0 = gx, y0 = gy, x1 = gx + w, y1 = gy + h;
  if (x0 < clip.x0) x0 = clip.x0;
  if (y0 < clip.y0) y0 = clip.y0;
  if (x1 > clip.x1) x1 = clip.x1;
  if (y1 > clip.y1) y1 = clip.y1;
  if (x0 >= x1 || y0 >= y1) return;
  const int sx = static_cast<int>(x0 - gx);
  const int depth = bitmap_color_depth(bmp);

  if (depth == 32 && is_memory_bitmap(bmp)) {
    const uint32_t c = static_cast<uint32_t>(color);
    for (long long y = y0; y < y1; ++y) {
      const uint8_t *src = cov + static_cast<size_t>(y - gy) * w + sx;
      uint32_t *dst = reinterpret_cast<uint32_t *>(bmp->line[y]) + x0;
      const int n = static_cast<int>(x1 - x0);
      for (int i = 0; i < n; ++i) {
        const uint32_t a = src[i];
        if (a == 0) continue;
        dst[i] = a == 255 ? (dst[i] & 0xFF000000u) | (c & 0xFFFFFF) : blend32(dst[i], c, a);
      }
    }
    return;
  }

  // Other depths and video bitmaps: read, mix per channel, write back.
  const int cr = getr_depth(depth, color), cg = getg_depth(depth, color), cb = getb_depth(depth, color);
  for (long long y = y0; y < y1; ++y) {
    const uint8_t *src = cov + static_cast<size_t>(y - gy) * w + sx;
    for (long long x = x0; x < x1; ++x) {
      const int a = src[x - x0];
      if (a == 0) continue;
      const int px = static_cast<int>(x), py = static_cast<int>(y);
      int out = color;
      if (a != 255) {
        int d = 0;
        switch (depth) {
          case 8: d = _getpixel(bmp, px, py); break;
          case 15: d = _getpixel15(bmp, px, py); break;
          case 16: d = _getpixel16(bmp, px, py); break;
          case 24: d = _getpixel24(bmp, px, py); break;
          default: d = _getpixel32(bmp, px, py); break;
        }
        out = makecol_depth(depth, mix(getr_depth(depth, d), cr, a), mix(getg_depth(depth, d), cg, a),
                            mix(getb_depth(depth, d), cb, a));
      }
      switch (depth) {
        case 8: _putpixel(bmp, px, py, out); break;
        case 15: _putpixel15(bmp, px, py, out); break;
        case 16: _putpixel16(bmp, px, py, out); break;
        case 24: _putpixel24(bmp, px, py, out); break;
        default: _putpixel32(bmp, px, py, out); break;
      }
    }
  }
}

enum class Align { Left, Centre, Right };

void draw_text(BITMAP *bmp, ALFONT_FONT *f, int x, int y, int color, int backg, Align align,
               const char *text) {
  if (!f->ready_size()) return;
  SizeCache &cache = *f->current;
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  const long long width = f->measure(cache, s);
  long long pen = x;
  if (align == Align::Centre) pen -= width / 2;
  if (align == Align::Right) pen -= width;

  acquire_bitmap(bmp);
  if (backg != -1 && width > 0) {
    const long long x1 = pen + width - 1, y1 = static_cast<long long>(y) + cache.pixel_size - 1;
    if (pen >= INT_MIN && x1 <= INT_MAX && y1 <= INT_MAX)
      rectfill(bmp, static_cast<int>(pen), y, static_cast<int>(x1), static_cast<int>(y1), backg);
  }
  // The line's own rows bound the text too: a glyph from outside the fitted
  // set (an accented capital in a name from another player) is cut there
  // rather than left behind where no dirty rectangle will repaint it.
  Clip clip = clip_of(bmp);
  if (y > clip.y0) clip.y0 = y;
  if (static_cast<long long>(y) + cache.pixel_size < clip.y1) clip.y1 = y + cache.pixel_size;
  const long long baseline = static_cast<long long>(y) + cache.ascent;
  unsigned char prev = 0;
  for (const unsigned char *p = s; *p; ++p) {
    if (p != s) pen += f->kerning(cache, prev, *p);
    const Glyph &g = cache.glyphs[*p];  // made ready by measure
    if (g.w > 0 && g.h > 0)
      blend_glyph(bmp, clip, cache.coverage.data() + g.offset, g.w, g.h, pen + g.left,
                  baseline + g.top, color);
    pen += g.advance;
    prev = *p;
  }
  release_bitmap(bmp);
}

void vdraw(BITMAP *bmp, ALFONT_FONT *f, int x, int y, int color, int backg, Align align,
           const char *format, va_list args) {
  if (!bmp || !f || !format) return;
  char text[ALFONT_MAX_TEXT + 1];
  if (vsnprintf(text, sizeof text, format, args) < 0) return;
  draw_text(bmp, f, x, y, color, backg, align, text);
}

}  // namespace

int alfont_init(void) {
  if (g_library.started) return ALFONT_OK;
  if (!g_library.ft && FT_Init_FreeType(&g_library.ft) != 0) {
    g_library.ft = nullptr;
    return ALFONT_ERROR;
  }
  g_library.started = true;
  return ALFONT_OK;
}

void alfont_exit(void) {
  g_library.started = false;
  release_library_if_unused();
}

int alfont_text_mode(int mode) {
  const int previous = g_library.text_mode;
  g_library.text_mode = mode;
  return previous;
}

ALFONT_FONT *alfont_load_font_from_mem(const char *data, int data_len) {
  if (!g_library.started || !data || data_len <= 0) return nullptr;
  auto font = std::make_unique<ALFONT_FONT>();
  font->file.assign(data, data + data_len);
  if (FT_New_Memory_Face(g_library.ft, font->file.data(), data_len, 0, &font->face) != 0)
    return nullptr;
  if (alfont_set_font_size(font.get(), INITIAL_PIXEL_SIZE) != ALFONT_OK) {
    FT_Done_Face(font->face);
    return nullptr;
  }
  ++g_library.live_fonts;
  return font.release();
}

int alfont_set_font_size(ALFONT_FONT *f, int pixel_size) {
  if (!f || pixel_size < 1 || pixel_size > MAX_PIXEL_SIZE) return ALFONT_ERROR;
  SizeCache *cache = f->cache_for(pixel_size);
  if (!cache) return ALFONT_ERROR;
  f->current = cache;
  return ALFONT_OK;
}

int alfont_text_height(ALFONT_FONT *f) { return f && f->current ? f->current->pixel_size : 0; }

int alfont_text_length(ALFONT_FONT *f, const char *str) {
  if (!f || !f->ready_size() || !str) return 0;
  const long long width = f->measure(*f->current, reinterpret_cast<const unsigned char *>(str));
  return width > INT_MAX ? INT_MAX : width < INT_MIN ? INT_MIN : static_cast<int>(width);
}

int alfont_ink_reach(ALFONT_FONT *f, int *left, int *right) {
  int l = 0, r = 0;
  const bool ok = f && f->ready_size();
  if (ok) {
    if (!f->current->reach_known) f->measure_reach(*f->current);
    l = f->current->reach_left;
    r = f->current->reach_right;
  }
  if (left) *left = l;
  if (right) *right = r;
  return ok ? ALFONT_OK : ALFONT_ERROR;
}

void alfont_textprintf_aa_ex(BITMAP *bmp, ALFONT_FONT *f, int x, int y, int color, int backg,
                             const char *format, ...) {
  va_list args;
  va_start(args, format);
  vdraw(bmp, f, x, y, color, backg, Align::Left, format, args);
  va_end(args);
}

void alfont_textprintf_centre_aa_ex(BITMAP *bmp, ALFONT_FONT *f, int x, int y, int color,
                                    int backg, const char *format, ...) {
  va_list args;
  va_start(args, format);
  vdraw(bmp, f, x, y, color, backg, Align::Centre, format, args);
  va_end(args);
}

void alfont_textprintf_right_aa_ex(BITMAP *bmp, ALFONT_FONT *f, int x, int y, int color,
                                   int backg, const char *format, ...) {
  va_list args;
  va_start(args, format);
  vdraw(bmp, f, x, y, color, backg, Align::Right, format, args);
  va_end(args);
}

void alfont_destroy_font(ALFONT_FONT *f) {
  if (!f) return;
  FT_Done_Face(f->face);
  delete f;
  --g_library.live_fonts;
  release_library_if_unused();
}
