// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/alfont.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// Checks the font drawing calls by rendering text into memory bitmaps and examining the pixels
// that come out. The AlfontTest cases begin with a loaded font at 20 pixels and two black bitmaps;
// they draw the same words by two routes and compare, or reduce the ink to a bounding Box and
// check its edges. AlfontLine loads a game font at one size per case and measures its glyphs one
// by one. Both set up in the same order: Allegro, alfont_init, loading the font, then its size.
const char *const TEST_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Returns an empty vector when the file cannot be opened, so callers test for empty rather than
// for a stream error.
std::vector<char> read_file(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The minima start huge and the maxima at -1, so the first pixel found replaces all four. An empty
// box passes checks such as x0 >= 30 and x1 <= 80, so a test that relies on bounds must first
// assert that x1 is not negative.
struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive; x1 < 0 when empty
};

// Bounding box of every pixel that differs from `background`.
Box ink_box(BITMAP *bmp, int background) {
  Box b;
  for (int y = 0; y < bmp->h; ++y)
    for (int x = 0; x < bmp->w; ++x)
      if (getpixel(bmp, x, y) != background) {
        b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
        b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
      }
  return b;
}

// The box of a 32-bit bitmap's ink on black, read through the line
// pointers, since every glyph is measured.
Box ink_of(BITMAP *bmp) {
  Box b;
  for (int y = 0; y < bmp->h; ++y) {
    // Reading whole 32-bit words is only valid for a 32-bit memory bitmap; at another depth the
    // columns would not line up with pixels.
    const uint32_t *row = reinterpret_cast<const uint32_t *>(bmp->line[y]);
    for (int x = 0; x < bmp->w; ++x) {
      if (row[x] == 0) continue;
      b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
      b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
    }
  }
  return b;
}

int white_of(BITMAP *bmp) { return makecol_depth(bitmap_color_depth(bmp), 255, 255, 255); }

// Walks the size of a alone, so b should have the same dimensions; anything b holds beyond them is
// not compared.
bool same_pixels(BITMAP *a, BITMAP *b) {
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x)
      if (getpixel(a, x, y) != getpixel(b, x, y)) return false;
  return true;
}

class AlfontTest : public ::testing::Test {
 protected:
  // A failed assertion here skips the test body but TearDown still runs, which is why the pointers
  // start as null.
  void SetUp() override {
    ensure_headless_allegro(32);
    ASSERT_EQ(alfont_init(), ALFONT_OK);
    std::vector<char> file = read_file(TEST_FONT);
    ASSERT_FALSE(file.empty()) << TEST_FONT << " missing (package fonts-dejavu-core)";
    font = alfont_load_font_from_mem(file.data(), static_cast<int>(file.size()));
    // The font must not depend on the caller's buffer any more.
    std::fill(file.begin(), file.end(), '\0');
    file = std::vector<char>();
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(alfont_set_font_size(font, 20), ALFONT_OK);
    a = create_bitmap_ex(32, 300, 60);
    b = create_bitmap_ex(32, 300, 60);
    clear_to_color(a, 0);
    clear_to_color(b, 0);
  }
  void TearDown() override {
    destroy_bitmap(a);
    destroy_bitmap(b);
    alfont_destroy_font(font);
  }

  ALFONT_FONT *font = nullptr;
  BITMAP *a = nullptr;
  BITMAP *b = nullptr;
  // Initialised before SetUp runs. White sets all three colour bytes, so its value does not depend
  // on the channel order.
  const int white = makecol32(255, 255, 255);
};

TEST_F(AlfontTest, TextHeightIsThePixelSizeSet) {
  for (int size : {14, 15, 20, 26, 32, 72}) {
    EXPECT_EQ(alfont_set_font_size(font, size), ALFONT_OK);
    EXPECT_EQ(alfont_text_height(font), size);
  }
  // A refused size must leave the font as it was, so the height is still 72, the last size set by
  // the loop.
  EXPECT_EQ(alfont_set_font_size(font, 0), ALFONT_ERROR);
  EXPECT_EQ(alfont_text_height(font), 72);
  EXPECT_EQ(alfont_text_height(nullptr), 0);
}

TEST_F(AlfontTest, KernedPairsCloseUp) {
  // Kerning pulls the V under the slope of the A, so the pair must measure less than the two
  // letters apart.
  EXPECT_LT(alfont_text_length(font, "AV"), alfont_text_length(font, "A") + alfont_text_length(font, "V"));
  EXPECT_EQ(alfont_text_length(font, ""), 0);
}

TEST_F(AlfontTest, TextStartsAtXWithTheTopOfTheLineAtY) {
  alfont_textprintf_aa_ex(a, font, 40, 10, white, -1, "Hg %s", "Ab");
  const Box box = ink_box(a, 0);
  ASSERT_GE(box.x1, 0);
  EXPECT_GE(box.x0, 40);
  // The few columns allowed after x are for the blank space a glyph may have on its left side.
  EXPECT_LE(box.x0, 43);
  EXPECT_GE(box.y0, 10);
  EXPECT_LE(box.y0, 14);  // capitals reach near the top of the line
  EXPECT_LE(box.y1, 10 + 20 - 1);
}

TEST_F(AlfontTest, RightAlignedTextEndsAtX) {
  const int width = alfont_text_length(font, "Score 42");
  ASSERT_GT(width, 40);
  alfont_textprintf_right_aa_ex(a, font, 250, 10, white, -1, "Score %i", 42);
  // Right alignment must equal a plain draw starting at 250 - width. The text then takes columns
  // up to 249, as x itself is the first column after it.
  alfont_textprintf_aa_ex(b, font, 250 - width, 10, white, -1, "Score 42");
  EXPECT_TRUE(same_pixels(a, b));
  const Box box = ink_box(a, 0);
  EXPECT_LE(box.x1, 249);
  EXPECT_GE(box.x1, 246);
}

TEST_F(AlfontTest, CentredTextIsCentredOnX) {
  const int width = alfont_text_length(font, "HOH");
  alfont_textprintf_centre_aa_ex(a, font, 150, 10, white, -1, "HOH");
  // The halving rounds down and the centred call must round alike: a width of 41 would start at
  // 150 - 20 = 130.
  alfont_textprintf_aa_ex(b, font, 150 - width / 2, 10, white, -1, "HOH");
  EXPECT_TRUE(same_pixels(a, b));
  const Box box = ink_box(a, 0);
  EXPECT_NEAR((box.x0 + box.x1) / 2.0, 150, 2.0);
}

TEST_F(AlfontTest, TransparentBackgroundLeavesUncoveredPixelsAlone) {
  const int backdrop = makecol32(10, 120, 30);
  clear_to_color(a, backdrop);
  alfont_textprintf_aa_ex(a, font, 20, 10, makecol32(200, 0, 0), -1, "Hits: %i", 7);
  alfont_textprintf_aa_ex(b, font, 20, 10, white, -1, "Hits: %i", 7);  // b shows the coverage
  int covered = 0;
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x) {
      // Only pixels without ink in b are held to the backdrop; blended ones are merely counted, to
      // show that text was drawn at all.
      if (getpixel(b, x, y) == 0)
        ASSERT_EQ(getpixel(a, x, y), backdrop) << x << "," << y;
      else
        ++covered;
    }
  EXPECT_GT(covered, 50);
}

TEST_F(AlfontTest, OpaqueBackgroundFillsTheTextBox) {
  const int width = alfont_text_length(font, "..");
  const int fill = makecol32(0, 0, 90);
  alfont_textprintf_aa_ex(a, font, 20, 10, white, fill, "..");
  // Full stops leave these two corners free of ink, so they show the fill. The box is columns 20
  // to 20 + width - 1 and rows 10 to 29, and the next column and row must still be black.
  EXPECT_EQ(getpixel(a, 20, 10), fill);
  EXPECT_EQ(getpixel(a, 20 + width - 1, 10 + 20 - 1), fill);
  EXPECT_EQ(getpixel(a, 20 + width, 10), 0);
  EXPECT_EQ(getpixel(a, 20, 10 + 20), 0);
}

TEST_F(AlfontTest, FormattedTextIsCutAt511Characters) {
  // The tiny size lets hundreds of letters fit in the 4000 columns.
  ASSERT_EQ(alfont_set_font_size(font, 4), ALFONT_OK);
  BITMAP *wide[3];
  for (BITMAP *&w : wide) {
    w = create_bitmap_ex(32, 4000, 8);
    clear_to_color(w, 0);
  }
  const std::string text(600, 'l');
  alfont_textprintf_aa_ex(wide[0], font, 0, 0, white, -1, "%s", text.c_str());
  alfont_textprintf_aa_ex(wide[1], font, 0, 0, white, -1, "%s", text.substr(0, 511).c_str());
  alfont_textprintf_aa_ex(wide[2], font, 0, 0, white, -1, "%s", text.substr(0, 510).c_str());
  // Together these two pin the limit exactly: 600 letters must look like 511, and 511 must differ
  // from 510. A shorter limit would make the last two equal, and a longer one would separate the
  // first two.
  EXPECT_TRUE(same_pixels(wide[0], wide[1]));
  EXPECT_FALSE(same_pixels(wide[1], wide[2]));
  EXPECT_LT(ink_box(wide[0], 0).x1, 3990);  // the cut is not the bitmap's edge
  for (BITMAP *w : wide) destroy_bitmap(w);
}

TEST_F(AlfontTest, DrawingStaysInsideTheClipRectangle) {
  // Both corners are inclusive in Allegro, hence the bounds of 80 and 25 below. Text at row 12 and
  // 20 pixels high covers rows 12 to 31, so it crosses the top and bottom edges of the clip.
  set_clip_rect(a, 30, 15, 80, 25);
  for (int x : {-5000, 0, 40, 290, 5000})
    alfont_textprintf_centre_aa_ex(a, font, x, 12, white, makecol32(1, 2, 3), "WWW %d", x);
  // These coordinates are close to the limits of int, so position arithmetic is exercised at its
  // extremes as well as the clipping.
  alfont_textprintf_aa_ex(a, font, -2000000000, -2000000000, white, 0, "far away");
  alfont_textprintf_right_aa_ex(a, font, 2000000000, 2000000000, white, 0, "far away");
  const Box box = ink_box(a, 0);
  ASSERT_GE(box.x1, 0);
  EXPECT_GE(box.x0, 30);
  EXPECT_LE(box.x1, 80);
  EXPECT_GE(box.y0, 15);
  EXPECT_LE(box.y1, 25);
}

TEST_F(AlfontTest, EveryColourDepthBlendsTowardTheTextColour) {
  alfont_textprintf_aa_ex(a, font, 10, 10, white, -1, "Reverse Controls");
  const Box reference = ink_box(a, 0);
  // At 8 bits a colour is an index into the current palette, so a palette must be selected before
  // makecol_depth looks for black and white.
  select_palette(default_palette);
  for (int depth : {8, 15, 16, 24, 32}) {
    SCOPED_TRACE(depth);
    BITMAP *bmp = create_bitmap_ex(depth, a->w, a->h);
    const int black = makecol_depth(depth, 0, 0, 0);
    const int colour = makecol_depth(depth, 255, 255, 255);
    clear_to_color(bmp, black);
    alfont_textprintf_aa_ex(bmp, font, 10, 10, colour, -1, "Reverse Controls");
    int full = 0, partial = 0, missing = 0;
    // Faint coverage may round to black at the lower depths.
    const int faint = depth == 8 ? 64 : 16;
    for (int y = 0; y < bmp->h; ++y)
      for (int x = 0; x < bmp->w; ++x) {
        const int p = getpixel(bmp, x, y);
        if (p == colour) ++full;
        else if (p != black) ++partial;
        // White on black gives equal channels, so the low byte of a pixel in a is its coverage. A
        // value of 40 may turn black at 8 bits, where the threshold is 64, but counts as missing
        // at the other depths, where it is 16.
        if (p == black && (getpixel(a, x, y) & 0xFF) >= faint) ++missing;
      }
    const Box box = ink_box(bmp, black);
    EXPECT_GE(box.x0, reference.x0 - 1);
    EXPECT_LE(box.x1, reference.x1 + 1);
    EXPECT_GE(box.y0, reference.y0 - 1);
    EXPECT_LE(box.y1, reference.y1 + 1);
    EXPECT_EQ(missing, 0);
    EXPECT_GT(full, 30);
    // At 8 bits blended shades must come from the palette, so no number of partial pixels is
    // demanded there.
    if (depth != 8) {
      EXPECT_GT(partial, 30);
    }
    destroy_bitmap(bmp);
  }
}

TEST(AlfontLoad, RefusesWhatIsNotAFont) {
  ensure_headless_allegro(32);
  ASSERT_EQ(alfont_init(), ALFONT_OK);
  const char junk[64] = "not a font at all";
  EXPECT_EQ(alfont_load_font_from_mem(junk, sizeof junk), nullptr);
  EXPECT_EQ(alfont_load_font_from_mem(nullptr, 10), nullptr);
  EXPECT_EQ(alfont_load_font_from_mem(junk, 0), nullptr);
  // Null arguments must be harmless: these two calls pass simply by returning.
  alfont_destroy_font(nullptr);
  alfont_textprintf_aa_ex(nullptr, nullptr, 0, 0, 0, -1, "nothing");
  EXPECT_EQ(alfont_text_mode(-1), -1);
}

// The game's two fonts at the sizes it registers. A line of text drawn at
// y must keep its ink within rows y .. y + size - 1, which is all that the
// dirty rectangles repaint, and sideways within the reach the font reports,
// which the panels' areas are made of: every printable glyph is drawn
// alone and its ink measured.
struct LineCase {
  const char *file;
  int size;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase. Failures then name the font and size.
void PrintTo(const LineCase &c, std::ostream *os) { *os << c.file << " " << c.size; }

class AlfontLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(AlfontLine, EveryGlyphStaysWithinItsLine) {
  const LineCase &c = GetParam();
  ensure_headless_allegro(32);
  ASSERT_EQ(alfont_init(), ALFONT_OK);
  std::vector<char> file = read_file(source_path(c.file));
  ASSERT_FALSE(file.empty()) << c.file;
  ALFONT_FONT *f = alfont_load_font_from_mem(file.data(), static_cast<int>(file.size()));
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(alfont_set_font_size(f, c.size), ALFONT_OK);
  // At size 20 the bitmap is 76 by 60 and the glyph is drawn at column 20, row 20, so ink straying
  // out of rows 20 to 39 still lands on the bitmap and can be measured.
  const int y = c.size;  // a line's height of room above and below
  BITMAP *bmp = create_bitmap_ex(32, 3 * c.size + 16, 3 * c.size);
  ASSERT_NE(bmp, nullptr);
  int reach_left = -1, reach_right = -1;
  ASSERT_EQ(alfont_ink_reach(f, &reach_left, &reach_right), ALFONT_OK);
  // Offending glyphs are gathered as text instead of failing at once, so one run lists them all.
  std::string outside, beside;
  int ascii_top = bmp->h, ascii_bottom = -1, widest_left = 0;
  for (int ch = 33; ch <= 255; ++ch) {
    // Codes 127 to 159 are control characters, not printable glyphs.
    if (ch > 126 && ch < 160) continue;
    clear_to_color(bmp, 0);
    const char text[2] = {static_cast<char>(ch), '\0'};
    // The glyph goes through "%s" because code 37 is the percent sign, which would be read as a
    // format if passed directly.
    alfont_textprintf_aa_ex(bmp, f, c.size, y, white_of(bmp), -1, "%s", text);
    const Box box = ink_of(bmp);
    if (box.y1 < 0) continue;
    if (box.y0 < y || box.y1 > y + c.size - 1)
      outside += " " + std::to_string(ch) + "(rows " + std::to_string(box.y0 - y) + ".." + std::to_string(box.y1 - y) + ")";
    const int end = c.size + alfont_text_length(f, text);  // where the advance ends
    // With a left reach of 2 at size 20, ink may begin at column 18 but not 17. On the right, end
    // is the first column after the advance, so with end at 32 and a reach of 1, column 32 is
    // allowed and 33 is not.
    if (box.x0 < c.size - reach_left || box.x1 >= end + reach_right)
      beside += " " + std::to_string(ch) + "(columns " + std::to_string(box.x0 - c.size) + ".." +
                std::to_string(box.x1 - end) + ")";
    // Starting from 0 keeps the result from going negative when every glyph begins at or right of
    // its origin.
    widest_left = std::max(widest_left, c.size - box.x0);
    if (ch <= 126) {
      ascii_top = std::min(ascii_top, box.y0);
      ascii_bottom = std::max(ascii_bottom, box.y1);
    }
  }
  EXPECT_EQ(outside, "") << "glyphs with ink outside rows 0.." << c.size - 1 << " of the line";
  EXPECT_EQ(beside, "") << "glyphs with ink beyond the reach " << reach_left << ", " << reach_right;
  // Measured, not a margin to be safe: some glyph does reach that far.
  EXPECT_EQ(widest_left, reach_left);
  // Fitting must not shrink the text far below its size.
  EXPECT_GE(ascii_bottom - ascii_top + 1, c.size * 9 / 10);
  destroy_bitmap(bmp);
  alfont_destroy_font(f);
}

INSTANTIATE_TEST_SUITE_P(GameFonts, AlfontLine,
                         ::testing::ValuesIn(std::vector<LineCase>{
                             {"assets/fonts/Kelmor Bold.ttf", 14}, {"assets/fonts/Kelmor Bold.ttf", 15},
                             {"assets/fonts/Kelmor Bold.ttf", 20}, {"assets/fonts/Kelmor Bold.ttf", 26},
                             {"assets/fonts/Kelmor Bold.ttf", 32}, {"assets/fonts/Kelmor Bold.ttf", 72},
                             {"assets/fonts/Vorpex.ttf", 14},      {"assets/fonts/Vorpex.ttf", 15},
                             {"assets/fonts/Vorpex.ttf", 20},      {"assets/fonts/Vorpex.ttf", 26},
                             {"assets/fonts/Vorpex.ttf", 32},      {"assets/fonts/Vorpex.ttf", 72},
                         }),
                         [](const auto &info) {
                           // Test names may hold only letters, digits and underscores, so the path
                           // cannot be used. Font and size together keep them unique, as in
                           // Kelmor14; a font added here needs its own name, since any other file
                           // is called Vorpex.
                           std::string name = std::strstr(info.param.file, "Kelmor") ? "Kelmor" : "Vorpex";
                           return name + std::to_string(info.param.size);
                         });

}  // namespace
