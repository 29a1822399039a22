// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/viewport.h"

#include <allegro.h>

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

Viewport g_viewport;

namespace {

bool fixed_factor(int asked) { return asked >= 1 && asked <= VIEW_MAX_FACTOR; }

// The largest factor up to VIEW_MAX_FACTOR whose picture fits in w x h; 0
// when none does. In 64 bits: a desktop size near INT_MAX times 10 must
// not overflow.
int largest_fit(long long w, long long h) {
  int k = VIEW_MAX_FACTOR;
  while (k > 0 && (PICTURE_W * k > w || PICTURE_H * k > h)) --k;
  return k;
}

}  // namespace

int window_factor(int asked, int desktop_w, int desktop_h) {
  if (fixed_factor(asked)) return asked;
  if (desktop_w <= 0 || desktop_h <= 0) return 1;
  // Nine tenths of each side, in whole pixels: room for the panels and the
  // window's own frame, which the desktop size does not subtract.
  const int k = largest_fit(desktop_w * 9LL / 10, desktop_h * 9LL / 10);
  return k > 0 ? k : 1;
}

int full_screen_factor(int asked, int desktop_w, int desktop_h) {
  if (desktop_w <= 0 || desktop_h <= 0) return 0;
  const int k = largest_fit(desktop_w, desktop_h);
  return fixed_factor(asked) && asked < k ? asked : k;
}

int plan_screen(bool windowed, int asked, int desktop_w, int desktop_h, ScreenAttempt out[SCREEN_ATTEMPTS_MAX]) {
  int n = 0;
  if (windowed) {
    const int k = window_factor(asked, desktop_w, desktop_h);
    if (k > 1) out[n++] = ScreenAttempt{true, PICTURE_W * k, PICTURE_H * k, k};
    out[n++] = ScreenAttempt{true, PICTURE_W, PICTURE_H, 1};
  }
  const int k = full_screen_factor(asked, desktop_w, desktop_h);
  // The desktop's own size is the mode the monitor shows already, so
  // asking for it switches nothing.
  if (k > 0 && (desktop_w != PICTURE_W || desktop_h != PICTURE_H))
    out[n++] = ScreenAttempt{false, desktop_w, desktop_h, k};
  out[n++] = ScreenAttempt{false, PICTURE_W, PICTURE_H, 1};
  return n;
}

namespace {

// One enlarged row: n destination pixels starting `lead` pixels into the
// copies of source pixel s[0]. Whole runs of K copies in the middle, with
// K known to the compiler so the inner loop unrolls.
template <typename Pixel, int K>
void widen_row(const Pixel *s, Pixel *d, int lead, int n) {
  if (lead > 0) {
    const Pixel v = *s++;
    for (; lead < K && n > 0; ++lead, --n) *d++ = v;
  }
  for (; n >= K; n -= K) {
    const Pixel v = *s++;
    for (int i = 0; i < K; ++i) d[i] = v;
    d += K;
  }
  for (int i = 0; i < n; ++i) d[i] = *s;
}

// Three-byte pixels, moved as their bytes.
struct Pixel24 {
  uint8_t b[3];
};

template <typename Pixel>
void widen_row_any(const uint8_t *s, uint8_t *d, int lead, int n, int k) {
  const Pixel *sp = reinterpret_cast<const Pixel *>(s);
  Pixel *dp = reinterpret_cast<Pixel *>(d);
  switch (k) {
    case 2:
      widen_row<Pixel, 2>(sp, dp, lead, n);
      break;
    case 3:
      widen_row<Pixel, 3>(sp, dp, lead, n);
      break;
    case 4:
      widen_row<Pixel, 4>(sp, dp, lead, n);
      break;
    default:
      widen_row<Pixel, 1>(sp, dp, lead, n);
      break;
  }
}

#if defined(__SSE2__)
// 32-bit pixels four at a time: K shuffles of four source pixels give the
// 4 * K destination pixels, each pixel repeated K times in order.
template <int K>
void widen_row32(const uint32_t *s, uint32_t *d, int lead, int n) {
  if (lead > 0) {
    const uint32_t v = *s++;
    for (; lead < K && n > 0; ++lead, --n) *d++ = v;
  }
  for (; n >= 4 * K; n -= 4 * K, s += 4, d += 4 * K) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    __m128i *out = reinterpret_cast<__m128i *>(d);
    if (K == 2) {
      _mm_storeu_si128(out, _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 1, 0, 0)));
      _mm_storeu_si128(out + 1, _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 2, 2)));
    } else if (K == 3) {
      _mm_storeu_si128(out, _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 0, 0, 0)));
      _mm_storeu_si128(out + 1, _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 1, 1)));
      _mm_storeu_si128(out + 2, _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 2)));
    } else {
      _mm_storeu_si128(out, _mm_shuffle_epi32(p, _MM_SHUFFLE(0, 0, 0, 0)));
      _mm_storeu_si128(out + 1, _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 1, 1, 1)));
      _mm_storeu_si128(out + 2, _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 2, 2)));
      _mm_storeu_si128(out + 3, _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 3)));
    }
  }
  widen_row<uint32_t, K>(s, d, 0, n);
}

template <>
void widen_row_any<uint32_t>(const uint8_t *s, uint8_t *d, int lead, int n, int k) {
  const uint32_t *sp = reinterpret_cast<const uint32_t *>(s);
  uint32_t *dp = reinterpret_cast<uint32_t *>(d);
  switch (k) {
    case 2:
      widen_row32<2>(sp, dp, lead, n);
      break;
    case 3:
      widen_row32<3>(sp, dp, lead, n);
      break;
    case 4:
      widen_row32<4>(sp, dp, lead, n);
      break;
    default:
      widen_row<uint32_t, 1>(sp, dp, lead, n);
      break;
  }
}
#endif

}  // namespace

void scale_area(BITMAP *src, BITMAP *dst, int sx, int sy, int w, int h, int dx, int dy, int factor) {
  if (src == nullptr || dst == nullptr || factor < 1 || factor > VIEW_MAX_FACTOR) return;
  const int k = factor;
  // The area cut to the source; the destination moves with its corner.
  if (sx < 0) {
    w += sx;
    dx -= sx * k;
    sx = 0;
  }
  if (sy < 0) {
    h += sy;
    dy -= sy * k;
    sy = 0;
  }
  if (sx + w > src->w) w = src->w - sx;
  if (sy + h > src->h) h = src->h - sy;
  if (w <= 0 || h <= 0) return;
  // The destination cut to dst's clipping rectangle, as stretch_blit cuts
  // it; a cut destination pixel X still shows source pixel
  // sx + (X - dx) / k, since stretch_blit steps through the cut part.
  int x1 = dx, y1 = dy, x2 = dx + w * k, y2 = dy + h * k;
  if (dst->clip) {
    if (x1 < dst->cl) x1 = dst->cl;
    if (y1 < dst->ct) y1 = dst->ct;
    if (x2 > dst->cr) x2 = dst->cr;
    if (y2 > dst->cb) y2 = dst->cb;
  }
  if (x1 >= x2 || y1 >= y2) return;
  const int depth = bitmap_color_depth(dst);
  const int size = depth == 8 ? 1 : depth <= 16 ? 2 : depth == 24 ? 3 : 4;
  const int first = sx + (x1 - dx) / k;  // source pixel of the first column
  const int lead = (x1 - dx) % k;        // its copies already cut away
  const int n = x2 - x1;
  const size_t row_bytes = static_cast<size_t>(n) * size;

  bmp_select(dst);
  const uint8_t *widened = nullptr;  // the destination row last widened
  int widened_from = -1;             // and the source row it shows
  for (int y = y1; y < y2; ++y) {
    const int from = sy + (y - dy) / k;
    uint8_t *d = reinterpret_cast<uint8_t *>(bmp_write_line(dst, y)) + static_cast<size_t>(x1) * size;
    if (from == widened_from) {
      std::memcpy(d, widened, row_bytes);
      continue;
    }
    const uint8_t *s = src->line[from] + static_cast<size_t>(first) * size;
    switch (size) {
      case 1:
        widen_row_any<uint8_t>(s, d, lead, n, k);
        break;
      case 2:
        widen_row_any<uint16_t>(s, d, lead, n, k);
        break;
      case 3:
        widen_row_any<Pixel24>(s, d, lead, n, k);
        break;
      default:
        widen_row_any<uint32_t>(s, d, lead, n, k);
        break;
    }
    widened = d;
    widened_from = from;
  }
  bmp_unwrite_line(dst);
}

void Viewport::place(int new_factor, int screen_w, int screen_h) {
  factor = new_factor >= 1 ? new_factor : 1;
  left = (screen_w - PICTURE_W * factor) / 2;
  top = (screen_h - PICTURE_H * factor) / 2;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
}

Viewport::~Viewport() { release(); }

void Viewport::release() {
  if (enlarged != nullptr) destroy_bitmap(enlarged);
  enlarged = nullptr;
}

void Viewport::copy_area(BITMAP *picture, BITMAP *target, int x, int y, int w, int h) {
  if (picture == nullptr || target == nullptr) return;
  // A dirty rectangle may reach past the picture (a tank at the edge).
  int x2 = x + w, y2 = y + h;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x2 > picture->w) x2 = picture->w;
  if (y2 > picture->h) y2 = picture->h;
  if (x2 <= x || y2 <= y) return;
  w = x2 - x;
  h = y2 - y;
  if (factor == 1) {
    blit(picture, target, x, y, left + x, top + y, w, h);
    return;
  }
  if (is_memory_bitmap(target)) {
    scale_area(picture, target, x, y, w, h, left + x * factor, top + y * factor, factor);
  } else {
    copy_area_enlarged(picture, target, x, y, w, h);
  }
}

void Viewport::copy_area_enlarged(BITMAP *picture, BITMAP *target, int x, int y, int w, int h) {
  const int k = factor;
  const int depth = bitmap_color_depth(target);
  if (enlarged != nullptr && (enlarged->w != picture->w * k || enlarged->h != picture->h * k ||
                              bitmap_color_depth(enlarged) != depth))
    release();
  if (enlarged == nullptr) enlarged = create_bitmap_ex(depth, picture->w * k, picture->h * k);
  if (enlarged == nullptr) {
    // Out of memory: slower, line by line, but the same picture.
    stretch_blit(picture, target, x, y, w, h, left + x * k, top + y * k, w * k, h * k);
    return;
  }
  scale_area(picture, enlarged, x, y, w, h, x * k, y * k, k);
  blit(enlarged, target, x * k, y * k, left + x * k, top + y * k, w * k, h * k);
}

void Viewport::copy_whole(BITMAP *picture, BITMAP *target) {
  if (picture == nullptr) return;
  copy_area(picture, target, 0, 0, picture->w, picture->h);
}

void Viewport::clear_borders(BITMAP *target) const {
  if (target == nullptr) return;
  const int black = makecol(0, 0, 0);
  const int right = left + PICTURE_W * factor;  // first column past the picture
  const int bottom = top + PICTURE_H * factor;  // first row below it
  if (top > 0) rectfill(target, 0, 0, target->w - 1, top - 1, black);
  if (bottom < target->h) rectfill(target, 0, bottom, target->w - 1, target->h - 1, black);
  if (left > 0) rectfill(target, 0, top, left - 1, bottom - 1, black);
  if (right < target->w) rectfill(target, right, top, target->w - 1, bottom - 1, black);
}
