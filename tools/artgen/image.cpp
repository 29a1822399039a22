// SPDX-License-Identifier: GPL-2.0-or-later
#include "image.h"

#include <cmath>
#include <cstdio>

// Holds a picture as colours plus an opacity mask and turns it into a BMP file. A keyed picture
// starts fully transparent, any other fully opaque, and set marks each pixel it paints. bmp_bytes
// builds the whole file in memory, sending opaque pixels through to_bytes and leaving the rest
// magenta; write_bmp then stores those bytes.
Image::Image(int w, int h, bool k)
    : width(w), height(h), keyed(k),
      colour(static_cast<size_t>(w) * h),
      opaque(static_cast<size_t>(w) * h, k ? 0 : 1) {}

bool Image::is_opaque(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  return opaque[static_cast<size_t>(y) * width + x] != 0;
}

void Image::set(int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  at(x, y) = c;
  opaque[static_cast<size_t>(y) * width + x] = 1;
}

// Clamps before the cast, which would otherwise wrap: 256 would turn into 0.
static unsigned char channel(double v) {
  long n = std::lround(v);
  if (n < 0) n = 0;
  if (n > 255) n = 255;
  return static_cast<unsigned char>(n);
}

void to_bytes(Rgb c, unsigned char out[3]) {
  out[0] = channel(c.r);
  out[1] = channel(c.g);
  out[2] = channel(c.b);
  if (out[0] == 255 && out[1] == 0 && out[2] == 255) out[1] = 1;
}

static void put16(std::vector<unsigned char> &b, size_t at, unsigned v) {
  b[at] = v & 0xff;
  b[at + 1] = (v >> 8) & 0xff;
}
static void put32(std::vector<unsigned char> &b, size_t at, unsigned v) {
  put16(b, at, v & 0xffff);
  put16(b, at + 2, v >> 16);
}

std::vector<unsigned char> Image::bmp_bytes() const {
  // Rows are padded to a multiple of four bytes: a width of 46 gives 138 + 3 = 141, masked down to
  // 140.
  const size_t row = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
  const size_t pixels = row * height;
  std::vector<unsigned char> b(54 + pixels, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, static_cast<unsigned>(b.size()));
  put32(b, 10, 54);
  put32(b, 14, 40);
  put32(b, 18, width);
  put32(b, 22, height);
  put16(b, 26, 1);
  put16(b, 28, 24);
  put32(b, 34, static_cast<unsigned>(pixels));
  put32(b, 38, 2835);  // 72 dpi
  put32(b, 42, 2835);
  for (int y = 0; y < height; ++y) {
    unsigned char *dst = &b[54 + row * (height - 1 - y)];
    for (int x = 0; x < width; ++x) {
      unsigned char rgb[3] = {255, 0, 255};
      if (is_opaque(x, y)) to_bytes(at(x, y), rgb);
      dst[3 * x] = rgb[2];
      dst[3 * x + 1] = rgb[1];
      dst[3 * x + 2] = rgb[0];
    }
  }
  return b;
}

bool Image::write_bmp(const std::string &path) const {
  std::vector<unsigned char> bytes = bmp_bytes();
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so the file is closed even after a short write; buffered data may fail only
  // at this point.
  return std::fclose(f) == 0 && ok;
}
