// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing on memory bitmaps, headless: what the playfield puts where, what
// the panel and the rankings say, and that a steady frame allocates nothing.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/net_link.h"
#include "assets/font_registry.h"
#include "assets/sprite_registry.h"
#include "game/game.h"
#include "support/services.h"
#include "tests/test_support.h"
#include "ui/dirty_rects.h"
#include "ui/game_screen.h"
#include "ui/standings_board.h"
#include "ui/status_panel.h"
#include "ui/text_layer.h"

namespace {

// Paints sprites of plain colours, so that one getpixel tells which picture, frame or shape
// reached a spot. The fixture fills a registry with two slots' tanks and bullets, swaps it in for
// the global one and sets up a game hosted in slot 0. The playfield tests then draw into a black
// bitmap and read pixels and the dirty list. The panel, ranking and notice tests draw nothing:
// they ask for the list of texts and check wording, place and order.
BITMAP *filled(int w, int h, int colour) {
  BITMAP *b = create_bitmap(w, h);
  clear_to_color(b, colour);
  return b;
}

// Only slots 0 and 1 have pictures here, so the tests that draw keep to those two; the text tests
// may use higher slots.
class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_headless_allegro(32);
    frame0 = makecol(10, 20, 30);
    frame1 = makecol(40, 50, 60);
    shot = makecol(200, 100, 0);
    sprites = new SpriteRegistry();
    saved_sprites = g_sprites;
    g_sprites = sprites;
    // The letters are the direction part of the sprite names, such as tankn0 or bullete1.
    const char letters[] = "nwes";
    for (int slot = 0; slot < 2; ++slot) {
      for (int d = 0; d < 4; ++d) {
        std::string tank = std::string("tank") + letters[d] + std::to_string(slot);
        sprites->add_sprite(tank.c_str(), filled(32, 32, frame0), false);
        sprites->add_frame(tank.c_str(), filled(32, 32, frame1), false);
        // Half the picture's size, so a tank's position is its centre: at x 100 the picture covers
        // 84 to 115.
        sprites->set_offset(tank.c_str(), -16, -16);
        sprites->set_frame_delay(tank.c_str(), 100);
        std::string bullet = std::string("bullet") + letters[d] + std::to_string(slot);
        sprites->add_sprite(bullet.c_str(), filled(4, 4, shot), false);
        sprites->set_offset(bullet.c_str(), -2, -2);
      }
    }
    sprites->advance_animations(1);  // every tank now shows frame 1
    game = new Game();
    screen = new GameScreen();
    // This copy hosts, in slot 0.
    game->local_slot = 0;
    game->host_slot = 0;
    game->roster[0].used = true;
    back = create_bitmap(800, 600);
    clear_to_color(back, makecol(0, 0, 0));
  }
  void TearDown() override {
    destroy_bitmap(back);
    delete screen;
    delete game;
    // The global is put back before the registry is deleted, so it does not point at freed memory.
    g_sprites = saved_sprites;
    delete sprites;
  }

  // Sets both marks that the tests need for a player at another computer: the remote flag and a
  // used roster entry.
  void make_remote(int slot) {
    game->remote[slot] = true;
    game->roster[slot].used = true;
  }

  int frame0 = 0, frame1 = 0, shot = 0;
  SpriteRegistry *sprites = nullptr;
  SpriteRegistry *saved_sprites = nullptr;
  Game *game = nullptr;
  GameScreen *screen = nullptr;
  BITMAP *back = nullptr;
};

TEST_F(Drawing, InvisibleRemoteTankHidesButItsShotShows) {
  make_remote(1);
  Tank &t = game->players[1];
  // The shield is on as well, so the test shows that its circle is hidden together with the tank
  // and does not give the place away.
  t.flags = TANK_ALIVE | TANK_INVISIBLE | TANK_BULLETPROOF;
  t.x = 100;
  t.y = 100;
  t.move_dir = DIR_EAST;
  t.shot_kind = SHOT_BULLET;
  t.shot_dir = DIR_EAST;
  t.shot_x = 300;
  t.shot_y = 300;
  screen->draw_playfield(*game, back);
  EXPECT_EQ(makecol(0, 0, 0), getpixel(back, 100, 100));
  EXPECT_EQ(makecol(0, 0, 0), getpixel(back, 120, 100));  // on the circle
  // The 4 by 4 bullet covers 298 to 301 in both directions, so this pixel lies inside it.
  EXPECT_EQ(shot, getpixel(back, 300, 300));
  EXPECT_EQ(1, screen->dirty->current_count);  // the shot only
}

TEST_F(Drawing, StandingTankShowsFirstFrameMovingOneTheCurrent) {
  make_remote(1);
  game->local.flags = TANK_ALIVE;
  game->local.x = 100.9;
  game->local.y = 100;
  game->local.move_dir = DIR_NONE;
  game->players[1].flags = TANK_ALIVE | TANK_BULLETPROOF;
  game->players[1].x = 300;
  game->players[1].y = 200.2;
  game->players[1].move_dir = DIR_SOUTH;
  screen->draw_playfield(*game, back);
  EXPECT_EQ(frame0, getpixel(back, 100, 100));
  EXPECT_EQ(frame1, getpixel(back, 300, 200));
  EXPECT_EQ(game->players[1].colour, getpixel(back, 320, 200));  // shield circle, radius 20
  // Remote tank, its circle, the local tank's ring and the local tank.
  ASSERT_EQ(4, screen->dirty->current_count);
  const DirtyRect &circle = screen->dirty->current[1];
  EXPECT_EQ(279, circle.x1);
  EXPECT_EQ(179, circle.y1);
  EXPECT_EQ(321, circle.x2);
  EXPECT_EQ(221, circle.y2);
  const DirtyRect &local = screen->dirty->current[3];
  EXPECT_EQ(84, local.x1);  // 100.9 - 16 truncated
  EXPECT_EQ(84, local.y1);
}

// One line has room for one effect, so the cases with two flags fix which wins: rocket over
// invisible, bulletproof over super speed, reverse controls over slug speed. Without the alive
// flag the text is Dead.
TEST(StatusPanel, StatusTextByFlags) {
  const struct {
    uint16_t flags;
    const char *text;
  } cases[] = {
      {0, "Dead"},
      {TANK_ALIVE, ""},
      {TANK_ALIVE | TANK_INVISIBLE | TANK_ROCKET, "Rocket"},
      {TANK_ALIVE | TANK_SUPER_SPEED | TANK_BULLETPROOF, "Bulletproof"},
      {TANK_ALIVE | TANK_SUPER_SPEED, "Super Speed"},
      {TANK_ALIVE | TANK_SLUG_SPEED | TANK_REVERSE_CONTROLS, "Reverse Controls"},
  };
  for (const auto &c : cases) EXPECT_STREQ(c.text, status_text(c.flags)) << c.flags;
}

TEST_F(Drawing, RankingsOrderByHitsTiesBySlot) {
  make_remote(1);
  make_remote(3);
  game->players[0].hits = 4;
  game->players[1].hits = 7;
  game->players[3].hits = 4;
  int order[8];
  ranking_order(*game, order);
  // Slot 1 leads with 7 hits. Slots 0 and 3 tie at 4 and keep slot order, and -1 fills the places
  // of slots nobody uses.
  const int expected[8] = {1, 0, 3, -1, -1, -1, -1, -1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(expected[i], order[i]) << i;
}

// The lone host's notice: under the last player, while the copy is alone
// and until its time is up.
TEST_F(Drawing, NoticeShowsUnderThePlayersWhileAloneAndInTime) {
  game->rules_time = 30000;
  NetLink link(*game);
  link.note_hosting_alone(29000);
  ASSERT_GE(game->notice_count, 4);
  EXPECT_STREQ("No game found: you host.", game->notice[0]);
  EXPECT_EQ(0, std::strncmp(game->notice[game->notice_count - 1], "armorlink -s ", 13));
  EXPECT_EQ(std::string::npos, std::string(game->notice[game->notice_count - 1]).find("127."));
  PanelText texts[PANEL_TEXTS_MAX];
  const struct {
    const char *what;
    uint32_t now;
    bool other_player;
    bool shown;
  } cases[] = {
      {"alone, in time", 30000, false, true},
      {"alone, time up", 29000 + Game::NOTICE_MS, false, false},
      {"somebody joined", 30000, true, false},
  };
  for (const auto &c : cases) {
    game->rules_time = c.now;
    game->remote[1] = c.other_player;
    game->roster[1].used = c.other_player;
    const int count = status_panel_texts(*game, texts);
    const int players = c.other_player ? 2 : 1;
    // And the own row's arrow.
    EXPECT_EQ(3 + 4 * players + (c.shown ? game->notice_count : 0) + 1, count) << c.what;
    if (!c.shown) continue;
    for (int i = 0; i < game->notice_count; ++i) {
      const PanelText &t = texts[5 + i];
      EXPECT_STREQ(game->notice[i], t.text) << c.what;
      EXPECT_EQ(105 + NOTICE_LINE_H * i, t.y) << c.what;
    }
  }
}

TEST_F(Drawing, PanelRowsKeepTheirSlotsPlaces) {
  game->roster[0].used = false;
  game->local_slot = 2;
  game->roster[2].used = true;
  std::strcpy(game->roster[2].name, "Me");
  make_remote(5);
  std::strcpy(game->roster[5].name, "Other");
  game->local.hits = 3;
  game->local.flags = TANK_ALIVE | TANK_ROCKET;
  game->players[5].shots = 9;
  PanelText texts[PANEL_TEXTS_MAX];
  int count = status_panel_texts(*game, texts);
  ASSERT_EQ(12, count);  // the last one the own row's arrow
  EXPECT_STREQ(">", texts[11].text);
  EXPECT_EQ(150 + 6, texts[11].y);
  EXPECT_STREQ("Scores", texts[0].text);
  // Last, the match's two lines at the panel's foot, below the eighth
  // player's status line (a 20-pixel font at 65 + 55 * 7 + 15), so that
  // they never run into the heading or a player.
  EXPECT_STREQ("Match 1, first to 10 hits", texts[9].text);
  EXPECT_STREQ("0:00 / 10:00", texts[10].text);
  for (int i = 9; i <= 10; ++i) EXPECT_GE(texts[i].y, 65 + 55 * 7 + 15 + 20) << i;
  // The endless game shows no clock at all.
  game->match.score_limit = game->match.time_limit = 0;
  EXPECT_EQ(10, status_panel_texts(*game, texts));
  game->match.score_limit = game->match.time_limit = 10;
  // The watchers' count has a line of its own between the eighth player's
  // status line and the match's lines: a 14-pixel line that ends above
  // "Match 1", whatever the clock's row holds.
  game->watching = 17;
  ASSERT_EQ(13, status_panel_texts(*game, texts));
  EXPECT_STREQ("17 watching", texts[11].text);
  EXPECT_GE(texts[11].y, 65 + 55 * 7 + 15 + 20);
  EXPECT_LE(texts[11].y + 14, texts[9].y);
  game->watching = 0;
  const struct {
    int x, y;
    const char *text;
  } expected[] = {
      {615, 150, "Me"},    {620, 175, "Hits: 3"},  {700, 175, "Shots: 0"},
      {620, 190, "Rocket"}, {615, 315, "Other"},   {620, 340, "Hits: 0"},
      {700, 340, "Shots: 9"}, {620, 355, "Dead"},
  };
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(expected[i].x, texts[i + 1].x) << i;
    EXPECT_EQ(expected[i].y, texts[i + 1].y) << i;
    EXPECT_STREQ(expected[i].text, texts[i + 1].text) << i;
  }
  EXPECT_EQ(game->players[2].colour, texts[1].colour);
  EXPECT_EQ(game->players[5].colour, texts[5].colour);

  // The rankings close the gaps: rows 0 and 1, between the heading and the footer.
  PanelText rows[RANKINGS_TEXTS_MAX];
  ASSERT_EQ(8, rankings_texts(*game, rows));
  EXPECT_STREQ("PLAYER RANKINGS", rows[0].text);
  EXPECT_STREQ("Me", rows[1].text);
  EXPECT_EQ(60, rows[1].y);
  EXPECT_STREQ("Other", rows[3].text);
  EXPECT_EQ(90, rows[3].y);
  EXPECT_EQ(TEXT_RIGHT, rows[4].align);
  // Who hit the player and when it is back, and the arrow at its row.
  EXPECT_STREQ("Your tank was hit", rows[5].text);
  EXPECT_STREQ(">", rows[7].text);
  EXPECT_EQ(60 + 3, rows[7].y);
}

// Without a TrueType font every byte is eight pixels wide, which makes the
// chat's cuts easy to count.
TEST_F(Drawing, ChatLinesAreCutAfterASpaceThatFits) {
  FontRegistry *saved = g_fonts;
  g_fonts = nullptr;
  const struct {
    const char *text;
    int width;
    int fits;
  } cases[] = {
      {"hello", 100, 5},         // whole
      {"hello world", 60, 5},    // (60 - 4) / 8 = 7 bytes fit; cut at the space
      {"abcdefghij", 44, 5},     // one long word: cut inside it
      {"", 100, 0},              // nothing
      {"abc", 4, 1},             // no room at all: still a byte, or it never ends
      {"a bb ccc dddd", 108, 13}, // just fits whole
  };
  for (const auto &c : cases) EXPECT_EQ(c.fits, chat_fit(c.text, c.width)) << c.text << " in " << c.width;
  g_fonts = saved;
}

TEST_F(Drawing, ALongChatLineWrapsAndOldLinesFade) {
  FontRegistry *saved = g_fonts;
  g_fonts = nullptr;
  make_remote(1);
  std::strcpy(game->roster[1].name, "Carl");
  game->players[1].colour = makecol(255, 0, 0);
  for (int j = 0; j < ChatHistory::LINES; ++j) game->chat.senders[j] = GAME_PLAYERS;
  game->chat.senders[0] = 1;
  std::string words;
  while (words.size() < 95) words += "word ";
  std::snprintf(game->chat.lines[0], sizeof game->chat.lines[0], "%s", words.c_str());
  game->chat.senders[1] = 1;
  std::strcpy(game->chat.lines[1], "older");
  game->rules_time = 100000;
  game->news.chat_at[0] = 100000 - 1000;
  game->news.chat_at[1] = 100000 - 16000;  // fading
  TextLayer text;
  text.lay_out(*game);
  // "Carl : word word ..." is 103 bytes, 824 pixels: two rows under 592
  // pixels, the second lowest; then "Carl : older" above; then the typed line.
  ASSERT_EQ(4, text.chat_count);
  EXPECT_EQ(570, text.chat[0].y);
  EXPECT_EQ(555, text.chat[1].y);
  EXPECT_EQ(0, std::strncmp(text.chat[1].text, "Carl : word", 11)) << text.chat[1].text;
  for (int i = 0; i < 2; ++i) {
    EXPECT_LE(8 * static_cast<int>(std::strlen(text.chat[i].text)), CHAT_TEXT_RIGHT - CHAT_TEXT_X) << i;
    EXPECT_EQ(readable_shade(game->players[1].colour), text.chat[i].colour) << i;
  }
  EXPECT_STREQ("Carl : older", text.chat[2].text);
  EXPECT_NE(readable_shade(game->players[1].colour), text.chat[2].colour);
  EXPECT_EQ(CHAT_TYPED_Y, text.chat[3].y);
  EXPECT_STREQ("", text.chat[3].text);
  // Gone after 20 s; the typed line has its prompt and cursor.
  game->news.chat_at[1] = 100000 - 20000;
  std::strcpy(game->chat_line, "hi");
  text.lay_out(*game);
  ASSERT_EQ(3, text.chat_count);
  EXPECT_STREQ("Say: hi_", text.chat[2].text);
  g_fonts = saved;
}

// While the own tank is out: who hit it, and the whole seconds to its
// return, counted up.
TEST_F(Drawing, TheRespawnBoardNamesTheHitterAndCountsDown) {
  make_remote(1);
  std::strcpy(game->roster[1].name, "Carl");
  game->local.flags = 0;
  game->local.death_time = 50000;
  const struct {
    int hitter;
    bool rocket;
    uint32_t now;
    const char *who;
    const char *count;
  } cases[] = {
      {1, false, 50000, "2 Carl hit you", "BACK IN 5"},
      {1, true, 50999, "2 Carl hit you with a rocket", "BACK IN 5"},
      {1, false, 51000, "2 Carl hit you", "BACK IN 4"},
      {1, false, 54999, "2 Carl hit you", "BACK IN 1"},
      {-1, false, 55000, "Your tank was hit", "BACK IN 0"},
      {-1, false, 56000, "Your tank was hit", "BACK IN 0"},
  };
  for (const auto &c : cases) {
    game->news.hitter = static_cast<int8_t>(c.hitter);
    game->news.by_rocket = c.rocket;
    game->rules_time = c.now;
    PanelText rows[RANKINGS_TEXTS_MAX];
    const int count = rankings_texts(*game, rows);
    ASSERT_GE(count, 4);
    // After the rows: the hitter, the count, the own row's arrow.
    EXPECT_STREQ(c.who, rows[count - 3].text) << c.now;
    EXPECT_STREQ(c.count, rows[count - 2].text) << c.now;
  }
}

// The standings board while Tab is held: the heading, nothing to show
// before the first match, then as many rows as fit and how many more
// there are, the own name in its own colour; over the live field too.
TEST_F(Drawing, StandingsBoardListsTheEveningsBest) {
  PanelText rows[STANDINGS_TEXTS_MAX];
  ASSERT_EQ(2, standings_texts(*game, rows));
  EXPECT_STREQ("STANDINGS", rows[0].text);
  EXPECT_STREQ("No match played yet", rows[1].text);

  std::snprintf(game->local.name, sizeof game->local.name, "%s", "P10");
  char line[64];
  for (int i = 0; i < STANDINGS_ROWS + 2; ++i) {
    // P0 wins twice, everyone else once: P0 heads the table.
    std::snprintf(line, sizeof line, ",1,60,1,P%d,%d,10", i, i);
    game->standings.add_result_line(line);
  }
  game->standings.add_result_line(",2,60,1,P0,4,10");
  game->standings.sort();
  const int count = standings_texts(*game, rows);
  ASSERT_EQ(1 + 5 + STANDINGS_ROWS * 6 + 1, count);
  // Row 0 is P0's: place, name, matches, wins, hits, accuracy.
  const PanelText *p0 = &rows[6];
  EXPECT_STREQ("1.", p0[0].text);
  EXPECT_STREQ("P0", p0[1].text);
  EXPECT_STREQ("2", p0[2].text);
  EXPECT_STREQ("2", p0[3].text);
  EXPECT_STREQ("4", p0[4].text);
  EXPECT_STREQ("20 %", p0[5].text);
  EXPECT_STREQ("P14", rows[6 + 6 + 1].text);  // then the most hits
  EXPECT_STREQ("and 2 more (--standings)", rows[count - 1].text);
  int own = -1;
  for (int i = 0; i < count; ++i)
    if (std::strcmp(rows[i].text, "P10") == 0) own = i;
  ASSERT_GE(own, 0);
  EXPECT_NE(rows[own].colour, p0[1].colour);

  // Alive on the field, the board covers the arena in black (an empty
  // font registry: no text is drawn, the board is).
  FontRegistry *saved = g_fonts;
  FontRegistry fonts;
  g_fonts = &fonts;
  game->local.flags = TANK_ALIVE;
  clear_to_color(back, makecol(0, 200, 0));
  game->standings_shown = true;
  screen->draw_field_or_rankings(*game, back);
  EXPECT_EQ(makecol(0, 0, 0), getpixel(back, 590, 490));
  game->standings_shown = false;
  clear_to_color(back, makecol(0, 200, 0));
  screen->draw_field_or_rankings(*game, back);
  EXPECT_NE(makecol(0, 0, 0), getpixel(back, 590, 490));
  g_fonts = saved;
}

}  // namespace
