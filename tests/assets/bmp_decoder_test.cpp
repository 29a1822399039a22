// SPDX-License-Identifier: GPL-2.0-or-later
#include "assets/bmp_decoder.h"
#include "tests/test_bytes.h"
#include "tests/test_support.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Rgb {
  int r, g, b;
};

// The picture that fixtures/pattern.awk writes (13x7, (0,0) magenta).
constexpr int W = 13, H = 7;
Rgb pattern_colour(int x, int y, int colours) {
  if (colours == 0)
    return x == 0 && y == 0 ? Rgb{255, 0, 255} : Rgb{(x * 19 + y * 7) % 256, (x * 5 + y * 41) % 256, (x * 29 + y * 3 + 1) % 256};
  int i = (x * 3 + y * 5 + x * y) % colours;
  return i == 0 ? Rgb{255, 0, 255} : Rgb{(i * 37) % 256, (i * 91) % 256, (i * 53) % 256};
}

Bytes read_fixture(const std::string &name) {
  Bytes b;
  FILE *f = fopen(source_path(("tests/assets/fixtures/" + name).c_str()), "rb");
  EXPECT_NE(f, nullptr) << name;
  if (!f) return b;
  int c;
  while ((c = fgetc(f)) != EOF) b.push_back(uint8_t(c));
  fclose(f);
  return b;
}

BITMAP *decode(const Bytes &b) { return decode_bmp(b.data(), uint32_t(b.size())); }

// A 40-byte-header file around hand-written palette and pixel bytes.
Bytes craft(int w, int h, int bits, int compression, const Bytes &palette, const Bytes &pixels) {
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  put_u32(b, 10, 54 + int64_t(palette.size()));
  put_u32(b, 14, 40);
  put_u32(b, 18, w);
  put_u32(b, 22, h);
  put_u16(b, 26, 1);
  put_u16(b, 28, bits);
  put_u32(b, 30, compression);
  b.insert(b.end(), palette.begin(), palette.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  put_u32(b, 2, int64_t(b.size()));
  return b;
}

class BmpDecoder : public ::testing::Test {
 protected:
  void SetUp() override { ensure_headless_allegro(32); }
  void TearDown() override { set_color_depth(32); }
};

TEST_F(BmpDecoder, IndependentEncoderPicturesDecodePixelForPixel) {
  struct Case {
    const char *file;
    int colours;  // 0: true colour, exact; otherwise through the 6-bit palette
  };
  const Case cases[] = {{"pal1.bmp", 2}, {"pal4.bmp", 16}, {"pal8.bmp", 40}, {"rle8.bmp", 40},
                        {"rgb24.bmp", 0}, {"rgb32.bmp", 0}, {"os2_24.bmp", 0}, {"os2_8.bmp", 40}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    BITMAP *bmp = decode(read_fixture(c.file));
    ASSERT_NE(bmp, nullptr);
    ASSERT_EQ(bitmap_color_depth(bmp), 32);
    ASSERT_EQ(bmp->w, W);
    ASSERT_EQ(bmp->h, H);
    int mismatches = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        Rgb e = pattern_colour(x, y, c.colours);
        int want = c.colours ? makecol32(_rgb_scale_6[e.r / 4], _rgb_scale_6[e.g / 4], _rgb_scale_6[e.b / 4])
                             : makecol32(e.r, e.g, e.b);
        mismatches += getpixel(bmp, x, y) != want;
      }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(getpixel(bmp, 0, 0), MASK_COLOR_32);
    destroy_bitmap(bmp);
  }
}

// The one-pass conversion must give what Allegro's own does, at every depth.
TEST_F(BmpDecoder, ConversionMatchesAllegroAndKeepsTheMask) {
  Bytes wide;  // 256x4, 24-bit, every channel value, magenta at (0,0)
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 256; ++x) {
      int r = (y & 1) ? x : 255 - x, g = (x * 7 + y * 50) & 255, b = (y & 2) ? x : (x * 3) & 255;
      if (x == 0 && y == 3) r = 255, g = 0, b = 255;
      wide.insert(wide.end(), {uint8_t(b), uint8_t(g), uint8_t(r)});
    }
  struct Picture {
    Bytes bytes;
    int own_depth;
    int mask_y;  // row of the magenta pixel in column 0
  };
  const Picture pictures[] = {{craft(256, 4, 24, 0, {}, wide), 24, 0}, {read_fixture("pal8.bmp"), 8, 0}, {read_fixture("rgb32.bmp"), 32, 0}};
  for (const Picture &picture : pictures) {
    PALETTE pal;
    set_color_depth(picture.own_depth);
    BITMAP *own_depth = decode_bmp(picture.bytes.data(), uint32_t(picture.bytes.size()), pal);
    ASSERT_NE(own_depth, nullptr);
    ASSERT_EQ(bitmap_color_depth(own_depth), picture.own_depth);
    for (int depth : {15, 16, 24, 32}) {
      SCOPED_TRACE(depth);
      set_color_depth(depth);
      BITMAP *copy = create_bitmap_ex(bitmap_color_depth(own_depth), own_depth->w, own_depth->h);
      blit(own_depth, copy, 0, 0, 0, 0, copy->w, copy->h);
      BITMAP *reference = _fixup_loaded_bitmap(copy, pal, depth);
      BITMAP *ours = decode(picture.bytes);
      ASSERT_NE(ours, nullptr);
      ASSERT_EQ(bitmap_color_depth(ours), depth);
      int mismatches = 0;
      for (int y = 0; y < ours->h; ++y)
        for (int x = 0; x < ours->w; ++x) mismatches += getpixel(ours, x, y) != getpixel(reference, x, y);
      EXPECT_EQ(mismatches, 0);
      EXPECT_EQ(getpixel(ours, 0, picture.mask_y), makecol_depth(depth, 255, 0, 255));
      destroy_bitmap(reference);
      destroy_bitmap(ours);
    }
    destroy_bitmap(own_depth);
  }
}

// On an 8-bit screen index 0 is the mask colour. Pure magenta must land
// there from every true-colour format, and no other colour may: not black
// (the palette's first entry), not a colour a step away from magenta (which
// 5-6-5 pixels cannot hold apart from magenta, so there they are magenta).
TEST_F(BmpDecoder, EightBitScreenTakesMagentaToIndexZeroOnly) {
  const Rgb colours[] = {{255, 0, 255}, {0, 0, 0}, {252, 0, 252}, {255, 0, 254}, {255, 255, 255}, {40, 200, 90}};
  constexpr int N = sizeof colours / sizeof colours[0];
  Bytes rgb24((N * 3 + 3) / 4 * 4, 0), rgb32, bits16((N * 2 + 3) / 4 * 4, 0);
  for (int x = 0; x < N; ++x) {
    const Rgb &c = colours[x];
    rgb24[size_t(x) * 3] = uint8_t(c.b), rgb24[size_t(x) * 3 + 1] = uint8_t(c.g), rgb24[size_t(x) * 3 + 2] = uint8_t(c.r);
    rgb32.insert(rgb32.end(), {uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), 0});
    put_u16(bits16, size_t(x) * 2, (c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
  }
  Bytes masks565(12, 0);
  put_u32(masks565, 0, 0xF800);
  put_u32(masks565, 4, 0x07E0);
  put_u32(masks565, 8, 0x1F);
  Bytes with_masks = masks565;
  with_masks.insert(with_masks.end(), bits16.begin(), bits16.end());
  const struct {
    const char *name;
    Bytes file;
    unsigned transparent;  // bit x: colour x is magenta in this format
  } pictures[] = {{"24-bit", craft(N, 1, 24, 0, {}, rgb24), 1},
                  {"32-bit", craft(N, 1, 32, 0, {}, rgb32), 1},
                  {"5-6-5", craft(N, 1, 16, 3, {}, with_masks), 1 | 4 | 8}};
  PALETTE palette_332;
  generate_332_palette(palette_332);
  for (const RGB *palette : {static_cast<const RGB *>(default_palette), static_cast<const RGB *>(palette_332)}) {
    set_color_depth(8);
    set_palette(palette);
    for (const auto &picture : pictures) {
      SCOPED_TRACE(picture.name);
      BITMAP *bmp = decode(picture.file);
      ASSERT_NE(bmp, nullptr);
      ASSERT_EQ(bitmap_color_depth(bmp), 8);
      for (int x = 0; x < N; ++x) {
        SCOPED_TRACE(x);
        const int index = getpixel(bmp, x, 0);
        EXPECT_EQ(index == 0, (picture.transparent >> x & 1) != 0);
        if (palette == palette_332 && index != 0 && x > 3) {
          // The nearest visible entry, within the palette's spacing.
          EXPECT_NEAR(palette[index].r, colours[x].r / 4, 5);
          EXPECT_NEAR(palette[index].g, colours[x].g / 4, 5);
          EXPECT_NEAR(palette[index].b, colours[x].b / 4, 11);
        }
      }
      destroy_bitmap(bmp);
    }
  }
}

TEST_F(BmpDecoder, TruncatedPixelsStillGiveAFullSizeBitmap) {
  Bytes b = read_fixture("rgb24.bmp");
  b.resize(54 + 40 * 3);  // three rows and a bit of the fourth
  BITMAP *bmp = decode(b);
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp->w, W);
  EXPECT_EQ(bmp->h, H);
  Rgb e = pattern_colour(5, 6, 0);
  EXPECT_EQ(getpixel(bmp, 5, 6), makecol32(e.r, e.g, e.b));
  EXPECT_EQ(getpixel(bmp, 5, 0), makecol32(255, 255, 255));  // missing bytes read as all ones
  destroy_bitmap(bmp);
}

TEST_F(BmpDecoder, RefusedVariantsGiveNull) {
  const Bytes good = read_fixture("rgb24.bmp");
  auto with = [&](size_t at, int64_t v, int width) {
    Bytes b = good;
    if (width == 2)
      put_u16(b, at, int(v));
    else
      put_u32(b, at, v);
    return b;
  };
  const std::vector<Bytes> bad = {
      with(0, 'B' | 'X' << 8, 2),  // type
      with(14, 108, 4),            // larger Windows header
      with(14, 64, 4),
      with(22, -H, 4),  // top-down
      with(18, -W, 4),
      with(30, 4, 4),  // compression above bit fields
      with(18, BMP_MAX_SIDE + 1, 4),
      Bytes(good.begin(), good.begin() + 33),  // ends inside the header
      Bytes(good.begin(), good.begin() + 2),
      craft(1, 1, 16, 3, {0, 0xF8, 0, 0, 0xE0, 7, 0, 0, 0x1E, 0, 0, 0}, {0, 0, 0, 0}),  // odd masks
  };
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(decode(bad[i]), nullptr) << "case " << i;
  EXPECT_EQ(decode_bmp(nullptr, 0), nullptr);
  set_color_depth(8);
  EXPECT_EQ(decode(with(30, 4, 4)), nullptr);
}

TEST_F(BmpDecoder, ZeroSizeGivesAnEmptyBitmap) {
  Bytes b = read_fixture("rgb24.bmp");
  put_u32(b, 18, 0);
  BITMAP *bmp = decode(b);
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp->w, 0);
  destroy_bitmap(bmp);
}

TEST_F(BmpDecoder, Rle4RunsEscapesAndClipping) {
  set_color_depth(8);  // indices come back unconverted
  const Bytes palette(16 * 4, 0);
  const Bytes rle = {
      3,    0x12,                       // bottom line: 1 2 1
      0,    3,    0x34, 0x50,             // absolute 3 4 5: two bytes, no padding
      1,    0x60,                       // 6
      0,    0,                          // end of line
      9,    0xAB,                       // a run past the right edge: clipped, ends the line
      0,    2,    2,    0,              // delta: right 2
      2,    0xCC,                       //
      0,    2,    200,  0,              // delta past the right edge: what follows is dropped
      4,    0xEE,                       // (ends the line; the end-of-line escape goes with it)
      0,    0,                          //
      0,    2,    0,    9,              // delta above the top: nothing more is written
      2,    0x99,
  };
  BITMAP *bmp = decode(craft(7, 4, 4, 2, palette, rle));
  ASSERT_NE(bmp, nullptr);
  ASSERT_EQ(bitmap_color_depth(bmp), 8);
  auto row = [&](int y) {
    std::string s;
    for (int x = 0; x < 7; ++x) s += char('0' + (getpixel(bmp, x, y) < 10 ? getpixel(bmp, x, y) : getpixel(bmp, x, y) - 10 + 'a' - '0'));
    return s;
  };
  EXPECT_EQ(row(3), "1213456");
  EXPECT_EQ(row(2), "abababa");
  EXPECT_EQ(row(1), "00cc000");
  EXPECT_EQ(row(0), "0000000");
  destroy_bitmap(bmp);
}

TEST_F(BmpDecoder, BitFieldsAndPlain16BitPixels) {
  struct Case {
    int bits;
    uint32_t red, green, blue;
    int depth;
  };
  // Width 3: two padding bytes per row for 16-bit pixels.
  const Case cases[] = {{16, 0xF800, 0x07E0, 0x1F, 16}, {16, 0x7C00, 0x03E0, 0x1F, 15}, {32, 0xFF0000, 0xFF00, 0xFF, 32}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.depth);
    set_color_depth(c.depth);
    Bytes masks(12);
    put_u32(masks, 0, c.red);
    put_u32(masks, 4, c.green);
    put_u32(masks, 8, c.blue);
    const uint32_t values[2][3] = {{c.red, c.green, c.blue}, {c.red | c.blue, 0, c.green}};
    Bytes pixels;
    for (auto &line : values) {
      for (uint32_t v : line)
        for (int i = 0; i < c.bits / 8; ++i) pixels.push_back(uint8_t(v >> (8 * i)));
      while (pixels.size() % 4) pixels.push_back(0xEE);
    }
    Bytes file = craft(3, 2, c.bits, 3, {}, pixels);
    put_u32(file, 10, 54);  // the masks are not a palette
    file.insert(file.begin() + 54, masks.begin(), masks.end());
    BITMAP *bmp = decode(file);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(getpixel(bmp, 0, 1), makecol_depth(c.depth, 255, 0, 0));
    EXPECT_EQ(getpixel(bmp, 1, 1), makecol_depth(c.depth, 0, 255, 0));
    EXPECT_EQ(getpixel(bmp, 2, 1), makecol_depth(c.depth, 0, 0, 255));
    EXPECT_EQ(getpixel(bmp, 0, 0), makecol_depth(c.depth, 255, 0, 255));
    EXPECT_EQ(getpixel(bmp, 2, 0), makecol_depth(c.depth, 0, 255, 0));
    destroy_bitmap(bmp);
  }
  set_color_depth(15);
  BITMAP *plain = decode(craft(1, 1, 16, 0, {}, {0x1F, 0x7C, 0, 0}));  // 5-5-5 magenta
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(getpixel(plain, 0, 0), MASK_COLOR_15);
  destroy_bitmap(plain);
}

// Pixel data after a gap is read from where the file header says it starts.
TEST_F(BmpDecoder, PixelDataAfterAGapIsReadFromItsOffset) {
  for (const char *name : {"pal8.bmp", "rgb24.bmp", "os2_24.bmp"}) {
    SCOPED_TRACE(name);
    const Bytes original = read_fixture(name);
    const uint32_t offset = original[10] | original[11] << 8;
    Bytes gapped = original;
    gapped.insert(gapped.begin() + offset, {1, 2, 3, 4, 5, 6});
    put_u32(gapped, 10, offset + 6);
    BITMAP *a = decode(original);
    BITMAP *b = decode(gapped);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    int mismatches = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) mismatches += getpixel(a, x, y) != getpixel(b, x, y);
    EXPECT_EQ(mismatches, 0);
    destroy_bitmap(a);
    destroy_bitmap(b);
  }
}

}  // namespace

namespace {

// Damaged files of every kind either decode or give null, never more.
TEST_F(BmpDecoder, DamagedFilesNeverCrash) {
  for (const char *name : {"pal1.bmp", "pal4.bmp", "rle8.bmp", "rgb32.bmp", "os2_8.bmp"}) {
    const Bytes good = read_fixture(name);
    for (size_t n = 0; n <= good.size(); n += 3) {
      Bytes cut(good.begin(), good.begin() + long(n));
      if (BITMAP *bmp = decode(cut)) destroy_bitmap(bmp);
    }
    uint32_t seed = 7;
    for (int round = 0; round < 200; ++round) {
      Bytes b = good;
      for (int k = 0; k < 3; ++k) {
        seed = seed * 1103515245u + 12345u;
        b[(seed >> 8) % (round < 100 ? 70 : b.size())] ^= uint8_t(seed >> 24 | 1);
      }
      if (BITMAP *bmp = decode(b)) destroy_bitmap(bmp);
    }
  }
}

}  // namespace
