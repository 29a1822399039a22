// SPDX-License-Identifier: GPL-2.0-or-later
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "assets/archive.h"
#include "assets/bmp_decoder.h"
#include "assets/catalogue.h"
#include "assets/font_registry.h"
#include "assets/sprite_registry.h"
#include "platform/alfont.h"
#include "support/services.h"
#include "tests/archive_writer.h"
#include "tests/test_support.h"

namespace {

// Creates the three services the catalogue fills and tears them down in
// start-up's order.
class CatalogueTest : public ::testing::Test {
 protected:
  // Depth is set before anything is loaded because decoded pictures take the current colour depth.
  // The three globals are simply overwritten, so a test that opens twice calls TearDown in
  // between. A failed ASSERT here returns from this helper only, not from the calling test.
  void open(const std::string &path, int depth = 32) {
    ensure_headless_allegro(depth);
    g_sprites = new SpriteRegistry();
    g_archive = new Archive(path.c_str());
    g_fonts = new FontRegistry();
    ASSERT_TRUE(g_archive->open()) << path << " (built by the data target)";
  }
  // Also called by hand in tests that open several archives, after which the framework calls it
  // once more. Clearing the pointers makes that second round of deletes a no-op, and the depth
  // goes back to 32 for the next test.
  void TearDown() override {
    delete g_sprites;
    delete g_archive;
    delete g_fonts;
    g_sprites = nullptr;
    g_archive = nullptr;
    g_fonts = nullptr;
    alfont_exit();
    set_color_depth(32);
  }
  // The && chain stops at the first failing step, so catalogue_error() still describes that step.
  // The order also fixes the sprite ids that expected_sprites() counts on.
  bool load_all() {
    return load_fonts() && load_obstacles() && load_tanks() && load_shots() && load_backgrounds();
  }
};

// One row per sprite. The field frames is a count, while Sprite::last_frame is an index, so the
// two differ by one.
struct Expected {
  std::string name;
  int frames, offset_x, offset_y, delay;
  bool masks;
};

// The catalogue's sprites in registration order; obstacle offsets come from
// the pictures, so they are filled in by the caller.
std::vector<Expected> expected_sprites() {
  std::vector<Expected> rows;
  for (int i = 1; i <= 9; ++i) rows.push_back({"obstacle" + std::to_string(i), 1, 0, 0, 0, true});
  rows.push_back({"powerup", 1, -8, -8, 0, true});
  // Colour is the outer loop and direction the inner one. With ten sprites before them, tanke0
  // gets id 11, tanks0 id 12, tanke1 id 15 and tankn7 id 42.
  for (int c = 0; c < 8; ++c)
    for (char d : {'e', 's', 'w', 'n'})
      rows.push_back({std::string("tank") + d + std::to_string(c), 8, -16, -16, 100, true});
  // Bullets and rockets alternate in groups of four within each colour: bullete0 is id 43,
  // rockete0 id 47 and bullete1 id 51. All bullets followed by all rockets would give different
  // ids.
  for (int c = 0; c < 8; ++c) {
    for (char d : {'e', 's', 'w', 'n'})
      rows.push_back({std::string("bullet") + d + std::to_string(c), 1, -4, -4, 0, true});
    for (char d : {'e', 's', 'w', 'n'})
      rows.push_back({std::string("rocket") + d + std::to_string(c), 1, -8, -8, 0, true});
  }
  rows.push_back({"background", 1, 0, 0, 0, false});
  rows.push_back({"grass", 1, 0, 0, 0, false});
  return rows;
}

// Gives the untinted picture at the current colour depth. The bitmap belongs to the caller, who
// destroys it.
BITMAP *decode_entry(const char *entry) { return decode_bmp(g_archive->data(entry), g_archive->size(entry)); }

TEST_F(CatalogueTest, LoadsEveryNameWithItsFramesOffsetsAndMasks) {
  open(binary_path("data.dat"));
  ASSERT_TRUE(load_all()) << catalogue_error();
  EXPECT_STREQ(catalogue_error(), "");

  const struct {
    const char *name;
    int size;
  } fonts[] = {{"kelmor14", 14}, {"vorpex15", 15}, {"vorpex72", 72},
               {"kelmor20", 20}, {"kelmor26", 26}, {"kelmor32", 32}};
  // A font's index is its place in registration order, so the table's order matters as much as its
  // names.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(g_fonts->find(fonts[i].name), i);
    EXPECT_EQ(alfont_text_height(g_fonts->find_font(fonts[i].name)), fonts[i].size);
  }

  const std::vector<Expected> rows = expected_sprites();
  // 9 obstacles, 1 powerup, 32 tanks, 64 shots and 2 backgrounds make 108.
  ASSERT_EQ(rows.size(), 108u);
  const Sprite *sprite = g_sprites->first();
  // The linked list and the expected rows advance in step. The null check inside the loop ends the
  // test if the list is too short, and the check after the loop catches extra sprites.
  for (size_t i = 0; i < rows.size(); ++i, sprite = sprite->next) {
    const Expected &row = rows[i];
    ASSERT_NE(sprite, nullptr);
    SCOPED_TRACE(row.name);
    EXPECT_EQ(sprite->name, row.name);
    EXPECT_EQ(sprite->id, int(i) + 1);
    EXPECT_EQ(sprite->last_frame + 1, row.frames);
    EXPECT_EQ(sprite->frame_delay, row.delay);
    BITMAP *first = sprite->frames[0];
    ASSERT_NE(first, nullptr);
    if (row.name.compare(0, 8, "obstacle") == 0) {
      // The halving is done in integers before the sign is applied, so a picture 33 pixels wide
      // has offset -16.
      EXPECT_EQ(sprite->offset_x, -(first->w / 2));
      EXPECT_EQ(sprite->offset_y, -(first->h / 2));
    } else {
      EXPECT_EQ(sprite->offset_x, row.offset_x);
      EXPECT_EQ(sprite->offset_y, row.offset_y);
    }
    // Goes through every slot rather than just the used ones, so a stray frame or mask beyond
    // last_frame is caught too.
    for (int f = 0; f < MAX_FRAMES; ++f) {
      EXPECT_EQ(sprite->frames[f] != nullptr, f < row.frames);
      EXPECT_EQ(sprite->masks[f] != nullptr, f < row.frames && row.masks);
      if (sprite->frames[f]) {
        EXPECT_EQ(bitmap_color_depth(sprite->frames[f]), 32);
      }
      if (row.frames == 8 && sprite->frames[f]) {
        EXPECT_EQ(sprite->frames[f]->w, 32);
        EXPECT_EQ(sprite->frames[f]->h, 32);
      }
    }
  }
  EXPECT_EQ(sprite, nullptr);

  // Tank frames run from 0 to 7, so 8 is the first index out of range and must give null, not a
  // neighbouring frame.
  EXPECT_EQ(g_sprites->frame_bitmap("tanke3", 8), nullptr);
  EXPECT_EQ(g_sprites->current_mask("background"), nullptr);
  EXPECT_NE(g_sprites->current_mask("obstacle1"), nullptr);
  BITMAP *background = g_sprites->current_bitmap("background");
  BITMAP *grass = g_sprites->current_bitmap("grass");
  EXPECT_GE(background->w, 800);
  EXPECT_GE(background->h, 600);
  EXPECT_GE(grass->w, 600);
  EXPECT_GE(grass->h, 500);
  // Shells look alike in every colour but each colour has its own copy.
  EXPECT_NE(g_sprites->current_bitmap("bullete0"), g_sprites->current_bitmap("bullete7"));
}

// Frame 7 of tanke3 against tankeb7.bmp tinted yellow by hand: every
// opaque base pixel moves 129/256 of the way to (255, 255, 0), within one
// step of rounding, and the mask keeps the base's shape.
TEST_F(CatalogueTest, TankFramesAreTheBasePicturesTinted) {
  open(binary_path("data.dat"));
  ASSERT_TRUE(load_tanks()) << catalogue_error();
  const struct {
    const char *sprite;
    int frame;
    const char *entry;
    int red, green, blue;
  } cases[] = {{"tanke3", 7, "tankeb7.bmp", 255, 255, 0},
               {"tankn4", 0, "tanknb.bmp", 255, 255, 255},
               {"tankw0", 3, "tankwb3.bmp", 0, 0, 190}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sprite);
    BITMAP *base = decode_entry(c.entry);
    ASSERT_NE(base, nullptr);
    BITMAP *tinted = g_sprites->frame_bitmap(c.sprite, c.frame);
    ASSERT_NE(tinted, nullptr);
    const CollisionMask *mask = g_sprites->find_sprite(c.sprite)->masks[c.frame];
    const int magenta = makecol(255, 0, 255);
    int opaque = 0, worst = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // A base picture may be smaller than the 32x32 frame. Whatever it doesn't cover is
        // expected to be transparent.
        const int in = x < base->w && y < base->h ? getpixel(base, x, y) : magenta;
        const int out = getpixel(tinted, x, y);
        EXPECT_EQ(mask->opaque(x, y), in != magenta);
        if (in == magenta) {
          EXPECT_EQ(out, magenta);
          continue;
        }
        ++opaque;
        // A channel at 100 going to 255 is expected at 100 + 155 * 129 / 256 = 178, and one going
        // to 0 at 100 - 50 = 50. Only the largest error over all channels is kept, so a wrong tint
        // gives one failure instead of thousands.
        const int want[3] = {c.red, c.green, c.blue};
        const int have[3] = {getr(in), getg(in), getb(in)};
        const int got[3] = {getr(out), getg(out), getb(out)};
        for (int k = 0; k < 3; ++k)
          worst = std::max(worst, std::abs(got[k] - (have[k] + (want[k] - have[k]) * 129 / 256)));
      }
    // Guards against an empty pass: with no opaque pixels, worst would stay 0 and the next check
    // would prove nothing.
    EXPECT_GT(opaque, 100);
    EXPECT_LE(worst, 1);
    destroy_bitmap(base);
  }
}

// At 8 bits per pixel the tint goes through a colour map built for the
// palette; tanks still come out coloured and keep their shape.
TEST_F(CatalogueTest, TanksAreTintedAtEightBits) {
  open(binary_path("data.dat"), 8);
  PALETTE palette;
  generate_332_palette(palette);
  // The palette has to be in place before loading, since both the decoded indices and the tint's
  // colour map depend on it.
  set_palette(palette);
  ASSERT_TRUE(load_tank_set(1, 255, 0, 0)) << catalogue_error();
  BITMAP *base = decode_entry("tankeb.bmp");
  BITMAP *tinted = g_sprites->frame_bitmap("tanke1", 0);
  ASSERT_NE(base, nullptr);
  ASSERT_EQ(bitmap_color_depth(tinted), 8);
  const CollisionMask *mask = g_sprites->current_mask("tanke1");
  int opaque = 0, redder = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // These are palette indices, not colours, so they can only be compared with the mask index
      // directly. Any judgement of colour has to look them up in the palette.
      const int in = getpixel(base, x, y), out = getpixel(tinted, x, y);
      EXPECT_EQ(mask->opaque(x, y), in != bitmap_mask_color(base));
      if (in == bitmap_mask_color(base)) {
        EXPECT_EQ(out, bitmap_mask_color(tinted));
        continue;
      }
      ++opaque;
      // Red minus blue measures the shift towards red. A pixel whose index the tint leaves
      // unchanged doesn't count, which is why three quarters of the pixels are enough below.
      redder += palette[out].r - palette[out].b > palette[in].r - palette[in].b;
    }
  EXPECT_GT(opaque, 100);
  EXPECT_GT(redder, opaque * 3 / 4);
  destroy_bitmap(base);
}

// Every collision mask of every frame, by sprite name, in registry order.
std::vector<std::pair<std::string, std::vector<unsigned char>>> all_masks() {
  // The cells are copied, so the result stays valid after TearDown has deleted the sprites. Frames
  // without a mask are skipped.
  std::vector<std::pair<std::string, std::vector<unsigned char>>> masks;
  for (const Sprite *sprite = g_sprites->first(); sprite; sprite = sprite->next)
    for (int f = 0; f <= sprite->last_frame; ++f)
      if (sprite->masks[f])
        masks.push_back({std::string(sprite->name) + " frame " + std::to_string(f), sprite->masks[f]->cells});
  return masks;
}

// At 8 bits index 0 is what sprites leave out and masks count as empty.
// The pictures' magenta must end up there after decoding and after the
// tint, and nowhere else: every mask equals its 32-bit counterpart cell for
// cell, on the default palette the game runs with and on a 332 palette.
TEST_F(CatalogueTest, EightBitMasksEqualTrueColourMasks) {
  open(binary_path("data.dat"), 32);
  ASSERT_TRUE(load_obstacles() && load_tanks() && load_shots()) << catalogue_error();
  const auto reference = all_masks();
  // Nine obstacles and the powerup, 32 tanks of 8 frames and 64 shots: 330 masks.
  ASSERT_EQ(reference.size(), 10u + 32 * 8 + 64);
  TearDown();

  PALETTE palette_332;
  generate_332_palette(palette_332);
  const struct {
    const char *name;
    const RGB *palette;
  } palettes[] = {{"default", default_palette}, {"332", palette_332}};
  for (const auto &p : palettes) {
    SCOPED_TRACE(p.name);
    open(binary_path("data.dat"), 8);
    // Must come after open() and before the load, so that the pictures are matched to this
    // palette.
    set_palette(p.palette);
    ASSERT_TRUE(load_obstacles() && load_tanks() && load_shots()) << catalogue_error();
    const auto masks = all_masks();
    ASSERT_EQ(masks.size(), reference.size());
    std::string differing;
    for (size_t i = 0; i < masks.size(); ++i) {
      // Makes sure that like is compared with like before the cells are. Differing names are then
      // gathered, so one failure lists every bad mask.
      ASSERT_EQ(masks[i].first, reference[i].first);
      if (masks[i].second != reference[i].second) differing += " " + masks[i].first;
    }
    EXPECT_EQ(differing, "") << "masks that differ from 32 bits";
    // Shows that this round really ran at 8 bits. Otherwise the masks would match trivially.
    EXPECT_EQ(bitmap_color_depth(g_sprites->current_bitmap("obstacle1")), 8);
    TearDown();
  }
}

using Entries = ArchiveEntries;

std::string entry_bytes(const char *name) {
  // Uses an archive of its own, so it works before open() has set the globals. The bytes are
  // copied with an explicit length, since binary data may contain zeros, and are taken before the
  // archive goes out of scope.
  Archive real(binary_path("data.dat"));
  if (!real.open() || real.find(name) < 0) return "";
  return std::string(reinterpret_cast<const char *>(real.data(name)), real.size(name));
}

// A bad entry stops loading with a message that names it.
TEST_F(CatalogueTest, ABadEntryIsNamedInTheFailure) {
  const std::string obstacle = entry_bytes("obstacle1.bmp");
  const std::string font = entry_bytes("Kelmor Bold.ttf");
  ASSERT_FALSE(obstacle.empty());
  ASSERT_FALSE(font.empty());
  // Each archive holds just enough to reach the entry under test. With a good obstacle1.bmp, for
  // instance, loading gets past it and must complain about obstacle2.bmp.
  const struct {
    Entries entries;
    bool (*step)();
    const char *message;
  } cases[] = {
      {{}, load_obstacles, "\"obstacle1.bmp\""},
      {{{"obstacle1.bmp", obstacle}}, load_obstacles, "\"obstacle2.bmp\""},
      {{{"obstacle1.bmp", "BM but not a picture"}}, load_obstacles, "\"obstacle1.bmp\""},
      {{{"Kelmor Bold.ttf", "not a font"}}, load_fonts, "\"Kelmor Bold.ttf\""},
      {{{"Kelmor Bold.ttf", font}}, load_fonts, "\"Vorpex.ttf\""},
      {{}, load_tanks, "\"tankeb.bmp\""},
      {{}, load_shots, "\"bullete.bmp\""},
      {{}, load_backgrounds, "\"background.bmp\""},
  };
  for (const auto &c : cases) {
    open(write_archive(c.entries, "catalogue_test.dat"));
    SCOPED_TRACE(c.message);
    EXPECT_FALSE(c.step());
    // The expected text includes the quotation marks, so a longer name that merely contains this
    // one doesn't match.
    EXPECT_NE(std::strstr(catalogue_error(), c.message), nullptr) << catalogue_error();
    TearDown();
  }
}


TEST_F(CatalogueTest, AnArchiveThatDidNotOpenIsNamed) {
  ensure_headless_allegro(32);
  // Built by hand because open() asserts that the archive opens. TearDown still frees all three.
  g_sprites = new SpriteRegistry();
  g_archive = new Archive(binary_path("no_such_archive.dat"));
  g_fonts = new FontRegistry();
  EXPECT_FALSE(g_archive->open());
  EXPECT_FALSE(load_fonts());
  EXPECT_NE(std::strstr(catalogue_error(), "\"Kelmor Bold.ttf\""), nullptr);
  EXPECT_NE(std::strstr(catalogue_error(), "no_such_archive.dat: the archive cannot be opened"), nullptr);
}

// A 24-bit picture, bottom row first, rows padded to four bytes.
std::string bmp24(int w, int h, int (*colour)(int x, int y)) {
  // Rounds up to a multiple of four: 13 pixels take 39 bytes and are stored in 40.
  const int row = (w * 3 + 3) & ~3;
  std::string out(54 + row * h, '\0');
  out[0] = 'B';
  out[1] = 'M';
  put_u32(out, 2, uint32_t(out.size()));
  put_u32(out, 10, 54);
  put_u32(out, 14, 40);
  put_u32(out, 18, uint32_t(w));
  put_u32(out, 22, uint32_t(h));
  // Only the low bytes are written. The high bytes of these 16-bit fields are already zero from
  // the string's fill.
  out[26] = 1;
  out[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int c = colour(x, y);
      // Row 0 goes last in the file: with h = 36 and 120-byte rows it starts at 54 + 35 * 120 =
      // 4254.
      char *p = &out[54 + (h - 1 - y) * row + x * 3];
      // colour() returns 0xRRGGBB, and the file stores blue first.
      p[0] = char(c & 0xFF);
      p[1] = char((c >> 8) & 0xFF);
      p[2] = char((c >> 16) & 0xFF);
    }
  return out;
}

// For white a black base pixel becomes mid grey; magenta stays transparent
// in every colour, and a base larger than 32x32 is cut at the copy's edge.
TEST_F(CatalogueTest, TintOfBlackAndMagenta) {
  const std::string picture = bmp24(40, 36, [](int x, int y) { return x < 20 && y < 30 ? 0x000000 : 0xFF00FF; });
  Entries entries;
  for (const char *frame : {"", "1", "2", "3", "4", "5", "6", "7"})
    for (char d : {'e', 's', 'w', 'n'})
      entries.push_back({std::string("tank") + d + "b" + frame + ".bmp", picture});
  open(write_archive(entries, "catalogue_test.dat"));
  // Tinting black with magenta gives about (128, 0, 128), which must stay opaque and distinct from
  // the transparent colour.
  const struct {
    int c, red, green, blue;
  } colours[] = {{4, 255, 255, 255}, {6, 255, 0, 255}, {7, 128, 128, 128}};
  for (const auto &colour : colours) {
    ASSERT_TRUE(load_tank_set(colour.c, colour.red, colour.green, colour.blue)) << catalogue_error();
    // Reads as "tank", direction s, then the colour number, as in tanks4.
    const std::string name = "tanks" + std::to_string(colour.c);
    BITMAP *frame = g_sprites->frame_bitmap(name.c_str(), 7);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->w, 32);
    const int black = getpixel(frame, 5, 5);
    EXPECT_NEAR(getr(black), colour.red * 129 / 256, 1);
    EXPECT_NEAR(getg(black), colour.green * 129 / 256, 1);
    EXPECT_NEAR(getb(black), colour.blue * 129 / 256, 1);
    EXPECT_EQ(getpixel(frame, 25, 5), makecol(255, 0, 255));
    EXPECT_EQ(getpixel(frame, 5, 31), makecol(255, 0, 255));
    const CollisionMask *mask = g_sprites->current_mask(name.c_str());
    // (19, 29) is the last black pixel at the lower right corner. One step right or down is
    // magenta, so a mask shifted by a single pixel fails.
    EXPECT_TRUE(mask->opaque(19, 29));
    EXPECT_FALSE(mask->opaque(20, 29));
    EXPECT_FALSE(mask->opaque(19, 30));
  }
}

}  // namespace
