// SPDX-License-Identifier: GPL-2.0-or-later
#include <zlib.h>

#include <cstdio>

#include "image.h"

// Turns a picture held in memory into PNG bytes and saves them to a file. A new picture starts
// with four zero bytes per pixel, so it is fully transparent. png_bytes lays down the signature
// and then three chunks, and write_png stores the result. An empty vector is the failure signal:
// it passes from the compressor through png_bytes to write_png, which then gives up before it
// opens the file.
RgbaImage::RgbaImage(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

namespace {

void put_be32(std::vector<unsigned char> &b, unsigned long v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<unsigned char>((v >> shift) & 0xff));
}

// The length counts only the data, while the CRC covers type and data, so start is taken after the
// length is written.
void put_chunk(std::vector<unsigned char> &out, const char type[4], const std::vector<unsigned char> &data) {
  put_be32(out, data.size());
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, crc32(0, &out[start], static_cast<uInt>(out.size() - start)));
}

// The rows deflated at the strongest level: the same input gives the same
// bytes from one zlib.
std::vector<unsigned char> zlib_compressed(const std::vector<unsigned char> &raw) {
  // size goes in as the room available and comes back as the length used, hence the resize.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> z(size);
  if (compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) return {};
  z.resize(size);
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
  // Each row takes one extra byte for its filter: a 2x2 picture needs (2 * 4 + 1) * 2 = 18.
  raw.reserve(static_cast<size_t>(width * 4 + 1) * height);
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // row filter: none
    const unsigned char *row = &rgba[static_cast<size_t>(y) * width * 4];
    raw.insert(raw.end(), row, row + static_cast<size_t>(width) * 4);
  }
  std::vector<unsigned char> deflated = zlib_compressed(raw);
  if (deflated.empty()) return {};
  put_chunk(out, "IDAT", deflated);
  put_chunk(out, "IEND", {});
  return out;
}

bool RgbaImage::write_png(const std::string &path) const {
  std::vector<unsigned char> bytes = png_bytes();
  if (bytes.empty()) return false;
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}
