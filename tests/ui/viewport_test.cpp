// SPDX-License-Identifier: GPL-2.0-or-later
// The enlarged picture: which factor a desktop gets, which screens start-up
// tries in which order, and that the last copy repeats whole pixels at
// their place and nowhere else.
#include "ui/viewport.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "tests/test_support.h"

namespace {

struct FactorCase {
  int desktop_w, desktop_h;
  int asked;
  int window;       // window_factor
  int full_screen;  // full_screen_factor
};

TEST(ViewFactor, ByDesktopAndSetting) {
  const FactorCase cases[] = {
      // Automatic: the window leaves about a tenth of each side free, full
      // screen uses all of it.
      {800, 600, 0, 1, 1},
      {1366, 768, 0, 1, 1},
      {1920, 1080, 0, 1, 1},
      {2560, 1440, 0, 2, 2},
      {3840, 2160, 0, 3, 3},
      {7680, 4320, 0, 4, 4},  // never more than 4
      // Both sides count: height alone keeps a wide desktop at 1.
      {3840, 1080, 0, 1, 1},
      // The tenth, at the edge of 1600x1200 fitting.
      {1778, 1334, 0, 2, 2},
      {1777, 1334, 0, 1, 2},
      {1778, 1333, 0, 1, 2},
      {1600, 1200, 0, 1, 2},
      // Fixed factors: a window gets what was asked even when it does not
      // fit; full screen gets at most what fits.
      {1366, 768, 2, 2, 1},
      {1920, 1080, 3, 3, 1},
      {2560, 1440, 4, 4, 2},
      {3840, 2160, 1, 1, 1},
      {3840, 2160, 2, 2, 2},
      {800, 600, 4, 4, 1},
      // Out of range is automatic.
      {2560, 1440, 5, 2, 2},
      {2560, 1440, -1, 2, 2},
      // Smaller than the picture, or unknown: a plain window; full screen
      // has nothing at the desktop's size to offer.
      {640, 480, 0, 1, 0},
      {640, 480, 2, 2, 0},
      {0, 0, 0, 1, 0},
      {-1, 768, 0, 1, 0},
  };
  for (const FactorCase &c : cases) {
    EXPECT_EQ(c.window, window_factor(c.asked, c.desktop_w, c.desktop_h))
        << "window " << c.desktop_w << "x" << c.desktop_h << " asked " << c.asked;
    EXPECT_EQ(c.full_screen, full_screen_factor(c.asked, c.desktop_w, c.desktop_h))
        << "full screen " << c.desktop_w << "x" << c.desktop_h << " asked " << c.asked;
  }
}

struct PlanCase {
  const char *what;
  bool windowed;
  int asked, desktop_w, desktop_h;
  int count;
  ScreenAttempt tries[SCREEN_ATTEMPTS_MAX];
};

TEST(ViewFactor, ScreensTriedInOrder) {
  const PlanCase cases[] = {
      {"scaled window, then the plain one, then full screen",
       true,
       0,
       2560,
       1440,
       4,
       {{true, 1600, 1200, 2}, {true, 800, 600, 1}, {false, 2560, 1440, 2}, {false, 800, 600, 1}}},
      {"fixed factor too big still asked first",
       true,
       4,
       1366,
       768,
       4,
       {{true, 3200, 2400, 4}, {true, 800, 600, 1}, {false, 1366, 768, 1}, {false, 800, 600, 1}}},
      {"plain window", true, 0, 1024, 768, 3, {{true, 800, 600, 1}, {false, 1024, 768, 1}, {false, 800, 600, 1}}},
      // A netbook: no window with an 800x600 inside fits 600 rows, so
      // full screen at the desktop's size follows, the picture at 1x.
      {"window, then the desktop-sized full screen",
       true,
       0,
       1024,
       600,
       3,
       {{true, 800, 600, 1}, {false, 1024, 600, 1}, {false, 800, 600, 1}}},
      {"desktop of 800x600: window, then its own mode", true, 0, 800, 600, 2, {{true, 800, 600, 1}, {false, 800, 600, 1}}},
      {"desktop too small for the picture: window, then the mode",
       true,
       0,
       1024,
       576,
       2,
       {{true, 800, 600, 1}, {false, 800, 600, 1}}},
      {"unknown desktop", true, 0, 0, 0, 2, {{true, 800, 600, 1}, {false, 800, 600, 1}}},
      {"desktop-sized full screen, then 800x600", false, 0, 2560, 1440, 2, {{false, 2560, 1440, 2}, {false, 800, 600, 1}}},
      {"full screen at 1x centred", false, 0, 1920, 1080, 2, {{false, 1920, 1080, 1}, {false, 800, 600, 1}}},
      {"desktop already 800x600: one try", false, 0, 800, 600, 1, {{false, 800, 600, 1}}},
      {"desktop too small: the old mode", false, 0, 640, 480, 1, {{false, 800, 600, 1}}},
      {"unknown desktop: the old mode", false, 3, 0, 0, 1, {{false, 800, 600, 1}}},
  };
  for (const PlanCase &c : cases) {
    ScreenAttempt out[SCREEN_ATTEMPTS_MAX] = {};
    const int n = plan_screen(c.windowed, c.asked, c.desktop_w, c.desktop_h, out);
    ASSERT_EQ(c.count, n) << c.what;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(c.tries[i].windowed, out[i].windowed) << c.what << " try " << i;
      EXPECT_EQ(c.tries[i].w, out[i].w) << c.what << " try " << i;
      EXPECT_EQ(c.tries[i].h, out[i].h) << c.what << " try " << i;
      EXPECT_EQ(c.tries[i].factor, out[i].factor) << c.what << " try " << i;
    }
  }
}

TEST(ViewPlace, CentredOrAtTheCorner) {
  struct {
    int factor, w, h, left, top;
  } cases[] = {
      {1, 800, 600, 0, 0},    {2, 1600, 1200, 0, 0},  {1, 1920, 1080, 560, 240},
      {2, 2560, 1440, 480, 120}, {3, 3840, 2160, 720, 180}, {2, 1366, 768, 0, 0},
      {0, 1000, 700, 100, 50},  // a factor below 1 is 1
  };
  for (const auto &c : cases) {
    Viewport v;
    v.place(c.factor, c.w, c.h);
    EXPECT_EQ(c.factor < 1 ? 1 : c.factor, v.factor);
    EXPECT_EQ(c.left, v.left) << c.w << "x" << c.h << " at " << c.factor;
    EXPECT_EQ(c.top, v.top) << c.w << "x" << c.h << " at " << c.factor;
  }
}

// A noisy 800x600 picture, so that a pixel taken from the wrong place
// shows, and screens filled with a colour the picture never holds.
class ViewCopy : public ::testing::Test {
 protected:
  static constexpr uint32_t kUntouched = 0x00ff00ffu;  // magenta, as 32-bit pixels hold it

  void SetUp() override {
    ensure_headless_allegro(32);
    picture = create_bitmap(PICTURE_W, PICTURE_H);
    std::srand(7);
    for (int y = 0; y < PICTURE_H; ++y) {
      for (int x = 0; x < PICTURE_W; ++x) {
        uint32_t c = static_cast<uint32_t>(std::rand()) & 0xffffffu;
        if (c == kUntouched || c == 0) c = 0x123456u;
        reinterpret_cast<uint32_t *>(picture->line[y])[x] = c;
      }
    }
  }
  void TearDown() override {
    if (target != nullptr) destroy_bitmap(target);
    destroy_bitmap(picture);
  }

  void open_screen(int factor, int w, int h) {
    target = create_bitmap(w, h);
    clear_to_color(target, makecol(255, 0, 255));
    view.place(factor, w, h);
  }

  // Counts screen pixels that differ from what they should be: the picture
  // pixel (x / factor, y / factor) inside the scaled area x, y, w, h (in
  // picture pixels), else `outside`.
  long wrong_pixels(int x, int y, int w, int h, uint32_t outside) const {
    const int k = view.factor;
    long bad = 0;
    for (int sy = 0; sy < target->h; ++sy) {
      const uint32_t *row = reinterpret_cast<const uint32_t *>(target->line[sy]);
      const int py = sy - view.top;
      for (int sx = 0; sx < target->w; ++sx) {
        const int px = sx - view.left;
        const bool inside = px >= x * k && px < (x + w) * k && py >= y * k && py < (y + h) * k;
        const uint32_t want =
            inside ? reinterpret_cast<const uint32_t *>(picture->line[py / k])[px / k] : outside;
        bad += row[sx] != want;
      }
    }
    return bad;
  }

  BITMAP *picture = nullptr;
  BITMAP *target = nullptr;
  Viewport view;
};

struct ScreenCase {
  int factor, w, h;
};

std::ostream &operator<<(std::ostream &out, const ScreenCase &c) {
  return out << c.w << "x" << c.h << " at " << c.factor << "x";
}

class ViewCopyScreens : public ViewCopy, public ::testing::WithParamInterface<ScreenCase> {};

// Full screen and windows: the whole picture enlarged and centred, black
// all round it, and nothing of the borders painted over by the picture.
TEST_P(ViewCopyScreens, WholePictureCentredInBlack) {
  const ScreenCase c = GetParam();
  open_screen(c.factor, c.w, c.h);
  view.clear_borders(target);
  // The borders alone first: the picture's place is left as it was.
  long outside_black = 0, inside_untouched = 0;
  for (int sy = 0; sy < target->h; ++sy) {
    for (int sx = 0; sx < target->w; ++sx) {
      const uint32_t p = reinterpret_cast<const uint32_t *>(target->line[sy])[sx];
      const bool inside = sx >= view.left && sx < view.left + PICTURE_W * c.factor && sy >= view.top &&
                          sy < view.top + PICTURE_H * c.factor;
      if (inside) inside_untouched += p == kUntouched;
      else outside_black += p == 0;
    }
  }
  EXPECT_EQ(long(PICTURE_W) * PICTURE_H * c.factor * c.factor, inside_untouched);
  EXPECT_EQ(long(c.w) * c.h - long(PICTURE_W) * PICTURE_H * c.factor * c.factor, outside_black);
  view.copy_whole(picture, target);
  EXPECT_EQ(0, wrong_pixels(0, 0, PICTURE_W, PICTURE_H, 0));
}

INSTANTIATE_TEST_SUITE_P(Screens, ViewCopyScreens,
                         ::testing::Values(ScreenCase{1, 800, 600}, ScreenCase{1, 1920, 1080},
                                           ScreenCase{2, 1600, 1200}, ScreenCase{2, 2560, 1440},
                                           ScreenCase{3, 2400, 1800}, ScreenCase{4, 3200, 2400}),
                         [](const ::testing::TestParamInfo<ScreenCase> &info) {
                           return "x" + std::to_string(info.param.factor) + "_" + std::to_string(info.param.w) +
                                  "x" + std::to_string(info.param.h);
                         });

// One dirty area lands on its own scaled place only, cut to the picture
// when it reaches past it, as a tank at the edge makes it do.
TEST_F(ViewCopy, AreaLandsAtItsScaledPlaceOnly) {
  struct {
    int x, y, w, h;              // as the dirty list gives it
    int cx, cy, cw, ch;          // what of it lies in the picture
  } areas[] = {
      {100, 50, 33, 17, 100, 50, 33, 17},
      {-5, -7, 20, 20, 0, 0, 15, 13},
      {790, 595, 30, 30, 790, 595, 10, 5},
      {0, 0, 1, 1, 0, 0, 1, 1},
      {805, 10, 10, 10, 0, 0, 0, 0},  // wholly outside: nothing
  };
  for (int factor = 1; factor <= 3; ++factor) {
    for (const auto &a : areas) {
      if (target != nullptr) destroy_bitmap(target);
      target = nullptr;
      // A border on every side, so that a stray pixel has somewhere to land.
      open_screen(factor, PICTURE_W * factor + 64, PICTURE_H * factor + 40);
      view.copy_area(picture, target, a.x, a.y, a.w, a.h);
      EXPECT_EQ(0, wrong_pixels(a.cx, a.cy, a.cw, a.ch, kUntouched))
          << "area " << a.x << "," << a.y << " " << a.w << "x" << a.h << " at " << factor;
    }
  }
}

// The scaler against stretch_blit, byte for byte, at every factor and
// colour depth: areas inside the picture, at each of its edges and corners,
// reaching past it, and destinations cut by the target's clipping
// rectangle on every side (a cut may fall inside a pixel's copies).
struct ScaleCase {
  const char *what;
  int sx, sy, w, h;    // in the 53x41 source; cut to it before either copy
  int dx, dy;          // in the target
  int cl, ct, cr, cb;  // target clipping rectangle (exclusive right, bottom)
};

TEST(Scaler, SameBytesAsStretchBlit) {
  const int kSrcW = 53, kSrcH = 41, kDstW = 230, kDstH = 190;
  const ScaleCase cases[] = {
      {"inside", 10, 7, 20, 13, 9, 11, 0, 0, kDstW, kDstH},
      {"one pixel", 0, 0, 1, 1, 0, 0, 0, 0, kDstW, kDstH},
      {"top-left corner", 0, 0, 17, 9, 0, 0, 0, 0, kDstW, kDstH},
      {"right edge", 40, 5, 13, 20, 3, 4, 0, 0, kDstW, kDstH},
      {"bottom edge", 4, 30, 30, 11, 5, 2, 0, 0, kDstW, kDstH},
      {"bottom-right corner", 45, 33, 8, 8, 31, 17, 0, 0, kDstW, kDstH},
      {"whole source", 0, 0, kSrcW, kSrcH, 1, 2, 0, 0, kDstW, kDstH},
      {"past the right and bottom edges", 50, 38, 10, 10, 7, 7, 0, 0, kDstW, kDstH},
      {"past the left and top edges", -3, -2, 9, 8, 20, 20, 0, 0, kDstW, kDstH},
      {"cut on the left inside a pixel", 3, 3, 12, 6, 11, 5, 13, 0, kDstW, kDstH},
      {"cut on the top inside a pixel", 3, 3, 12, 6, 11, 5, 0, 6, kDstW, kDstH},
      {"cut on the right inside a pixel", 3, 3, 12, 6, 11, 5, 0, 0, 36, kDstH},
      {"cut on the bottom inside a pixel", 3, 3, 12, 6, 11, 5, 0, 0, kDstW, 18},
      {"cut on all sides", 0, 0, 30, 20, 2, 3, 7, 9, 61, 40},
      {"reaching past the target", 20, 10, 33, 31, 150, 120, 0, 0, kDstW, kDstH},
      {"starting before the target", 5, 5, 20, 20, -7, -5, 0, 0, kDstW, kDstH},
      {"wholly clipped away", 5, 5, 10, 10, 100, 100, 0, 0, 50, 50},
  };
  const int depths[] = {8, 15, 16, 24, 32};
  for (int depth : depths) {
    ensure_headless_allegro(depth);
    BITMAP *src = create_bitmap(kSrcW, kSrcH);
    BITMAP *want = create_bitmap(kDstW, kDstH);
    BITMAP *got = create_bitmap(kDstW, kDstH);
    ASSERT_TRUE(src && want && got);
    const int bytes = (bitmap_color_depth(src) + 7) / 8;
    std::srand(depth);
    for (int y = 0; y < kSrcH; ++y)
      for (int x = 0; x < kSrcW * bytes; ++x) src->line[y][x] = static_cast<unsigned char>(std::rand());
    for (int factor = 2; factor <= VIEW_MAX_FACTOR; ++factor) {
      for (const ScaleCase &c : cases) {
        for (BITMAP *b : {want, got}) {
          set_clip_rect(b, 0, 0, kDstW - 1, kDstH - 1);
          for (int y = 0; y < kDstH; ++y) std::memset(b->line[y], 0xa5, kDstW * bytes);
          set_clip_rect(b, c.cl, c.ct, c.cr - 1, c.cb - 1);
        }
        // stretch_blit reads past its source unchecked: give it the area cut
        // to the source, with the destination moved by as much.
        int sx = c.sx, sy = c.sy, w = c.w, h = c.h, dx = c.dx, dy = c.dy;
        if (sx < 0) {
          w += sx;
          dx -= sx * factor;
          sx = 0;
        }
        if (sy < 0) {
          h += sy;
          dy -= sy * factor;
          sy = 0;
        }
        if (sx + w > kSrcW) w = kSrcW - sx;
        if (sy + h > kSrcH) h = kSrcH - sy;
        stretch_blit(src, want, sx, sy, w, h, dx, dy, w * factor, h * factor);
        scale_area(src, got, c.sx, c.sy, c.w, c.h, c.dx, c.dy, factor);
        long differing = 0;
        for (int y = 0; y < kDstH; ++y)
          differing += std::memcmp(want->line[y], got->line[y], kDstW * bytes) != 0;
        EXPECT_EQ(0, differing) << c.what << " at " << factor << "x, " << depth << " bpp (rows differing)";
      }
    }
    destroy_bitmap(got);
    destroy_bitmap(want);
    destroy_bitmap(src);
  }
  ensure_headless_allegro(32);
}

// The copy to a screen that is not a memory bitmap goes through the
// enlarged picture: the same pixels land, and only the area's own.
TEST_F(ViewCopy, EnlargedCopyLandsLikeTheDirectOne) {
  const struct {
    int x, y, w, h;
  } areas[] = {{0, 0, 37, 23}, {781, 590, 19, 10}, {300, 200, 1, 1}, {0, 0, PICTURE_W, PICTURE_H}};
  for (int factor = 2; factor <= VIEW_MAX_FACTOR; ++factor) {
    for (const auto &a : areas) {
      if (target != nullptr) destroy_bitmap(target);
      target = nullptr;
      open_screen(factor, PICTURE_W * factor + 64, PICTURE_H * factor + 40);
      view.copy_area_enlarged(picture, target, a.x, a.y, a.w, a.h);
      EXPECT_EQ(0, wrong_pixels(a.x, a.y, a.w, a.h, kUntouched))
          << "area " << a.x << "," << a.y << " " << a.w << "x" << a.h << " at " << factor;
    }
  }
}

}  // namespace
