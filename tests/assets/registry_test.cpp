// SPDX-License-Identifier: GPL-2.0-or-later
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "assets/font_registry.h"
#include "assets/sprite_registry.h"
#include "platform/alfont.h"
#include "tests/test_support.h"

namespace {

// Checks the sprite and font registries: lookup by name, animation timing, per-pixel collision and
// font loading. Small bitmaps are filled either with an ordinary colour or with the magenta that
// Allegro treats as see-through, then handed to a registry. Bitmaps it accepts are not freed here;
// one it turns down still belongs to the test. Allegro must be running at 32 bits before any
// bitmap or colour is made, so each test sets that up first.
BITMAP *solid(int w, int h) {
  BITMAP *bmp = create_bitmap(w, h);
  clear_to_color(bmp, makecol(40, 80, 120));
  return bmp;
}

// Magenta (255, 0, 255) is Allegro's mask colour at 32 bits, so a collision mask built from this
// picture has no opaque pixel.
BITMAP *transparent(int w, int h) {
  BITMAP *bmp = create_bitmap(w, h);
  clear_to_color(bmp, makecol(255, 0, 255));
  return bmp;
}

// Each test gets a fresh registry, so the numbers of its sprites start again at 1. The member is
// constructed before SetUp runs, so its constructor cannot count on Allegro being ready.
class SpriteRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ensure_headless_allegro(32); }
  SpriteRegistry sprites;
};

// A second sprite under a taken name is still stored and numbered, but every call by name works on
// the first one.
TEST_F(SpriteRegistryTest, DuplicateNamesReachTheFirst) {
  BITMAP *first = solid(4, 4);
  BITMAP *second = solid(4, 4);
  EXPECT_EQ(sprites.add_sprite("tank", first, false), 1);
  EXPECT_EQ(sprites.add_sprite("tank", second, false), 2);
  BITMAP *frame = solid(4, 4);
  EXPECT_TRUE(sprites.add_frame("tank", frame, false));
  sprites.set_offset("tank", -3, -5);
  sprites.set_frame_delay("tank", 50);

  EXPECT_EQ(sprites.find("tank"), 1);
  EXPECT_EQ(sprites.current_bitmap("tank"), first);
  EXPECT_EQ(sprites.frame_bitmap("tank", 1), frame);
  EXPECT_EQ(sprites.offset_x("tank"), -3);
  EXPECT_EQ(sprites.offset_y("tank"), -5);
  // The list runs in the order of adding, so the node after the head is the second "tank". Its
  // untouched fields show that the frame, offset and delay set by name did not leak into it.
  const Sprite *later = sprites.head->next;
  EXPECT_EQ(later->frames[0], second);
  EXPECT_EQ(later->last_frame, 0);
  EXPECT_EQ(later->offset_x, 0);
  EXPECT_EQ(later->frame_delay, 0);
}

TEST_F(SpriteRegistryTest, UnknownNamesAndFrameBounds) {
  EXPECT_EQ(sprites.find("nothing"), -1);
  EXPECT_EQ(sprites.current_bitmap("nothing"), nullptr);
  EXPECT_EQ(sprites.current_mask("nothing"), nullptr);
  EXPECT_EQ(sprites.offset_x("nothing"), 0);
  // A refused frame stays with the caller, which is why the same bitmap can be offered twice and
  // then destroyed here.
  BITMAP *stray = solid(2, 2);
  EXPECT_FALSE(sprites.add_frame("nothing", stray, true));

  sprites.add_sprite("anim", solid(2, 2), false);
  // add_sprite already filled frame 0, so the loop starts at 1 and ends with the table exactly
  // full.
  for (int i = 1; i < MAX_FRAMES; ++i) EXPECT_TRUE(sprites.add_frame("anim", solid(2, 2), false));
  EXPECT_FALSE(sprites.add_frame("anim", stray, true));  // a seventeenth frame stays ours
  destroy_bitmap(stray);
  const Sprite *anim = sprites.find_sprite("anim");
  EXPECT_EQ(anim->last_frame, MAX_FRAMES - 1);
  EXPECT_NE(sprites.frame_bitmap("anim", MAX_FRAMES - 1), nullptr);
  EXPECT_EQ(sprites.frame_bitmap("anim", MAX_FRAMES), nullptr);
  EXPECT_EQ(sprites.frame_bitmap("anim", -1), nullptr);
  EXPECT_EQ(sprites.current_mask("anim"), nullptr);  // added without masks

  // A sprite may be added without a picture; asking for a mask as well must then give none rather
  // than read a null bitmap.
  sprites.add_sprite("empty", nullptr, true);
  EXPECT_EQ(sprites.current_bitmap("empty"), nullptr);
  EXPECT_EQ(sprites.current_mask("empty"), nullptr);
}

TEST_F(SpriteRegistryTest, EightFramesAtOneHundredMilliseconds) {
  sprites.add_sprite("tank", solid(2, 2), false);
  for (int i = 1; i < 8; ++i) sprites.add_frame("tank", solid(2, 2), false);
  sprites.set_frame_delay("tank", 100);
  sprites.add_sprite("still", solid(2, 2), false);
  const Sprite *tank = sprites.find_sprite("tank");

  // Zero and negative times change nothing. The countdown starts at 0, so the first millisecond
  // already moves to frame 1 and loads 100; the next 99 leave 1, and one more moves to frame 2.
  sprites.advance_animations(0);
  sprites.advance_animations(-5);
  EXPECT_EQ(tank->current_frame, 0);
  sprites.advance_animations(1);
  EXPECT_EQ(tank->current_frame, 1);
  sprites.advance_animations(99);
  EXPECT_EQ(tank->current_frame, 1);
  sprites.advance_animations(1);
  EXPECT_EQ(tank->current_frame, 2);
  // Eight periods of 100 ms make eight switches over eight frames, which ends on frame 2 again
  // with a full countdown.
  sprites.advance_animations(8 * 100);
  EXPECT_EQ(tank->current_frame, 2);
  // Frame 0 shows for a full period in the second cycle.
  sprites.advance_animations(600);
  EXPECT_EQ(tank->current_frame, 0);
  sprites.advance_animations(99);
  EXPECT_EQ(tank->current_frame, 0);
  sprites.advance_animations(1);
  EXPECT_EQ(tank->current_frame, 1);
  EXPECT_EQ(sprites.find_sprite("still")->current_frame, 0);
}

// The clock is advanced in closed form; it must land where ticking one
// millisecond at a time would, for any delay and any split of the time.
TEST_F(SpriteRegistryTest, AnimationMatchesMillisecondTicks) {
  const int delays[] = {-3, 0, 1, 7, 100};
  const int steps[] = {1, 3, 0, 250, 7, 1000, 99, 1, 2};
  // With delay 7, the steps 1 and 3 leave frame 1 and countdown 4. The step of 250 then switches
  // at its 4th millisecond and 35 more times, ending on frame (1 + 36) % 5 = 2 with countdown 6.
  for (int delay : delays) {
    SpriteRegistry registry;
    registry.add_sprite("a", solid(1, 1), false);
    for (int i = 1; i < 5; ++i) registry.add_frame("a", solid(1, 1), false);
    registry.set_frame_delay("a", delay);
    int frame = 0, countdown = 0;
    for (int ms : steps) {
      registry.advance_animations(ms);
      // The reference clock: a delay of 1 or less switches on every tick, since the countdown is
      // then at or below 0 after each decrement.
      for (int i = 0; i < ms; ++i)
        if (--countdown <= 0) {
          frame = (frame + 1) % 5;
          countdown = delay;
        }
      const Sprite *a = registry.find_sprite("a");
      ASSERT_EQ(a->current_frame, frame) << "delay " << delay;
      // The countdown must agree too, or an error in the remainder would show only some steps
      // later.
      ASSERT_EQ(a->countdown, countdown) << "delay " << delay;
    }
  }
}

TEST_F(SpriteRegistryTest, MaskOverlap) {
  sprites.add_sprite("block", solid(8, 8), true);
  sprites.add_sprite("ghost", transparent(8, 8), true);
  const CollisionMask *block = sprites.current_mask("block");
  const CollisionMask *ghost = sprites.current_mask("ghost");
  ASSERT_NE(block, nullptr);
  ASSERT_NE(ghost, nullptr);

  struct Case {
    // Position of the second mask, with the first at the origin. Two 8x8 blocks share a single
    // pixel at (7, 7) and merely touch at (8, 0), which is no overlap.
    int bx, by;
    bool overlap;
  } cases[] = {{7, 7, true}, {8, 0, false}, {0, 8, false}, {-7, -7, true}, {-8, 3, false}, {0, 0, true}};
  for (const Case &c : cases) {
    EXPECT_EQ(SpriteRegistry::masks_overlap(block, 0, 0, block, c.bx, c.by), c.overlap)
        << c.bx << "," << c.by;
    // The rectangles may cross, but a mask without opaque pixels hits nothing, whichever side it
    // is on.
    EXPECT_FALSE(SpriteRegistry::masks_overlap(block, 0, 0, ghost, c.bx, c.by));
    EXPECT_FALSE(SpriteRegistry::masks_overlap(ghost, c.bx, c.by, ghost, 0, 0));
  }
  EXPECT_FALSE(SpriteRegistry::masks_overlap(block, 0, 0, nullptr, 0, 0));
}

TEST_F(SpriteRegistryTest, MaskFollowsMagentaAtAddTime) {
  BITMAP *dot = transparent(8, 8);
  putpixel(dot, 5, 2, makecol(0, 0, 0));
  sprites.add_sprite("dot", dot, true);
  clear_to_color(dot, makecol(1, 2, 3));  // drawing later leaves the mask alone
  const CollisionMask *mask = sprites.current_mask("dot");
  ASSERT_EQ(mask->width, 8);
  ASSERT_EQ(mask->height, 8);
  int opaque = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) opaque += mask->opaque(x, y);
  EXPECT_EQ(opaque, 1);
  EXPECT_TRUE(mask->opaque(5, 2));

  sprites.add_sprite("block", solid(1, 1), true);
  const CollisionMask *block = sprites.current_mask("block");
  // The one opaque pixel (5, 2) of a mask placed at (10, 10) lies at (15, 12), so a 1x1 block hits
  // there and misses one pixel to the left.
  EXPECT_TRUE(SpriteRegistry::masks_overlap(mask, 10, 10, block, 15, 12));
  EXPECT_FALSE(SpriteRegistry::masks_overlap(mask, 10, 10, block, 14, 12));
}

TEST_F(SpriteRegistryTest, NamesAreCutAtSixtyThreeCharacters) {
  const std::string exact(MAX_SPRITE_NAME, 'a');
  const std::string longer = std::string(MAX_SPRITE_NAME, 'b') + "tail";
  sprites.add_sprite(exact.c_str(), solid(1, 1), false);
  sprites.add_sprite(longer.c_str(), solid(1, 1), false);
  EXPECT_EQ(sprites.find(exact.c_str()), 1);
  // Only the stored name is cut, not the one looked up: the full long name finds nothing, while
  // its cut form finds sprite 2.
  EXPECT_EQ(sprites.find(longer.c_str()), -1);
  EXPECT_EQ(sprites.find(longer.substr(0, MAX_SPRITE_NAME).c_str()), 2);
  EXPECT_EQ(sprites.find(exact.substr(0, MAX_SPRITE_NAME - 1).c_str()), -1);
}

TEST(FontRegistryTest, RegistersLoadedFontsOnly) {
  ensure_headless_allegro(32);
  ASSERT_EQ(alfont_init(), ALFONT_OK);
  // One of the game's own fonts, as the repository ships it.
  std::vector<char> file;
  const char *path = source_path("assets/fonts/Vorpex.ttf");
  if (FILE *f = std::fopen(path, "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) file.insert(file.end(), buffer, buffer + n);
    std::fclose(f);
  }
  ASSERT_FALSE(file.empty()) << path;
  {
    // The inner block destroys the registry, and the fonts it holds, before alfont_exit shuts the
    // library down.
    FontRegistry fonts;
    const char garbage[] = "not a font at all";
    EXPECT_FALSE(fonts.load_font(garbage, sizeof garbage, "bad", 12));
    EXPECT_FALSE(fonts.load_font(nullptr, 0, "none", 12));
    EXPECT_TRUE(fonts.load_font(file.data(), file.size(), "sans14", 14));
    EXPECT_TRUE(fonts.load_font(file.data(), file.size(), "sans32", 32));
    EXPECT_TRUE(fonts.load_font(file.data(), file.size(), "sans14", 20));
    file.assign(file.size(), 0);  // the registry keeps no pointer into it

    EXPECT_EQ(fonts.find("bad"), -1);
    EXPECT_EQ(fonts.find_font("bad"), nullptr);
    // Fonts count from 0, unlike sprites, and the two failed loads took no number. The later
    // "sans14" of size 20 does not replace the first, so the height below is still 14.
    EXPECT_EQ(fonts.find("sans14"), 0);
    EXPECT_EQ(fonts.find("sans32"), 1);
    EXPECT_EQ(alfont_text_height(fonts.find_font("sans14")), 14);
    EXPECT_EQ(alfont_text_height(fonts.find_font("sans32")), 32);
    BITMAP *canvas = create_bitmap(100, 40);
    clear_to_color(canvas, makecol(0, 0, 0));
    // Drawing after the file buffer was zeroed shows that glyphs no longer depend on it. The -1
    // leaves the background untouched, so every pixel that is not black comes from the text.
    alfont_textprintf_aa_ex(canvas, fonts.find_font("sans32"), 2, 2, makecol(255, 255, 255), -1, "Hi");
    int lit = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 100; ++x) lit += getpixel(canvas, x, y) != makecol(0, 0, 0);
    EXPECT_GT(lit, 50);
    destroy_bitmap(canvas);
  }
  alfont_exit();
}

}  // namespace
