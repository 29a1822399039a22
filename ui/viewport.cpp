// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/viewport.h"

#include <allegro.h>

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

int plan_screen(bool windowed, int asked, int desktop_w, int desktop_h, ScreenAttempt out[2]) {
  int n = 0;
  if (windowed) {
    const int k = window_factor(asked, desktop_w, desktop_h);
    if (k > 1) out[n++] = ScreenAttempt{true, PICTURE_W * k, PICTURE_H * k, k};
    out[n++] = ScreenAttempt{true, PICTURE_W, PICTURE_H, 1};
    return n;
  }
  const int k = full_screen_factor(asked, desktop_w, desktop_h);
  // The desktop's own size is the mode the monitor shows already, so
  // asking for it switches nothing.
  if (k > 0 && (desktop_w != PICTURE_W || desktop_h != PICTURE_H))
    out[n++] = ScreenAttempt{false, desktop_w, desktop_h, k};
  out[n++] = ScreenAttempt{false, PICTURE_W, PICTURE_H, 1};
  return n;
}

void Viewport::place(int new_factor, int screen_w, int screen_h) {
  factor = new_factor >= 1 ? new_factor : 1;
  left = (screen_w - PICTURE_W * factor) / 2;
  top = (screen_h - PICTURE_H * factor) / 2;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
}

void Viewport::copy_area(BITMAP *picture, BITMAP *target, int x, int y, int w, int h) const {
  if (picture == nullptr || target == nullptr) return;
  // stretch_blit does not clip its source the way blit does, and a dirty
  // rectangle may reach past the picture (a tank at the edge).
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
  } else {
    stretch_blit(picture, target, x, y, w, h, left + x * factor, top + y * factor, w * factor, h * factor);
  }
}

void Viewport::copy_whole(BITMAP *picture, BITMAP *target) const {
  if (picture == nullptr) return;
  copy_area(picture, target, 0, 0, picture->w, picture->h);
}

void Viewport::clear_borders(BITMAP *target) const {
  if (target == nullptr) return;
  const int black = makecol(0, 0, 0);
  const int right = left + PICTURE_W * factor;   // first column past the picture
  const int bottom = top + PICTURE_H * factor;  // first row below it
  if (top > 0) rectfill(target, 0, 0, target->w - 1, top - 1, black);
  if (bottom < target->h) rectfill(target, 0, bottom, target->w - 1, target->h - 1, black);
  if (left > 0) rectfill(target, 0, top, left - 1, bottom - 1, black);
  if (right < target->w) rectfill(target, right, top, target->w - 1, bottom - 1, black);
}
