// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdio>

#include "image.h"

RgbaImage::RgbaImage(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

namespace {

unsigned long crc32(const unsigned char *data, size_t n, unsigned long crc = 0) {
  crc ^= 0xffffffffUL;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320UL & (0UL - (crc & 1)));
  }
  return crc ^ 0xffffffffUL;
}

void put_be32(std::vector<unsigned char> &b, unsigned long v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<unsigned char>((v >> shift) & 0xff));
}

void put_chunk(std::vector<unsigned char> &out, const char type[4], const std::vector<unsigned char> &data) {
  put_be32(out, data.size());
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, crc32(&out[start], out.size() - start));
}

// A zlib stream that stores the bytes as they are: no compressor to pull
// in, and an icon is small enough not to miss one.
std::vector<unsigned char> zlib_stored(const std::vector<unsigned char> &raw) {
  std::vector<unsigned char> z = {0x78, 0x01};
  const size_t kBlock = 65535;
  size_t at = 0;
  do {
    const size_t n = raw.size() - at < kBlock ? raw.size() - at : kBlock;
    const bool last = at + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<unsigned char>(n & 0xff));
    z.push_back(static_cast<unsigned char>(n >> 8));
    z.push_back(static_cast<unsigned char>(~n & 0xff));
    z.push_back(static_cast<unsigned char>((~n >> 8) & 0xff));
    z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
    at += n;
  } while (at < raw.size());
  unsigned long a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  put_be32(z, (b << 16) | a);
  return z;
}

}  // namespace

std::vector<unsigned char> RgbaImage::png_bytes() const {
  std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<unsigned char> header;
  put_be32(header, width);
  put_be32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, not interlaced
  put_chunk(out, "IHDR", header);
  std::vector<unsigned char> raw;
  raw.reserve(static_cast<size_t>(width * 4 + 1) * height);
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // row filter: none
    const unsigned char *row = &rgba[static_cast<size_t>(y) * width * 4];
    raw.insert(raw.end(), row, row + static_cast<size_t>(width) * 4);
  }
  put_chunk(out, "IDAT", zlib_stored(raw));
  put_chunk(out, "IEND", {});
  return out;
}

bool RgbaImage::write_png(const std::string &path) const {
  std::vector<unsigned char> bytes = png_bytes();
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}
