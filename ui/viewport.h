// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Where the game's 800x600 picture lands on the real screen. Everything the
// game computes (back buffer, dirty rectangles, positions, collisions) stays
// in picture pixels; only the last copy to the screen enlarges, each pixel
// repeated factor times across and down so that edges stay crisp.

struct BITMAP;

enum { PICTURE_W = 800, PICTURE_H = 600, VIEW_MAX_FACTOR = 4 };

// The factor of a window on a desktop of the given size: asked when it is
// 1..VIEW_MAX_FACTOR, whether or not it fits (the player chose it). Any
// other value picks the largest factor up to VIEW_MAX_FACTOR whose window
// leaves about a tenth of each side of the desktop for its panels and
// frame; 1 when none does or the desktop's size is unknown (0 or less).
int window_factor(int asked, int desktop_w, int desktop_h);

// The factor of a full-screen surface of the desktop's own size: the
// largest that fits whole (at most VIEW_MAX_FACTOR), and no more than asked
// when asked is 1..VIEW_MAX_FACTOR. 0 when not even the 800x600 picture
// fits or the size is unknown.
int full_screen_factor(int asked, int desktop_w, int desktop_h);

// One way to open the screen: a window or full screen of w x h pixels,
// showing the picture at factor.
struct ScreenAttempt {
  bool windowed;
  int w, h;
  int factor;
};

// The ways to try, best first, for the "mode" and "scale" settings on a
// desktop of the given size (0 x 0 when unknown). A window: the scaled
// window, then the plain 800x600 one; then, where no window fits (Windows
// clamps a window to the desktop's height, so its frame and title leave
// no 800x600 inside on a desktop 600 pixels high), the full-screen tries.
// Full screen: at the desktop's own size (no change of the monitor's mode),
// then the 800x600 full-screen mode. Fills out and gives the count; a plan
// never holds the same try twice.
enum { SCREEN_ATTEMPTS_MAX = 4 };
int plan_screen(bool windowed, int asked, int desktop_w, int desktop_h, ScreenAttempt out[SCREEN_ATTEMPTS_MAX]);

// Copies the area sx, sy, w, h of src enlarged factor times (1 to
// VIEW_MAX_FACTOR) to dst with its top-left corner at dx, dy: the same
// pixels as stretch_blit(src, dst, sx, sy, w, h, dx, dy, w * factor,
// h * factor) gives, dst's clipping rectangle included, at any colour
// depth. The area is first cut to src, which stretch_blit does not do.
// Each row is written once and repeated by copying it whole.
void scale_area(BITMAP *src, BITMAP *dst, int sx, int sy, int w, int h, int dx, int dy, int factor);

class Viewport {
 public:
  Viewport() = default;
  ~Viewport();
  Viewport(const Viewport &) = delete;
  Viewport &operator=(const Viewport &) = delete;

  int factor = 1;
  int left = 0;  // the picture's top-left corner on the screen
  int top = 0;
  // The picture enlarged, kept only for copies to a screen that is not a
  // memory bitmap: the X11 screen marks a whole screen line changed every
  // time a writer moves to another line, so the enlarged rows are put
  // together here and reach the screen as one blit per area. Made at the
  // first such copy, at the screen's colour depth; null until then.
  BITMAP *enlarged = nullptr;

  // The picture at factor, centred on a screen of screen_w x screen_h (at
  // the top-left corner when it does not fit).
  void place(int new_factor, int screen_w, int screen_h);

  // Copies the picture's area x, y, w, h (clipped to the picture) to its
  // scaled place on target. At factor 1 with no border this is a plain blit.
  void copy_area(BITMAP *picture, BITMAP *target, int x, int y, int w, int h);
  // The same through the enlarged copy, as copy_area does for a screen
  // that is not a memory bitmap; x, y, w, h must lie in the picture.
  void copy_area_enlarged(BITMAP *picture, BITMAP *target, int x, int y, int w, int h);
  // The whole picture, as the front screens show it each pass.
  void copy_whole(BITMAP *picture, BITMAP *target);
  // Paints everything around the picture black. Once, when the screen
  // opens: no later copy touches the borders.
  void clear_borders(BITMAP *target) const;
  // Frees the enlarged copy; for shutdown, before Allegro goes.
  void release();
};

// The screen's viewport, set by start-up when it opens the screen. Until
// then (and in tests and benchmarks) the picture is the screen, 1:1.
extern Viewport g_viewport;
