// SPDX-License-Identifier: GPL-2.0-or-later
#include <cmath>

#include "art.h"
#include "noise.h"

namespace {

Rgb rgb(double r, double g, double b) { return {r, g, b}; }

struct Rect {
  double x0, y0, x1, y1;  // inclusive pixel bounds
  bool contains(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// The screen the game lays over this picture: the arena (covered by the
// grass in play), the score column to its right, the chat lines below it.
const Rect kArena = {0, 0, 609, 509};
const Rect kScores = {612, 4, 795, 546};
const Rect kChat = {4, 512, 606, 596};
const Rect kBadge = {612, 552, 795, 596};
// Only seen on the title and search screens, inside the arena's area so
// that nothing of them shows around the grass during play.
const Rect kTitle = {198, 56, 601, 164};
const Rect kConsole = {4, 232, 605, 334};

// Lit rim of a panel: raised panels are bright at the top left, sunken
// ones dark there.
double rim(const Rect &r, double x, double y, double width, bool raised) {
  double dl = x - r.x0, dt = y - r.y0, dr = r.x1 - x, db = r.y1 - y;
  double m = std::fmin(std::fmin(dl, dt), std::fmin(dr, db));
  if (m >= width) return 1.0;
  bool lit = (dl == m || dt == m);
  double k = raised == lit ? 1.28 : 0.62;
  return k;
}

double rivet(double x, double y, double cx, double cy, double r, double base) {
  double d = std::hypot(x - cx, y - cy);
  if (d > r + 0.8) return base;
  double cover = clamp01(r + 0.5 - d);
  double lit = 1.0 + 0.6 * ((cx - x) + (cy - y)) / (r * 1.6);
  if (d > r) lit = 0.55;  // rim shadow
  return base + (base * lit - base) * (d > r ? 1.0 : cover);
}

Rgb steel(double x, double y) {
  double brushed = fbm(x * 0.015, y * 0.8, 3, 1201);
  double blotch = fbm(x * 0.012, y * 0.012, 4, 1202);
  Rgb c = mix(rgb(40, 44, 44), rgb(60, 64, 62), 0.6 * brushed + 0.4 * blotch);
  // Plate seams on a 160 x 120 grid, with rivets along them.
  double sx = std::fmod(x + 40, 160.0), sy = std::fmod(y + 60, 120.0);
  if (sx < 1.0 || sy < 1.0) return scale(c, 0.55);
  if (sx < 2.0 || sy < 2.0) return scale(c, 1.25);
  double k = 1.0;
  for (double rx : {7.0, 153.0})
    for (double ry : {7.0, 113.0}) k = rivet(sx, sy, rx, ry, 2.4, k);
  return scale(c, k);
}

// A field map in dark greens: contour lines of a noise height field and a
// grid, under the title and the prompt.
Rgb field_map(double x, double y) {
  double h = fbm(x / 240.0, y / 240.0, 3, 1301);
  Rgb c = mix(rgb(22, 34, 30), rgb(40, 58, 46), h);
  double level = h * 12.0;
  double f = std::fabs(level - std::round(level));
  double width = 0.07;
  if (f < width) c = mix(c, rgb(70, 102, 80), 1.0 - f / width);
  if (std::fmod(x + 1000, 50.0) < 1.0 || std::fmod(y + 1000, 50.0) < 1.0) c = mix(c, rgb(60, 84, 72), 0.45);
  // A darker ring toward the edges keeps the eye on the middle.
  double vx = (x - 305) / 330.0, vy = (y - 255) / 290.0;
  return scale(c, 1.0 - 0.45 * clamp01(vx * vx + vy * vy - 0.25));
}

Rgb title_plate(double x, double y) {
  double brushed = fbm(x * 0.01, y * 0.9, 3, 1401);
  Rgb c = mix(rgb(186, 188, 180), rgb(214, 214, 204), brushed);
  // Hazard stripes along the foot of the plate.
  if (y >= kTitle.y1 - 11 && y <= kTitle.y1 - 4) {
    double s = std::fmod(x + y + 4000, 16.0);
    c = s < 8 ? rgb(232, 178, 26) : rgb(34, 32, 30);
  }
  double k = rim(kTitle, x, y, 3, true);
  for (double rx : {kTitle.x0 + 8, kTitle.x1 - 8})
    for (double ry : {kTitle.y0 + 8, kTitle.y1 - 20}) k = rivet(x, y, rx, ry, 2.6, k);
  return scale(c, k);
}

// A dark band across the whole map behind the prompt and the typed name:
// the prompt is wider than the title plate, so the band has no side edges.
Rgb console(double x, double y) {
  Rgb c = mix(field_map(x, y), rgb(10, 16, 18), 0.82);
  if (std::fmod(y, 3.0) < 1.0) c = scale(c, 0.85);  // scan lines
  double dt = y - kConsole.y0, db = kConsole.y1 - y;
  if (dt < 1 || db < 1) return rgb(110, 210, 170);
  if (dt < 2 || db < 2) return rgb(8, 12, 12);
  // Tick marks hanging from the rules, like a range scale.
  double tick = std::fmod(x - 4, 25.0);
  if (tick < 1 && (dt < 6 || db < 6)) return rgb(70, 140, 115);
  return c;
}

Rgb sunken(const Rect &r, double x, double y, Rgb fill) {
  Rgb c = scale(fill, 1.0 + 0.08 * (fbm(x * 0.05, y * 0.05, 2, 1501) - 0.5));
  return scale(c, rim(r, x, y, 2, false));
}

Rgb scores(double x, double y) {
  Rgb c = sunken(kScores, x, y, rgb(22, 26, 28));
  // Header behind "Scores"; the players' blocks below sit close together,
  // so no rules run between them.
  if (y > kScores.y0 + 2 && y < 37 && x > kScores.x0 + 2 && x < kScores.x1 - 2) c = rgb(34, 40, 44);
  if (y >= 37 && y < 39 && x > kScores.x0 + 2 && x < kScores.x1 - 2) c = rgb(200, 150, 40);
  return c;
}

Rgb badge(double x, double y) {
  Rgb c = mix(rgb(70, 76, 62), rgb(84, 90, 72), fbm(x * 0.02, y * 0.7, 2, 1601));
  double k = rim(kBadge, x, y, 2, true);
  // A stencilled star in a ring, and chevrons either side.
  double cx = (kBadge.x0 + kBadge.x1) / 2, cy = (kBadge.y0 + kBadge.y1) / 2;
  double dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
  const double sector = 2 * M_PI / 5;
  double a = std::atan2(dx, -dy);
  double m = std::fabs(std::fmod(a + 2 * M_PI + sector / 2, sector) - sector / 2) / (sector / 2);
  double edge = 5.5 + (13.0 - 5.5) * (1 - m);
  Rgb paint = rgb(214, 208, 180);
  if (r < edge || (r > 16.5 && r < 19)) c = paint, k = 1.0;
  double ax = std::fabs(dx);
  for (int i = 0; i < 3; ++i) {
    double off = 34 + i * 14;
    if (ax > off && ax < off + 9 && std::fabs(dy) < 9 && std::fabs((ax - off) - std::fabs(dy) * 0.6) < 1.8)
      c = paint, k = 1.0;
  }
  for (double rx : {kBadge.x0 + 7, kBadge.x1 - 7})
    for (double ry : {kBadge.y0 + 7, kBadge.y1 - 7}) k = rivet(x, y, rx, ry, 2.2, k);
  return scale(c, k);
}

}  // namespace

Image draw_background() {
  Image img(800, 600, false);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      double px = x, py = y;
      Rgb c;
      if (kTitle.contains(px, py)) c = title_plate(px, py);
      else if (kConsole.contains(px, py)) c = console(px, py);
      else if (kScores.contains(px, py)) c = scores(px, py);
      else if (kChat.contains(px, py)) c = sunken(kChat, px, py, rgb(18, 22, 24));
      else if (kBadge.contains(px, py)) c = badge(px, py);
      else if (kArena.contains(px, py) && px >= 4 && py >= 4 && px <= 605 && py <= 505) c = field_map(px, py);
      else c = steel(px, py);
      // Shadow the plates cast to the lower right onto the map.
      if (kArena.contains(px, py) && !kTitle.contains(px, py) && !kConsole.contains(px, py)) {
        if (Rect{kTitle.x0 + 5, kTitle.y0 + 5, kTitle.x1 + 5, kTitle.y1 + 5}.contains(px, py))
          c = scale(c, 0.55);
      }
      img.set(x, y, c);
    }
  }
  return img;
}

Image draw_grass() {
  Image img(600, 500, false);
  for (int y = 0; y < 500; ++y) {
    for (int x = 0; x < 600; ++x) {
      double px = x, py = y;
      double broad = fbm(px / 110.0, py / 110.0, 4, 1701);
      double mid = fbm(px / 22.0, py / 22.0, 3, 1702);
      Rgb c = mix(rgb(56, 88, 38), rgb(92, 126, 52), broad);
      c = scale(c, 0.9 + 0.2 * mid);
      // Blades: short streaks leaning the same way, plus per-pixel grain.
      double blade = value_noise(px * 0.9 + py * 0.25, py * 0.28, 1703);
      c = scale(c, 0.86 + 0.28 * blade);
      c = add(c, (cell_random(x, y, 1704) - 0.5) * 10);
      // Worn earth where the ground is open.
      double soil = fbm(px / 70.0, py / 70.0, 4, 1705);
      double worn = smoothstep(0.64, 0.72, soil);
      if (worn > 0) {
        Rgb earth = mix(rgb(104, 86, 58), rgb(128, 108, 74), cell_random(x, y, 1706));
        c = mix(c, earth, worn * 0.85);
      }
      // Clover, small flowers and pebbles, few and far between.
      double r = cell_random(x, y, 1707);
      if (r < 0.0002) c = rgb(226, 214, 110);
      else if (r < 0.0003) c = rgb(214, 216, 206);
      else if (r < 0.0012 && worn > 0.3) c = rgb(150, 146, 136);
      img.set(x, y, c);
    }
  }
  return img;
}
