// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The areas drawn in a frame. Only they (and those of the frame before, to
// wipe what moved away) are copied from the back buffer to the screen, each
// pixel once.
#include <cstdint>

struct BITMAP;
class Viewport;

// Corners inclusive.
struct DirtyRect {
  int32_t x1, y1, x2, y2;
};

class DirtyRects {
 public:
  DirtyRects();
  ~DirtyRects();
  DirtyRects(const DirtyRects &) = delete;
  DirtyRects &operator=(const DirtyRects &) = delete;

  void add_corners(int x1, int y1, int x2, int y2);
  void add_area(int x, int y, int w, int h);
  // Cuts previous + current into rectangles that share no pixel.
  void merge();
  // Merged rectangle i; false (outputs untouched) when out of range.
  bool get_rect(int i, int *x, int *y, int *w, int *h) const;
  // current becomes previous; current and merged are emptied.
  void end_frame();
  // The frame's end: merge, copy each merged area from source to the
  // screen, at its place in the screen's viewport (g_viewport).
  void flush(BITMAP *source);
  // The same onto any target (the screen above; a memory bitmap headless),
  // 1:1 or through the given viewport.
  void flush_to(BITMAP *source, BITMAP *target);
  void flush_to(BITMAP *source, BITMAP *target, Viewport &view);
  // The frame's start: puts the backdrop back into the back buffer wherever
  // the buffer may hold drawing, which is inside the previous frame's areas
  // and those already added in this one. Everything else still shows the
  // backdrop, as long as all drawing stays inside the areas it reports, so
  // the buffer ends up as a full rebuild would leave it. A back buffer not
  // seen before is restored whole.
  void restore(BITMAP *backdrop, BITMAP *back);
  // Whether an area of the previous frame, or one added in this frame from
  // index first on, shares a pixel with the given area.
  bool touches(int x, int y, int w, int h) const;
  bool added_touches(int first, int x, int y, int w, int h) const;

  DirtyRect *previous;
  int previous_count;
  DirtyRect *current;
  int current_count;
  DirtyRect *merged;
  int merged_count;
  int capacity;
  // The back buffer restore() last worked on.
  BITMAP *restored_back;

 private:
  // Doubles the capacity (0 becomes 50) until it holds needed elements.
  void grow(int needed);
  void append_merged(int x1, int y1, int x2, int y2);
};
