// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/dirty_rects.h"

#include <allegro.h>

#include <cstdlib>

#include "ui/viewport.h"

DirtyRects::DirtyRects()
    : previous(nullptr),
      previous_count(0),
      current(nullptr),
      current_count(0),
      merged(nullptr),
      merged_count(0),
      capacity(0),
      restored_back(nullptr) {}

DirtyRects::~DirtyRects() {
  std::free(previous);
  std::free(current);
  std::free(merged);
  previous = current = merged = nullptr;
  previous_count = current_count = merged_count = 0;
  capacity = 0;
}

void DirtyRects::grow(int needed) {
  if (needed <= capacity) return;
  int grown = capacity;
  while (grown < needed) grown = grown == 0 ? 50 : grown * 2;
  // All three arrays share one capacity so end_frame can swap them freely.
  // Out of memory keeps the old arrays; the caller then drops the rectangle.
  size_t bytes = sizeof(DirtyRect) * static_cast<size_t>(grown);
  DirtyRect *p = static_cast<DirtyRect *>(std::realloc(previous, bytes));
  if (p == nullptr) return;
  previous = p;
  DirtyRect *c = static_cast<DirtyRect *>(std::realloc(current, bytes));
  if (c == nullptr) return;
  current = c;
  DirtyRect *m = static_cast<DirtyRect *>(std::realloc(merged, bytes));
  if (m == nullptr) return;
  merged = m;
  capacity = grown;
}

void DirtyRects::add_corners(int x1, int y1, int x2, int y2) {
  grow(current_count + 1);
  if (current_count + 1 > capacity) return;
  current[current_count++] = DirtyRect{x1, y1, x2, y2};
}

void DirtyRects::add_area(int x, int y, int w, int h) { add_corners(x, y, x + w - 1, y + h - 1); }

void DirtyRects::append_merged(int x1, int y1, int x2, int y2) {
  grow(merged_count + 1);
  if (merged_count + 1 > capacity) return;
  merged[merged_count++] = DirtyRect{x1, y1, x2, y2};
}

namespace {

bool in_range(int v, int lo, int hi) { return lo <= v && v <= hi; }

bool ranges_overlap(int a1, int a2, int b1, int b2) {
  return in_range(a1, b1, b2) || in_range(a2, b1, b2) || in_range(b1, a1, a2) ||
         in_range(b2, a1, a2);
}

}  // namespace

void DirtyRects::merge() {
  grow(previous_count + current_count);
  merged_count = 0;
  for (int i = 0; i < previous_count && merged_count < capacity; ++i) merged[merged_count++] = previous[i];
  for (int i = 0; i < current_count && merged_count < capacity; ++i) merged[merged_count++] = current[i];

  bool changed = true;
  while (changed) {
    changed = false;
    for (int j = 0; j < merged_count; ++j) {
      for (int k = 0; k < merged_count; ++k) {
        if (k == j) continue;
        // Copies: appending may move the array.
        DirtyRect a = merged[j];
        // Every rule below needs the two to share a pixel, and in a frame
        // most pairs do not: for proper rectangles that is settled with four
        // comparisons, in a tight run over the rest of the list. (A
        // rectangle with its corners swapped goes through the rules as it
        // always did.)
        if (a.x1 <= a.x2 && a.y1 <= a.y2) {
          while (k < merged_count) {
            const DirtyRect &c = merged[k];
            if (k != j && !(c.x1 <= c.x2 && c.y1 <= c.y2 &&
                            (c.x2 < a.x1 || a.x2 < c.x1 || c.y2 < a.y1 || a.y2 < c.y1)))
              break;
            ++k;
          }
          if (k >= merged_count) break;
        }
        const DirtyRect b = merged[k];
        bool x_overlap = ranges_overlap(a.x1, a.x2, b.x1, b.x2);
        bool y_overlap = ranges_overlap(a.y1, a.y2, b.y1, b.y2);
        if (a.x1 <= b.x1 && a.y1 <= b.y1 && a.x2 >= b.x2 && a.y2 >= b.y2) {
          merged[k] = merged[merged_count - 1];
          --merged_count;
        } else if (a.y1 < b.y1 && b.y1 <= a.y2 && x_overlap) {
          append_merged(a.x1, b.y1, a.x2, a.y2);
          merged[j].y2 = b.y1 - 1;
        } else if (a.x1 < b.x1 && b.x1 <= a.x2 && y_overlap) {
          append_merged(b.x1, a.y1, a.x2, a.y2);
          merged[j].x2 = b.x1 - 1;
        } else if (a.y1 <= b.y2 && b.y2 < a.y2 && x_overlap) {
          append_merged(a.x1, a.y1, a.x2, b.y2);
          merged[j].y1 = b.y2 + 1;
        } else if (a.x1 <= b.x2 && b.x2 < a.x2 && y_overlap) {
          append_merged(a.x1, a.y1, b.x2, a.y2);
          merged[j].x1 = b.x2 + 1;
        } else {
          continue;
        }
        changed = true;
        // The last rectangle may have moved into k's place, leaving j past the end.
        if (j >= merged_count) break;
      }
    }
  }
}

bool DirtyRects::get_rect(int i, int *x, int *y, int *w, int *h) const {
  if (i < 0 || i >= merged_count) return false;
  const DirtyRect &r = merged[i];
  *x = r.x1;
  *y = r.y1;
  *w = r.x2 - r.x1 + 1;
  *h = r.y2 - r.y1 + 1;
  return true;
}

void DirtyRects::end_frame() {
  DirtyRect *old = previous;
  previous = current;
  previous_count = current_count;
  current = old;
  current_count = 0;
  merged_count = 0;
}

void DirtyRects::restore(BITMAP *backdrop, BITMAP *back) {
  if (backdrop == nullptr || back == nullptr) return;
  if (back != restored_back) {
    blit(backdrop, back, 0, 0, 0, 0, back->w, back->h);
    restored_back = back;
    return;
  }
  // Area by area as they were added: where they overlap, a pixel is copied
  // twice, which costs less than merging them (flush merges the frame's
  // areas once, for the screen, where each pixel must go once).
  const DirtyRect *lists[2] = {previous, current};
  const int counts[2] = {previous_count, current_count};
  for (int l = 0; l < 2; ++l) {
    for (int i = 0; i < counts[l]; ++i) {
      const DirtyRect &r = lists[l][i];
      blit(backdrop, back, r.x1, r.y1, r.x1, r.y1, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1);
    }
  }
}

namespace {

bool any_overlap(const DirtyRect *rects, int from, int to, int x, int y, int w, int h) {
  const int x2 = x + w - 1, y2 = y + h - 1;
  for (int i = from; i < to; ++i) {
    const DirtyRect &r = rects[i];
    if (r.x1 <= x2 && r.x2 >= x && r.y1 <= y2 && r.y2 >= y) return true;
  }
  return false;
}

}  // namespace

bool DirtyRects::touches(int x, int y, int w, int h) const {
  return any_overlap(previous, 0, previous_count, x, y, w, h) ||
         any_overlap(current, 0, current_count, x, y, w, h);
}

bool DirtyRects::added_touches(int first, int x, int y, int w, int h) const {
  return any_overlap(current, first < 0 ? 0 : first, current_count, x, y, w, h);
}

void DirtyRects::flush_to(BITMAP *source, BITMAP *target) {
  Viewport one_to_one;
  flush_to(source, target, one_to_one);
}

void DirtyRects::flush_to(BITMAP *source, BITMAP *target, Viewport &view) {
  if (target != nullptr) acquire_bitmap(target);
  merge();
  int x, y, w, h;
  for (int i = 0; get_rect(i, &x, &y, &w, &h); ++i) {
    if (source != nullptr && target != nullptr) view.copy_area(source, target, x, y, w, h);
  }
  end_frame();
  if (target != nullptr) release_bitmap(target);
}

void DirtyRects::flush(BITMAP *source) { flush_to(source, screen, g_viewport); }
