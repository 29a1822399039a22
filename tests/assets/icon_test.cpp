// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop icon the picture generator draws: a PNG file that an
// independent decoder (zlib) reads back whole at every size the package
// installs; compressed, not stored; a tank in the first player's blue
// on a clear ground; the same bytes on every run; sizes out of range refused.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

std::vector<unsigned char> read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

unsigned long be32(const std::vector<unsigned char> &b, size_t at) {
  return static_cast<unsigned long>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

int run_artgen(const std::string &args) {
  const std::string cmd = std::string("'") + binary_path("tools/artgen/armorlink-artgen") + "' " + args +
                          " 2>/dev/null";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string draw(int size, const char *name) {
  const std::string path = scratch_path(name);
  EXPECT_EQ(run_artgen("--icon " + std::to_string(size) + " '" + path + "'"), 0);
  return path;
}

// The pixels of a PNG file as the generator writes it (8-bit RGBA, one
// IDAT), after checking every chunk's CRC; empty when anything is off.
struct Decoded {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  std::string fault;
};

Decoded decode_png(const std::vector<unsigned char> &b) {
  Decoded d;
  const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (b.size() < 8 || !std::equal(signature, signature + 8, b.begin())) {
    d.fault = "no PNG signature";
    return d;
  }
  std::vector<unsigned char> idat;
  bool ended = false;
  for (size_t at = 8; at < b.size();) {
    if (b.size() - at < 12) {
      d.fault = "truncated chunk";
      return d;
    }
    const unsigned long length = be32(b, at);
    if (b.size() - at - 12 < length) {
      d.fault = "chunk longer than the file";
      return d;
    }
    const std::string type(b.begin() + at + 4, b.begin() + at + 8);
    const unsigned char *data = &b[at + 8];
    const unsigned long crc = crc32(0, &b[at + 4], static_cast<uInt>(length + 4));
    if (crc != be32(b, at + 8 + length)) {
      d.fault = "bad CRC in " + type;
      return d;
    }
    if (type == "IHDR") {
      std::vector<unsigned char> h(data, data + length);
      if (length != 13 || h[8] != 8 || h[9] != 6 || h[10] || h[11] || h[12]) {
        d.fault = "not an 8-bit RGBA picture";
        return d;
      }
      d.width = static_cast<int>(be32(h, 0));
      d.height = static_cast<int>(be32(h, 4));
    } else if (type == "IDAT") {
      idat.insert(idat.end(), data, data + length);
    } else if (type == "IEND") {
      ended = at + 12 + length == b.size();
    }
    at += 12 + length;
  }
  if (!ended || d.width <= 0) {
    d.fault = "no IHDR, or IEND not last";
    return d;
  }
  const size_t row = static_cast<size_t>(d.width) * 4 + 1;
  std::vector<unsigned char> raw(row * d.height + 1);
  uLongf got = raw.size();
  if (uncompress(raw.data(), &got, idat.data(), idat.size()) != Z_OK || got != row * d.height) {
    d.fault = "the deflate stream does not give the rows";
    return d;
  }
  for (int y = 0; y < d.height; ++y) {
    if (raw[y * row] != 0) {
      d.fault = "a row with a filter";
      return d;
    }
    d.rgba.insert(d.rgba.end(), raw.begin() + y * row + 1, raw.begin() + (y + 1) * row);
  }
  return d;
}

}  // namespace

TEST(IconTest, EachSizeIsAReadablePngOfABlueTankOnAClearGround) {
  // 48, 64 and 128 are installed.
  for (int size : {16, 48, 64, 128, 181}) {
    SCOPED_TRACE(size);
    const std::vector<unsigned char> file = read_file(draw(size, "icon.png"));
    // Much clear ground and few colours: deflated, the installed sizes
    // take less than half their pixels' bytes (stored, more than all).
    if (size >= 48) {
      EXPECT_LT(file.size(), static_cast<size_t>(size) * size * 2);
    }
    Decoded icon = decode_png(file);
    ASSERT_EQ(icon.fault, "");
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    auto alpha = [&](int x, int y) { return icon.rgba[(static_cast<size_t>(y) * size + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0) + alpha(size - 1, 0) + alpha(0, size - 1) + alpha(size - 1, size - 1), 0);
    EXPECT_EQ(alpha(size / 2, size / 2), 255);
    int opaque = 0, blue = 0;
    for (size_t i = 0; i < icon.rgba.size(); i += 4) {
      if (icon.rgba[i + 3] < 128) continue;
      ++opaque;
      if (icon.rgba[i + 2] > icon.rgba[i] + 40 && icon.rgba[i + 2] > icon.rgba[i + 1] + 40) ++blue;
    }
    EXPECT_GT(opaque, size * size * 3 / 10);  // a tank, not a dot
    EXPECT_LT(opaque, size * size * 9 / 10);  // and not a square
    EXPECT_GT(blue, opaque * 8 / 10);
  }
}

TEST(IconTest, TwoRunsGiveTheSameBytes) {
  std::vector<unsigned char> a = read_file(draw(64, "icon_a.png"));
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, read_file(draw(64, "icon_b.png")));
}

TEST(IconTest, SizesOutOfRangeAreRefusedWithoutAFile) {
  for (const char *size : {"0", "15", "513", "big"}) {
    SCOPED_TRACE(size);
    const std::string path = scratch_path("refused.png");
    std::remove(path.c_str());
    EXPECT_EQ(run_artgen(std::string("--icon ") + size + " '" + path + "'"), 2);
    EXPECT_TRUE(read_file(path).empty());
  }
}
