// SPDX-License-Identifier: GPL-2.0-or-later
// The picture generator: the same bytes on every run, the sizes the game
// loads, and magenta only where a sprite is meant to be see-through.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// A picture that could not be read has width 0 and no pixels, which the tests check before they
// look at any pixel.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // top row first
  // The caller must keep x and y inside the picture, as nothing is checked here. Only exact 255,
  // 0, 255 counts as magenta.
  bool magenta(int x, int y) const {
    const unsigned char *p = &rgb[3 * (static_cast<size_t>(y) * width + x)];
    return p[0] == 255 && p[1] == 0 && p[2] == 255;
  }
};

// A missing file gives an empty vector, the same as an empty file.
std::vector<unsigned char> read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

unsigned le32(const std::vector<unsigned char> &b, size_t at) {
  // The top byte is made unsigned before the shift, because a value of 128 or more shifted by 24
  // would not fit in an int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<unsigned>(b[at + 3]) << 24;
}

// Reads the generator's own output: 24-bit, bottom-up, uncompressed.
Picture read_bmp(const std::string &path) {
  std::vector<unsigned char> b = read_file(path);
  Picture p;
  // The two BMP headers take 14 + 40 = 54 bytes, so this length check has to come before any field
  // is read. Byte 28 holds the bits per pixel.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || b[28] != 24) return p;
  p.width = static_cast<int>(le32(b, 18));
  p.height = static_cast<int>(le32(b, 22));
  // BMP rows are padded to a multiple of four bytes: a width of 10 gives 30 bytes of pixels and a
  // row of 32.
  size_t row = (static_cast<size_t>(p.width) * 3 + 3) & ~static_cast<size_t>(3);
  if (b.size() < le32(b, 10) + row * p.height) return Picture{};
  p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
  // The file has its bottom row first and its colours as blue, green, red, so both are turned
  // round: row 0 comes from the last row in the file, and red from the third byte of a pixel.
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      for (int c = 0; c < 3; ++c)
        p.rgb[3 * (static_cast<size_t>(y) * p.width + x) + c] =
            b[le32(b, 10) + row * (p.height - 1 - y) + 3 * x + (2 - c)];
  return p;
}

// The generator runs twice before the first test, once into each directory. All tests then only
// read the results, with the second directory serving just the comparison of bytes.
class ArtgenTest : public ::testing::Test {
 protected:
  static std::string dir_a, dir_b;
  static void SetUpTestSuite() {
    std::string tool = binary_path("tools/artgen/armorlink-artgen");
    dir_a = scratch_path("artgen_test_a");
    dir_b = scratch_path("artgen_test_b");
    for (const std::string &dir : {dir_a, dir_b}) {
      // The quotes keep a path with spaces in one piece, and a failed mkdir stops the generator
      // from running, so a single status covers both.
      std::string cmd = "mkdir -p '" + dir + "' && '" + tool + "' '" + dir + "'";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
  }
  // Eight frames in four directions make 32 names. The first frame has no number: tankeb.bmp is
  // followed by tankeb1.bmp up to tankeb7.bmp.
  static std::vector<std::string> tank_names() {
    std::vector<std::string> names;
    for (std::string frame : {"", "1", "2", "3", "4", "5", "6", "7"})
      for (std::string dir : {"e", "s", "w", "n"}) names.push_back("tank" + dir + "b" + frame + ".bmp");
    return names;
  }
};
std::string ArtgenTest::dir_a, ArtgenTest::dir_b;

TEST_F(ArtgenTest, EveryPictureHasItsSizeAndTwoRunsGiveTheSameBytes) {
  struct Want { std::string name; int w, h; };
  std::vector<Want> wants = {{"powerup1.bmp", 16, 16}, {"background.bmp", 800, 600}, {"grass.bmp", 600, 500}};
  for (const std::string &n : tank_names()) wants.push_back({n, 32, 32});
  for (std::string d : {"e", "s", "w", "n"}) {
    wants.push_back({"bullet" + d + ".bmp", 8, 8});
    wants.push_back({"rocket" + d + ".bmp", 16, 16});
  }
  // A size of 0 marks a picture whose size may vary; it is checked against a range below.
  for (int i = 1; i <= 9; ++i) wants.push_back({"obstacle" + std::to_string(i) + ".bmp", 0, 0});
  for (const Want &w : wants) {
    std::vector<unsigned char> a = read_file(dir_a + "/" + w.name);
    // Two missing files would compare as equal, so the content has to be there first.
    ASSERT_FALSE(a.empty()) << w.name;
    EXPECT_EQ(a, read_file(dir_b + "/" + w.name)) << w.name;
    Picture p = read_bmp(dir_a + "/" + w.name);
    if (w.w) {
      EXPECT_EQ(p.width, w.w) << w.name;
      EXPECT_EQ(p.height, w.h) << w.name;
    } else {  // obstacles must stay inside the arena from any allowed centre
      EXPECT_TRUE(p.width >= 16 && p.width <= 64 && p.height >= 16 && p.height <= 64) << w.name;
    }
  }
}

TEST_F(ArtgenTest, SpritesAreKeyedAtTheCornersAndSolidInTheMiddle) {
  std::vector<std::string> sprites = tank_names();
  sprites.push_back("powerup1.bmp");
  for (std::string d : {"e", "s", "w", "n"}) {
    sprites.push_back("bullet" + d + ".bmp");
    sprites.push_back("rocket" + d + ".bmp");
  }
  for (int i = 1; i <= 9; ++i) sprites.push_back("obstacle" + std::to_string(i) + ".bmp");
  for (const std::string &name : sprites) {
    Picture p = read_bmp(dir_a + "/" + name);
    // The corner checks index into the pixels, so an unreadable picture must end the test here.
    ASSERT_GT(p.width, 0) << name;
    EXPECT_TRUE(p.magenta(0, 0) && p.magenta(p.width - 1, 0) && p.magenta(0, p.height - 1) &&
                p.magenta(p.width - 1, p.height - 1))
        << name;
    EXPECT_FALSE(p.magenta(p.width / 2, p.height / 2)) << name;
  }
}

TEST_F(ArtgenTest, TankFramesKeepOneOutlineAndMoveTheirTracks) {
  // The collision shape must not change while the tracks run.
  for (std::string dir : {"e", "s", "w", "n"}) {
    Picture first = read_bmp(dir_a + "/tank" + dir + "b.bmp");
    for (int f = 1; f < 8; ++f) {
      Picture p = read_bmp(dir_a + "/tank" + dir + "b" + std::to_string(f) + ".bmp");
      // The loops below read both pictures with the same offsets, so their pixel data must be of
      // equal length.
      ASSERT_EQ(p.rgb.size(), first.rgb.size());
      bool differs = false;
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          EXPECT_EQ(p.magenta(x, y), first.magenta(x, y)) << dir << f << " " << x << "," << y;
          const unsigned char *a = &p.rgb[3 * (y * 32 + x)], *b = &first.rgb[3 * (y * 32 + x)];
          // Comparing red alone is enough, since the solid pixels are grey and the keyed ones are
          // expected in the same places. Each frame is held against the first one, not against its
          // neighbour.
          differs |= a[0] != b[0];
          // Drawn in greys, so that the player colour alone tints them.
          if (!p.magenta(x, y)) {
            EXPECT_TRUE(a[0] == a[1] && a[1] == a[2]) << dir << f;
          }
        }
      EXPECT_TRUE(differs) << dir << f;
    }
  }
}

TEST_F(ArtgenTest, FullScreenPicturesHoldNoKeyColour) {
  for (const char *name : {"background.bmp", "grass.bmp"}) {
    Picture p = read_bmp(dir_a + "/" + name);
    // Without this a picture that failed to load would pass, as it has no pixels to count.
    ASSERT_GT(p.width, 0);
    int keyed = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) keyed += p.magenta(x, y);
    EXPECT_EQ(keyed, 0) << name;
  }
}

}  // namespace
