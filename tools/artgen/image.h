// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Pictures as the generator builds them: colours in doubles (0..255) plus,
// for sprites, which pixels are opaque. Written out as 24-bit BMP files in
// which pure magenta marks the transparent pixels.
#include <string>
#include <vector>

struct Rgb {
  double r = 0, g = 0, b = 0;
};

inline Rgb grey(double v) { return {v, v, v}; }
inline Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Rgb scale(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb add(Rgb a, double v) { return {a.r + v, a.g + v, a.b + v}; }

class Image {
 public:
  Image(int w, int h, bool keyed);

  int width;
  int height;
  bool keyed;                        // transparent pixels allowed
  std::vector<Rgb> colour;           // row-major, top row first
  std::vector<unsigned char> opaque; // 1 where a pixel is drawn

  Rgb &at(int x, int y) { return colour[static_cast<size_t>(y) * width + x]; }
  const Rgb &at(int x, int y) const { return colour[static_cast<size_t>(y) * width + x]; }
  bool is_opaque(int x, int y) const;
  void set(int x, int y, Rgb c);

  // The bytes of the BMP file: 40-byte header, bottom-up rows, BGR order.
  std::vector<unsigned char> bmp_bytes() const;
  bool write_bmp(const std::string &path) const;
};

// Final 8-bit colour of an opaque pixel: rounded, clamped, and never the
// key colour, so only transparent pixels come out pure magenta.
void to_bytes(Rgb c, unsigned char out[3]);

// A picture with a real alpha channel, for the desktop's icons, which sit
// on any background and want soft edges rather than a key colour. Written
// as a PNG file: 8-bit RGBA, deflated by zlib; png_bytes is empty when
// zlib fails.
class RgbaImage {
 public:
  RgbaImage(int w, int h);

  int width;
  int height;
  std::vector<unsigned char> rgba;  // row-major, top row first, 4 bytes a pixel

  unsigned char *pixel(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  std::vector<unsigned char> png_bytes() const;
  bool write_png(const std::string &path) const;
};
