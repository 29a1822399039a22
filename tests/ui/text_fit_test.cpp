// SPDX-License-Identifier: GPL-2.0-or-later
// Texts kept inside their boxes with the game's own fonts: a smaller size
// of the face where the text is too wide, cut with "..." as a last resort.
#include "ui/text_fit.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>

#include "assets/archive.h"
#include "assets/catalogue.h"
#include "assets/font_registry.h"
#include "assets/sprite_registry.h"
#include "platform/alfont.h"
#include "support/services.h"
#include "tests/test_support.h"

namespace {

// Loads the game's fonts from data.dat into fresh global registries, then checks how texts are
// fitted to a box: first by choosing a smaller font, then by cutting. The functions under test
// take font names, not fonts, so the globals must be in place before a test body runs. The
// previous globals come back afterwards.
class TextFit : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_headless_allegro(32);
    // Saved before the assertions below, because GoogleTest calls TearDown even when one of them
    // fails in SetUp.
    saved_fonts = g_fonts;
    saved_archive = g_archive;
    saved_sprites = g_sprites;
    g_sprites = new SpriteRegistry();
    g_fonts = new FontRegistry();
    g_archive = new Archive(binary_path("data.dat"));
    ASSERT_TRUE(g_archive->open()) << binary_path("data.dat") << " (built by the data target)";
    ASSERT_TRUE(load_fonts()) << catalogue_error();
  }
  void TearDown() override {
    delete g_fonts;
    delete g_archive;
    delete g_sprites;
    g_sprites = saved_sprites;
    g_fonts = saved_fonts;
    g_archive = saved_archive;
  }
  static int width(const char *font, const char *text) {
    // Measures in pixels with the loaded font, independently of the code under test.
    return alfont_text_length(g_fonts->find_font(font), text);
  }
  FontRegistry *saved_fonts = nullptr;
  Archive *saved_archive = nullptr;
  SpriteRegistry *saved_sprites = nullptr;
};

TEST_F(TextFit, TextsStayInsideTheirBoxes) {
  const struct {
    const char *text, *font;
    int box;
    const char *font_after;  // null: any smaller size
    bool cut;
  } cases[] = {
      {"UP", "kelmor26", 230, "kelmor26", false},
      // The controls screen's keys column.
      {"LCONTROL,RCONTROL", "kelmor26", 230, nullptr, false},
      {"LCONTROL,RCONTROL", "kelmor20", 230, "kelmor20", false},
      {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "kelmor26", 230, "kelmor14", true},
      {"8 WWWWWWWWWWWWWWW", "kelmor26", 180, nullptr, true},
  };
  for (const auto &c : cases) {
    const char *font = font_that_fits(c.text, c.font, c.box);
    // A null font_after asks only that the font changed, so the case doesn't depend on which
    // smaller size is picked.
    if (c.font_after != nullptr) {
      EXPECT_STREQ(font, c.font_after) << c.text;
    } else {
      EXPECT_STRNE(font, c.font) << c.text;
    }
    char shown[64];
    cut_to_width(c.text, c.font, c.box, shown, sizeof shown);
    // The shown text must differ from the original exactly when a cut is expected.
    EXPECT_EQ(std::string(shown) != c.text, c.cut) << c.text << " as " << shown;
    // The font is chosen again for the shown text, since that is the one it has to fit in.
    EXPECT_LE(width(font_that_fits(shown, c.font, c.box), shown), c.box) << c.text << " as " << shown;
    if (c.cut) {
      EXPECT_EQ(std::string(shown).substr(std::string(shown).size() - 3), "...") << shown;
    }
  }
}

}  // namespace
