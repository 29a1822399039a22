// SPDX-License-Identifier: GPL-2.0-or-later
// The slot numbers on the tanks and beside the names, drawn from the slot
// alone and changing nothing in the game record.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "assets/sprite_registry.h"
#include "game/game.h"
#include "support/services.h"
#include "tests/test_support.h"
#include "ui/dirty_rects.h"
#include "ui/game_screen.h"
#include "ui/status_panel.h"

namespace {

class Marks : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_headless_allegro(32);
    sprites = new SpriteRegistry();
    saved_sprites = g_sprites;
    g_sprites = sprites;
    const char letters[] = "nwes";
    for (int slot = 0; slot < GAME_PLAYERS; ++slot) {
      for (int d = 0; d < 4; ++d) {
        std::string tank = std::string("tank") + letters[d] + std::to_string(slot);
        BITMAP *b = create_bitmap(32, 32);
        clear_to_color(b, body);
        sprites->add_sprite(tank.c_str(), b, false);
        sprites->set_offset(tank.c_str(), -16, -16);
      }
    }
    game = new Game();
    screen = new GameScreen();
    game->local_slot = 2;
    game->host_slot = 2;
    game->roster[2].used = true;
    std::strcpy(game->roster[2].name, "Me");
    game->remote[6] = true;
    game->roster[6].used = true;
    std::strcpy(game->roster[6].name, "Other");
    place(game->local, 100, 100);
    place(game->players[6], 300, 200);
    back = create_bitmap(800, 600);
    clear_to_color(back, makecol(0, 0, 0));
    saved_marks = g_slot_marks;
    g_slot_marks = true;
  }
  void TearDown() override {
    g_slot_marks = saved_marks;
    destroy_bitmap(back);
    delete screen;
    delete game;
    g_sprites = saved_sprites;
    delete sprites;
  }
  static void place(Tank &t, double x, double y) {
    t.flags = TANK_ALIVE;
    t.x = x;
    t.y = y;
  }
  // Counts the white and the black pixels in the middle 16x16 of a tank.
  void inks(int cx, int cy, int *white, int *black) const {
    *white = *black = 0;
    for (int y = cy - 8; y < cy + 8; ++y) {
      for (int x = cx - 8; x < cx + 8; ++x) {
        const int c = getpixel(back, x, y);
        if (c == makecol(255, 255, 255)) ++*white;
        if (c == makecol(0, 0, 0)) ++*black;
      }
    }
  }

  const int body = makecol(90, 90, 200);
  bool saved_marks = false;
  SpriteRegistry *sprites = nullptr;
  SpriteRegistry *saved_sprites = nullptr;
  Game *game = nullptr;
  GameScreen *screen = nullptr;
  BITMAP *back = nullptr;
};

// Each tank carries its number in white ringed with black; an invisible
// tank carries none, and with the marks off nothing is drawn on any tank.
TEST_F(Marks, TanksCarryTheirNumberUnlessInvisibleOrOff) {
  const struct {
    const char *what;
    bool marks;
    bool invisible;
    bool marked;
  } cases[] = {
      {"marks on", true, false, true},
      {"own tank invisible", true, true, false},
      {"marks off", false, false, false},
  };
  for (const auto &c : cases) {
    g_slot_marks = c.marks;
    game->local.flags = TANK_ALIVE | (c.invisible ? TANK_INVISIBLE : 0);
    clear_to_color(back, makecol(0, 0, 0));
    screen->draw_playfield(*game, back);
    int white = 0, black = 0;
    inks(100, 100, &white, &black);
    EXPECT_EQ(c.marked, white >= 8) << c.what << ": " << white;
    EXPECT_EQ(c.marked, black >= 8) << c.what << ": " << black;
    inks(300, 200, &white, &black);
    EXPECT_EQ(c.marks, white >= 8) << c.what << " (the other tank): " << white;
  }
}

// The digits differ from slot to slot: "3" on slot 2 is not "7" on slot 6.
TEST_F(Marks, TheNumberFollowsTheSlotAndDrawingChangesNothing) {
  game->players[2].colour = makecol(0, 255, 0);
  const Tank local_before = game->local;
  const Tank other_before = game->players[6];
  screen->draw_playfield(*game, back);
  EXPECT_EQ(0, std::memcmp(&local_before, &game->local, sizeof(Tank)));
  EXPECT_EQ(0, std::memcmp(&other_before, &game->players[6], sizeof(Tank)));
  BITMAP *three = create_sub_bitmap(back, 92, 92, 16, 16);
  BITMAP *seven = create_sub_bitmap(back, 292, 192, 16, 16);
  int same = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) same += getpixel(three, x, y) == getpixel(seven, x, y);
  EXPECT_LT(same, 256);
  destroy_bitmap(three);
  destroy_bitmap(seven);
}

// The panel and the rankings put the number before the name.
TEST_F(Marks, PanelAndRankingsNameTheNumber) {
  PanelText texts[PANEL_TEXTS_MAX];
  const int count = status_panel_texts(*game, texts);
  ASSERT_GE(count, 9);
  EXPECT_STREQ("3 Me", texts[1].text);
  EXPECT_STREQ("7 Other", texts[5].text);
  PanelText rows[RANKINGS_TEXTS_MAX];
  ASSERT_EQ(8, rankings_texts(*game, rows));
  EXPECT_STREQ("3 Me", rows[1].text);
  EXPECT_STREQ("7 Other", rows[3].text);
  g_slot_marks = false;
  status_panel_texts(*game, texts);
  EXPECT_STREQ("Me", texts[1].text);
}

// White pixels on the circle of radius r around (cx, cy), of 64 looked at.
int ring_whites(BITMAP *b, int cx, int cy, int r) {
  int n = 0;
  for (int k = 0; k < 64; ++k) {
    const double a = k * 6.283185307 / 64;
    const int x = cx + static_cast<int>(std::lround(r * std::cos(a)));
    const int y = cy + static_cast<int>(std::lround(r * std::sin(a)));
    n += getpixel(b, x, y) == makecol(255, 255, 255);
  }
  return n;
}

// The own tank, and no other, carries a white ring edged with black, in
// whichever slot (and so colour) it plays; right after a spawn the ring
// pulses wider.
TEST_F(Marks, OnlyTheOwnTankCarriesTheRingInEverySlot) {
  g_slot_marks = false;
  for (int me = 0; me < GAME_PLAYERS; ++me) {
    SCOPED_TRACE(me);
    game->local_slot = static_cast<uint16_t>(me);
    const int other = (me + 4) % GAME_PLAYERS;
    for (int s = 0; s < GAME_PLAYERS; ++s) game->remote[s] = s == other;
    game->roster[other].used = true;
    place(game->players[other], 300, 200);
    game->local.flags = TANK_ALIVE;
    game->news.spawned_at = 0;
    game->rules_time = 10000;
    clear_to_color(back, makecol(0, 0, 0));
    screen->draw_playfield(*game, back);
    EXPECT_GE(ring_whites(back, 100, 100, 26), 48);
    EXPECT_EQ(0, ring_whites(back, 300, 200, 26));
    EXPECT_EQ(0, ring_whites(back, 100, 100, 32));
    // A quarter of a beat into the spawn's pulse, the ring is wider.
    game->news.spawned_at = 10000 - 150;
    clear_to_color(back, makecol(0, 0, 0));
    screen->draw_playfield(*game, back);
    EXPECT_GE(ring_whites(back, 100, 100, 32), 48);
    EXPECT_EQ(0, ring_whites(back, 300, 200, 32));
  }
}

}  // namespace
