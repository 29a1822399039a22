// SPDX-License-Identifier: GPL-2.0-or-later
// The players' colours as the game draws them, measured from a picture of
// eight tanks and the panel beside them: every two tanks differ by a
// CIEDE2000 of at least 10 for normal sight and under full protanopia,
// deuteranopia and tritanopia (simulated with the matrices of Machado,
// Oliveira and Fernandes, 2009), and every name and score in the panel and
// the rankings has a contrast of at least 4.5:1 against what is behind it.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "assets/archive.h"
#include "assets/catalogue.h"
#include "assets/font_registry.h"
#include "assets/sprite_registry.h"
#include "game/game.h"
#include "support/services.h"
#include "tests/test_support.h"
#include "ui/game_screen.h"
#include "ui/status_panel.h"

namespace {

// Draws eight tanks with the game's own pictures and fonts, saves the frame and measures colours
// in the copy read back from disk. The fixture swaps in fresh registries, an archive and a game,
// then puts the old globals back when a test ends. For the tanks, a mean colour per slot goes
// through a sight simulation into Lab, where CIEDE2000 gives the distance of two slots. For the
// texts, the ink is compared with the background beneath it by luminance. The formulas have a test
// of their own, since the picture tests mean nothing if they are wrong.
struct Rgb {
  double r, g, b;  // 0..255, sRGB
};
struct Lab {
  double l, a, b;
};

// Undoes the sRGB curve, giving 0 for 0 and 1 for 255. The luminance weights, the sight matrices
// and the XYZ matrix hold for linear light, so channels must pass here first.
double linear(double c) {
  c /= 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The web's relative luminance and contrast ratio.
double luminance(const Rgb &c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }
// Dividing the lighter by the darker makes the order of the arguments irrelevant. The 0.05 keeps
// the divisor above zero: white on black is 1.05 / 0.05 = 21.
double contrast(const Rgb &x, const Rgb &y) {
  double a = luminance(x) + 0.05, b = luminance(y) + 0.05;
  return a > b ? a / b : b / a;
}

// The values index kVisionNames and kMachado, so the three must keep the same order. VISIONS is
// the count, used for array sizes and the loop.
enum Vision { NORMAL, PROTANOPIA, DEUTERANOPIA, TRITANOPIA, VISIONS };
const char *const kVisionNames[VISIONS] = {"normal", "protanopia", "deuteranopia", "tritanopia"};
// Severity 1.0, applied to linear RGB.
const double kMachado[VISIONS][3][3] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}},
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}},
    {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}},
};

// Takes a colour through linear RGB, the sight matrix and XYZ to Lab. NORMAL uses the identity
// matrix, so normal sight runs through the same steps as the others.
Lab to_lab(const Rgb &c, Vision v) {
  const double in[3] = {linear(c.r), linear(c.g), linear(c.b)};
  double rgb[3];
  for (int i = 0; i < 3; ++i) {
    // The coefficients of a row add up to 1 within rounding, so greys stay grey under each
    // simulation.
    const double x = kMachado[v][i][0] * in[0] + kMachado[v][i][1] * in[1] + kMachado[v][i][2] * in[2];
    // Negative coefficients can push a result out of range: pure blue under protanopia gives red
    // -0.204868, held at 0, and pure yellow gives about 1.205, held at 1.
    rgb[i] = x < 0 ? 0 : x > 1 ? 1 : x;
  }
  const double X = 0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2];
  const double Y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
  const double Z = 0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2];
  // Near black the cube root is too steep, so a straight line replaces it below about 0.0089. At t
  // = 0 it gives 16/116, which makes the lightness exactly 0.
  auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  // The divisors are the X and Z of white, whose Y is 1. White therefore gives 1 three times over,
  // which is lightness 100 with a and b at 0.
  const double fx = f(X / 0.95047), fy = f(Y), fz = f(Z / 1.08883);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double radians(double d) { return d * M_PI / 180; }

// Splits the difference into lightness, chroma and hue, divides each by a weight for its region of
// the colour space and joins them as a distance. Equal colours give 0.
double ciede2000(const Lab &p, const Lab &q) {
  const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b), cb = (c1 + c2) / 2;
  // Stretches the a axis for dull colours: g is 0.5 at zero chroma and falls towards 0 for vivid
  // ones. The power of 25 also keeps the divisor above zero when both colours are grey.
  const double g = 0.5 * (1 - std::sqrt(std::pow(cb, 7) / (std::pow(cb, 7) + std::pow(25.0, 7))));
  const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
  const double c1p = std::hypot(a1, p.b), c2p = std::hypot(a2, q.b);
  // Gives degrees from 0 up to 360. A grey has no hue and gets 0; the code below tests the chroma
  // product before it relies on such an angle.
  auto hue = [](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    double h = std::atan2(b, a) * 180 / M_PI;
    return h < 0 ? h + 360 : h;
  };
  const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
  const double dl = q.l - p.l, dc = c2p - c1p;
  double dh = 0;
  // The hue step goes the short way round the circle: from 350 to 10 the plain difference is -340,
  // which becomes 20. With a grey on either side it stays 0.
  if (c1p * c2p != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(radians(dh / 2));
  const double lbar = (p.l + q.l) / 2, cbar = (c1p + c2p) / 2;
  // The mean hue also follows the short way: 300 and 20 give (320 + 360) / 2 = 340, not 160. If
  // one colour is grey its hue is 0, so the plain sum is already the other's hue.
  double hbar = h1 + h2;
  if (c1p * c2p != 0) {
    if (std::fabs(h1 - h2) <= 180) hbar = (h1 + h2) / 2;
    else if (h1 + h2 < 360) hbar = (h1 + h2 + 360) / 2;
    else hbar = (h1 + h2 - 360) / 2;
  }
  const double t = 1 - 0.17 * std::cos(radians(hbar - 30)) + 0.24 * std::cos(radians(2 * hbar)) +
                   0.32 * std::cos(radians(3 * hbar + 6)) - 0.20 * std::cos(radians(4 * hbar - 63));
  // This bell curve peaks at hue 275, in the blues, and fades within a few steps of 25 degrees.
  // Through rt it ties the chroma and hue differences together there and hardly matters elsewhere.
  const double dtheta = 30 * std::exp(-std::pow((hbar - 275) / 25, 2));
  const double rc = 2 * std::sqrt(std::pow(cbar, 7) / (std::pow(cbar, 7) + std::pow(25.0, 7)));
  const double sl = 1 + 0.015 * std::pow(lbar - 50, 2) / std::sqrt(20 + std::pow(lbar - 50, 2));
  const double sc = 1 + 0.045 * cbar, sh = 1 + 0.015 * cbar * t;
  const double rt = -std::sin(radians(2 * dtheta)) * rc;
  return std::sqrt(std::pow(dl / sl, 2) + std::pow(dc / sc, 2) + std::pow(dH / sh, 2) +
                   rt * (dc / sc) * (dH / sh));
}

// Known pairs from Sharma, Wu and Dalal's table of test data.
TEST(ColourMeasure, Ciede2000MatchesPublishedPairs) {
  // The pairs reach different branches. This one lies at hues near 270, where the rotation term
  // counts.
  EXPECT_NEAR(2.0425, ciede2000({50, 2.6772, -79.7751}, {50, 0, -82.7485}), 1e-4);
  // Hues 0 and 270 are more than 180 apart, so the step becomes -90 and the mean 315.
  EXPECT_NEAR(4.3065, ciede2000({50, 2.5, 0}, {50, 0, -2.5}), 1e-4);
  // The first colour is grey, which takes the path for a zero chroma product.
  EXPECT_NEAR(2.3669, ciede2000({50, 0, 0}, {50, -1, 2}), 1e-4);
  EXPECT_NEAR(0.9082, ciede2000({2.0776, 0.0795, -1.135}, {0.9033, -0.0636, -0.5514}), 1e-4);
  EXPECT_NEAR(21.0, contrast({255, 255, 255}, {0, 0, 0}), 1e-9);
}

// getr, getg and getb unpack a value by the current colour depth, so the bitmap must have that
// depth. The fixture sets 32 bits before it makes or loads one.
Rgb pixel_rgb(BITMAP *b, int x, int y) {
  const int c = getpixel(b, x, y);
  return {double(getr(c)), double(getg(c)), double(getb(c))};
}

const char *const kSlotNames[GAME_PLAYERS] = {"blue", "red", "green", "yellow", "white", "cyan", "magenta", "grey"};

// Slot 0 is the local player and host, the other slots are remote. The tanks stand in a row facing
// north, so the measured picture is known for each slot.
class EightTanks : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_headless_allegro(32);
    saved_sprites = g_sprites;
    saved_fonts = g_fonts;
    saved_archive = g_archive;
    saved_marks = g_slot_marks;
    g_slot_marks = false;  // the tanks' own colours only
    g_sprites = new SpriteRegistry();
    g_fonts = new FontRegistry();
    g_archive = new Archive(binary_path("data.dat"));
    ASSERT_TRUE(g_archive->open()) << binary_path("data.dat") << " (built by the data target)";
    ASSERT_TRUE(load_fonts()) << catalogue_error();
    ASSERT_TRUE(load_tanks()) << catalogue_error();
    ASSERT_TRUE(load_backgrounds()) << catalogue_error();
    game = new Game();
    screen = new GameScreen();
    game->local_slot = 0;
    game->host_slot = 0;
    for (int i = 0; i < GAME_PLAYERS; ++i) {
      game->roster[i].used = true;
      if (i != 0) game->remote[i] = true;
      std::snprintf(game->roster[i].name, sizeof game->roster[i].name, "Player %d", i + 1);
      // The local player's tank is read from game->local, not from its entry in players;
      // tank_colour makes the same choice.
      Tank &t = i == 0 ? game->local : game->players[i];
      t.flags = TANK_ALIVE;
      t.facing = DIR_NORTH;
      t.move_dir = DIR_NONE;
      t.hits = 10 + i;
      t.shots = 20 + i;
      // Places the tanks at x 50, 120 and so on to 540. They must not cover each other, or
      // tank_colour would average a neighbour's pixels.
      t.x = 50 + 70 * i;
      t.y = 250;
    }
    backdrop = GameScreen::create_backdrop(800, 600);
    back = create_bitmap(800, 600);
  }
  // Runs even when an assertion stopped SetUp halfway, which is why the pointers start as null.
  // The old globals go back after the test's own objects are deleted.
  void TearDown() override {
    destroy_bitmap(back);
    destroy_bitmap(backdrop);
    delete screen;
    delete game;
    delete g_fonts;
    delete g_sprites;
    delete g_archive;
    g_sprites = saved_sprites;
    g_fonts = saved_fonts;
    g_archive = saved_archive;
    g_slot_marks = saved_marks;
  }
  // The frame as a screenshot saves it, read back from the file.
  BITMAP *screenshot(const char *name) {
    // The caller owns the returned bitmap and must check it for null: ASSERT macros need a void
    // function, so a failure here is recorded but does not stop the test.
    screen->draw_frame(*game, back, backdrop);
    const char *path = scratch_path(name);
    EXPECT_EQ(0, save_bitmap(path, back, nullptr));
    BITMAP *shot = load_bitmap(path, nullptr);
    EXPECT_NE(nullptr, shot);
    return shot;
  }

  // The mean colour of a tank's own pixels (where its picture is not
  // transparent) in the screenshot.
  Rgb tank_colour(BITMAP *shot, int slot) {
    // The name picks the north picture, matching the facing set in SetUp, and frame 0 is what a
    // standing tank shows.
    const Sprite *s = g_sprites->find_sprite(("tankn" + std::to_string(slot)).c_str());
    BITMAP *picture = s->frames[0];
    const Tank &t = slot == 0 ? game->local : game->players[slot];
    // The sum is truncated as a whole to find the picture's corner on the screen; one pixel off
    // would mix backdrop into the mean.
    const int x0 = static_cast<int>(t.x + s->offset_x), y0 = static_cast<int>(t.y + s->offset_y);
    Rgb sum{0, 0, 0};
    int n = 0;
    for (int y = 0; y < picture->h; ++y) {
      for (int x = 0; x < picture->w; ++x) {
        if (getpixel(picture, x, y) == bitmap_mask_color(picture)) continue;
        const Rgb c = pixel_rgb(shot, x0 + x, y0 + y);
        sum.r += c.r;
        sum.g += c.g;
        sum.b += c.b;
        ++n;
      }
    }
    // A plain mean of the stored sRGB values, taken before any sight is simulated. The picture
    // needs at least one opaque pixel, as n is the divisor.
    return {sum.r / n, sum.g / n, sum.b / n};
  }

  // The contrast of a text's colour against the mean of what lies behind
  // it: the text's colour is the commonest colour of the pixels the text
  // changed, the background the backdrop's pixels within the same box.
  double text_contrast(BITMAP *shot, BITMAP *behind, const PanelText &t, Rgb *ink) {
    ALFONT_FONT *f = g_fonts->find_font(t.font_name);
    (void)f;
    // A fixed box stands in for the text's real extent. For right-aligned text at x 700 it spans
    // 520 to 699, for centred text at 400 it spans 310 to 489.
    const int h = 30, w = 180;
    int x0 = t.x;
    if (t.align == TEXT_RIGHT) x0 = t.x - w;
    if (t.align == TEXT_CENTRE) x0 = t.x - w / 2;
    std::map<int, int> counts;
    Rgb sum{0, 0, 0};
    int n = 0;
    for (int y = t.y; y < t.y + h && y < shot->h; ++y) {
      for (int x = x0; x < x0 + w && x < shot->w; ++x) {
        if (x < 0) continue;
        const int drawn = getpixel(shot, x, y), under = getpixel(behind, x, y);
        const Rgb u = pixel_rgb(behind, x, y);
        sum.r += u.r;
        sum.g += u.g;
        sum.b += u.b;
        ++n;
        // The background mean takes in the whole box, while only changed pixels vote for the ink.
        // Blended glyph edges spread over many shades, so the solid colour wins.
        if (drawn != under) ++counts[drawn];
      }
    }
    int best = -1, most = 0;
    for (const auto &kv : counts) {
      if (kv.second > most) {
        most = kv.second;
        best = kv.first;
      }
    }
    *ink = {double(getr(best)), double(getg(best)), double(getb(best))};
    return contrast(*ink, {sum.r / n, sum.g / n, sum.b / n});
  }

  // The saved pointers are borrowed and only put back; the objects from game down belong to the
  // fixture.
  bool saved_marks = false;
  SpriteRegistry *saved_sprites = nullptr;
  FontRegistry *saved_fonts = nullptr;
  Archive *saved_archive = nullptr;
  Game *game = nullptr;
  GameScreen *screen = nullptr;
  BITMAP *backdrop = nullptr;
  BITMAP *back = nullptr;
};

TEST_F(EightTanks, EveryTwoTanksDifferUnderEverySight) {
  BITMAP *shot = screenshot("eight_tanks.bmp");
  ASSERT_NE(nullptr, shot);
  Rgb colours[GAME_PLAYERS];
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    colours[s] = tank_colour(shot, s);
    std::printf("tank %-7s %5.1f %5.1f %5.1f\n", kSlotNames[s], colours[s].r, colours[s].g, colours[s].b);
  }
  for (int v = 0; v < VISIONS; ++v) {
    double least = 1e9;
    int p = 0, q = 0;
    for (int i = 0; i < GAME_PLAYERS; ++i) {
      for (int j = i + 1; j < GAME_PLAYERS; ++j) {
        // Eight slots make 28 pairs for each sight. The simulation is applied to the tanks' mean
        // colours, not to single pixels.
        const double d = ciede2000(to_lab(colours[i], Vision(v)), to_lab(colours[j], Vision(v)));
        if (d < least) {
          least = d;
          p = i;
          q = j;
        }
      }
    }
    std::printf("%-12s least CIEDE2000 %5.1f (%s and %s)\n", kVisionNames[v], least, kSlotNames[p], kSlotNames[q]);
    // EXPECT rather than ASSERT lets the remaining sights be measured and printed after a failure.
    EXPECT_GE(least, 10.0) << kVisionNames[v] << ": " << kSlotNames[p] << " and " << kSlotNames[q];
  }
  destroy_bitmap(shot);
}

TEST_F(EightTanks, NamesAndScoresStandOutFromThePanelAndTheRankings) {
  BITMAP *shot = screenshot("panel.bmp");
  ASSERT_NE(nullptr, shot);
  PanelText texts[PANEL_TEXTS_MAX];
  const int count = status_panel_texts(*game, texts);
  // Entry 0 is the heading, which is not held to the contrast limit here.
  for (int i = 1; i < count; ++i) {
    if (texts[i].text[0] == '\0') continue;  // a live tank without a power-up
    Rgb ink;
    const double ratio = text_contrast(shot, backdrop, texts[i], &ink);
    std::printf("panel %-16s ink %3.0f %3.0f %3.0f contrast %4.1f\n", texts[i].text, ink.r, ink.g, ink.b, ratio);
    EXPECT_GE(ratio, 4.5) << texts[i].text;
  }
  destroy_bitmap(shot);

  // The rankings show on black while the player's tank is dead.
  game->local.flags = 0;
  // Takes the backdrop's place in the comparison, because the ink is found as what differs from
  // the picture behind the text.
  BITMAP *black = create_bitmap(800, 600);
  clear_to_color(black, makecol(0, 0, 0));
  shot = screenshot("rankings.bmp");
  ASSERT_NE(nullptr, shot);
  PanelText rows[RANKINGS_TEXTS_MAX];
  const int rows_count = rankings_texts(*game, rows);
  // Skips the heading at the start and the footer at the end, leaving the players' names and
  // scores.
  for (int i = 1; i + 1 < rows_count; ++i) {
    Rgb ink;
    const double ratio = text_contrast(shot, black, rows[i], &ink);
    std::printf("rankings %-13s ink %3.0f %3.0f %3.0f contrast %4.1f\n", rows[i].text, ink.r, ink.g, ink.b, ratio);
    EXPECT_GE(ratio, 4.5) << rows[i].text;
  }
  destroy_bitmap(black);
  destroy_bitmap(shot);
}

}  // namespace
