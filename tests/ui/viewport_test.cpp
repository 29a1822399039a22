// SPDX-License-Identifier: GPL-2.0-or-later
// The enlarged picture: which factor a desktop gets, which screens start-up
// tries in which order, and that the last copy repeats whole pixels at
// their place and nowhere else.
#include "ui/viewport.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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
  ScreenAttempt first, second;
};

TEST(ViewFactor, ScreensTriedInOrder) {
  const PlanCase cases[] = {
      {"scaled window, then the plain one", true, 0, 2560, 1440, 2, {true, 1600, 1200, 2}, {true, 800, 600, 1}},
      {"fixed factor too big still asked first", true, 4, 1366, 768, 2, {true, 3200, 2400, 4}, {true, 800, 600, 1}},
      {"plain window only", true, 0, 1024, 768, 1, {true, 800, 600, 1}, {}},
      {"unknown desktop", true, 0, 0, 0, 1, {true, 800, 600, 1}, {}},
      {"desktop-sized full screen, then 800x600", false, 0, 2560, 1440, 2, {false, 2560, 1440, 2}, {false, 800, 600, 1}},
      {"full screen at 1x centred", false, 0, 1920, 1080, 2, {false, 1920, 1080, 1}, {false, 800, 600, 1}},
      {"desktop already 800x600: one try", false, 0, 800, 600, 1, {false, 800, 600, 1}, {}},
      {"desktop too small: the old mode", false, 0, 640, 480, 1, {false, 800, 600, 1}, {}},
      {"unknown desktop: the old mode", false, 3, 0, 0, 1, {false, 800, 600, 1}, {}},
  };
  for (const PlanCase &c : cases) {
    ScreenAttempt out[2] = {};
    const int n = plan_screen(c.windowed, c.asked, c.desktop_w, c.desktop_h, out);
    ASSERT_EQ(c.count, n) << c.what;
    const ScreenAttempt *want[2] = {&c.first, &c.second};
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(want[i]->windowed, out[i].windowed) << c.what << " try " << i;
      EXPECT_EQ(want[i]->w, out[i].w) << c.what << " try " << i;
      EXPECT_EQ(want[i]->h, out[i].h) << c.what << " try " << i;
      EXPECT_EQ(want[i]->factor, out[i].factor) << c.what << " try " << i;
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

}  // namespace
