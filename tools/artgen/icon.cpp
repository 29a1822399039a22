// SPDX-License-Identifier: GPL-2.0-or-later
#include <cmath>

#include "art.h"

namespace {

// The game tints a grey tank halfway towards its player's colour (the lit
// sprite drawing, n + 1 of 256); slot 0 is pure blue.
const Rgb kFirstPlayer = {0, 0, 255};
const double kTint = 129.0 / 256.0;

// How much of the 32-unit tank box one icon spans: a unit of room around
// the tank, and its middle at the centre of the icon.
const double kSpan = 34.0;
const Vec kMiddle = {16.0, 15.5};

// The dark rim the game's sprites get from their one-pixel outline, kept
// at the same width in tank units so every size looks like the sprite.
const double kRim = 0.7;

unsigned char to_byte(double v) {
  long n = std::lround(v);
  return static_cast<unsigned char>(n < 0 ? 0 : (n > 255 ? 255 : n));
}

}  // namespace

RgbaImage draw_icon(int size) {
  RgbaImage icon(size, size);
  const Shader shade = tank_shader(FACE_NORTH, 0);
  const int n = 6;  // samples per pixel side
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgb sum;
      int hits = 0;
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
          Vec p = {kMiddle.x + ((x + (i + 0.5) / n) / size - 0.5) * kSpan,
                   kMiddle.y + ((y + (j + 0.5) / n) / size - 0.5) * kSpan};
          Rgb c;
          if (!shade(p, c)) continue;
          if (tank_silhouette(p) > -kRim) c = mix(c, grey(12), 0.6);
          c = mix(c, kFirstPlayer, kTint);
          sum.r += c.r;
          sum.g += c.g;
          sum.b += c.b;
          ++hits;
        }
      }
      if (hits == 0) continue;
      unsigned char *px = icon.pixel(x, y);
      px[0] = to_byte(sum.r / hits);
      px[1] = to_byte(sum.g / hits);
      px[2] = to_byte(sum.b / hits);
      px[3] = to_byte(255.0 * hits / (n * n));
    }
  }
  return icon;
}
