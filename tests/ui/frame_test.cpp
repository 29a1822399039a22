// SPDX-License-Identifier: GPL-2.0-or-later
// The frame as a whole: chat line editing, the chat history under the
// arena, and that a steady frame (drawing, merge, flush) allocates nothing.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assets/archive.h"
#include "assets/catalogue.h"
#include "assets/font_registry.h"
#include "assets/sound_bank.h"
#include "assets/sprite_registry.h"
#include "game/game.h"
#include "game/key_bindings.h"
#include "app/net_link.h"
#include "game/sound_cues.h"
#include "net/net_state.h"
#include "support/services.h"
#include "tests/test_support.h"
#include "ui/dirty_rects.h"
#include "ui/game_screen.h"
#include "ui/status_panel.h"
#include "ui/text_layer.h"
#include "ui/viewport.h"

#if defined(__SANITIZE_ADDRESS__)
#define ALLOC_COUNTING 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ALLOC_COUNTING 0
#endif
#endif
#ifndef ALLOC_COUNTING
#define ALLOC_COUNTING 1
#endif

#if ALLOC_COUNTING
// Every allocation of the process passes here (operator new ends in malloc
// too); counting is switched on around the frame under test only.
namespace {
volatile bool g_counting = false;
volatile long g_allocations = 0;
// One place to put a breakpoint when the count is not 0.
__attribute__((noinline)) void count_allocation() {
  if (g_counting) g_allocations = g_allocations + 1;
}
}  // namespace
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void *malloc(size_t n) {
  count_allocation();
  return __libc_malloc(n);
}
void *calloc(size_t n, size_t size) {
  count_allocation();
  return __libc_calloc(n, size);
}
void *realloc(void *p, size_t n) {
  count_allocation();
  return __libc_realloc(p, n);
}
void *memalign(size_t alignment, size_t n) {
  count_allocation();
  return __libc_memalign(alignment, n);
}
}
#endif

namespace {

const int kEnter = (KEY_ENTER << 8) | 13;
const int kBackspace = (KEY_BACKSPACE << 8) | 8;
const int kDelete = KEY_DEL << 8;

class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_headless_allegro(32);
    game = new Game();
    screen = new GameScreen();
    net = new NetState(GAME_PLAYERS);
    link = new NetLink(*game, *net);
    net->host_new_game(17501);
    link->read_news(0);
  }
  void TearDown() override {
    delete link;
    delete net;
    delete screen;
    delete game;
  }

  std::string chat_line(int index, uint16_t *sender) {
    char text[101] = "";
    uint16_t s = 0;
    net->get_chat_line(index, s, text);
    if (sender) *sender = s;
    return text;
  }

  Game *game = nullptr;
  GameScreen *screen = nullptr;
  NetState *net = nullptr;
  NetLink *link = nullptr;
};

TEST_F(Frame, ChatLineEditing) {
  for (int i = 0; i < 80; ++i) game->edit_chat_line('a' + i % 26);
  EXPECT_EQ(75u, std::strlen(game->chat_line));
  game->edit_chat_line(kDelete);
  EXPECT_STREQ("", game->chat_line);
  game->edit_chat_line(kBackspace);
  EXPECT_FALSE(game->edit_chat_line(kEnter));  // nothing to send
  EXPECT_STREQ("", chat_line(0, nullptr).c_str());
  for (char c : std::string("hello!")) game->edit_chat_line(c);
  game->edit_chat_line(kBackspace);
  EXPECT_TRUE(game->edit_chat_line(kEnter));
  link->send_chat_line(game->chat_sent);  // as the frame loop does
  EXPECT_STREQ("", game->chat_line);
  uint16_t sender = 99;
  EXPECT_EQ("hello", chat_line(0, &sender));
  EXPECT_EQ(0, sender);
}

// Chat mode's line: opened, typed into, cancelled by Escape with nothing
// sent; opened again, Enter sends and closes it.
TEST_F(Frame, ChatModeLineOpensSendsAndCancels) {
  game->edit_chat_line(CHAT_KEY_OPEN);
  EXPECT_TRUE(game->chat_open);
  for (char c : std::string("quit")) game->edit_chat_line(c);
  EXPECT_FALSE(game->edit_chat_line((KEY_ESC << 8) | 27));
  EXPECT_FALSE(game->chat_open);
  EXPECT_STREQ("", game->chat_line);
  game->edit_chat_line(CHAT_KEY_OPEN);
  for (char c : std::string("a b c")) game->edit_chat_line(c);
  EXPECT_TRUE(game->edit_chat_line(kEnter));
  EXPECT_FALSE(game->chat_open);
  EXPECT_STREQ("a b c", game->chat_sent);
}

// A busy frame: every obstacle, the power-up, eight tanks with shots, a
// full chat history and panel, and the sound step with shots, hits and chat
// to hear, drawn and played with the real pictures, fonts and effects of
// data.dat (the data target builds it beside the tests). Without them the
// frame would draw no text and prove nothing about the glyph caches.
class SteadyFrame : public Frame {
 protected:
  void SetUp() override {
    Frame::SetUp();
    saved_sprites = g_sprites;
    saved_fonts = g_fonts;
    saved_archive = g_archive;
    g_sprites = new SpriteRegistry();
    g_fonts = new FontRegistry();
    g_archive = new Archive(binary_path("data.dat"));
    ASSERT_TRUE(g_archive->open()) << binary_path("data.dat") << " (built by the data target)";
    ASSERT_TRUE(load_fonts()) << catalogue_error();
    ASSERT_TRUE(load_obstacles()) << catalogue_error();
    ASSERT_TRUE(load_tanks()) << catalogue_error();
    ASSERT_TRUE(load_shots()) << catalogue_error();
    ASSERT_TRUE(load_backgrounds()) << catalogue_error();
    for (int i = 0; i < GAME_OBSTACLES; ++i) {
      game->obstacles[i] = Obstacle{1, static_cast<uint8_t>(i % 9 + 1),
                                    static_cast<uint16_t>(40 + i * 35), 100};
    }
    game->powerup_kind = TANK_ROCKET;
    game->powerup_x = 300;
    game->powerup_y = 300;
    for (int i = 0; i < GAME_PLAYERS; ++i) {
      if (i != 0) net->slots[i].state = SlotState::Remote;
      std::snprintf(net->slots[i].name, sizeof net->slots[i].name, "Player%d", i);
      Tank &t = i == 0 ? game->local : game->players[i];
      t.flags = TANK_ALIVE | TANK_BULLETPROOF | TANK_SUPER_SPEED;
      t.move_dir = t.facing = t.shot_dir = static_cast<int8_t>(i % 4 + 1);
      t.shot_kind = static_cast<uint8_t>(i % 2 + 1);
      t.x = 50 + 60 * i;
      t.y = 200;
      t.shot_x = t.x;
      t.shot_y = 400;
    }
    for (int i = 0; i < 9; ++i) net->push_chat_line("a line of chat", i % 8);
    link->read_news(0);
    std::strcpy(game->chat_line, "typing");
    backdrop = GameScreen::create_backdrop(800, 600);
    back = create_bitmap(800, 600);
    target = create_bitmap(800 * factor, 600 * factor);
    view.place(factor, target->w, target->h);
    sounds.load(*g_archive, 192);
    for (SAMPLE *&sample : sounds.samples)
      if (sample == nullptr) sample = create_sample(16, 0, 22050, 100);
    sounds.volume = 192;
    saved_sounds = g_sounds;
    g_sounds = &sounds;
    cues.reset(*game, 0);
  }
  void TearDown() override {
    g_sounds = saved_sounds;
    destroy_bitmap(target);
    destroy_bitmap(back);
    destroy_bitmap(backdrop);
    delete g_fonts;
    delete g_sprites;
    delete g_archive;
    g_sprites = saved_sprites;
    g_fonts = saved_fonts;
    g_archive = saved_archive;
    Frame::TearDown();
  }

  // Moves everything a little so old and new places differ, as in play;
  // the movement repeats every kCycle frames.
  static const int kCycle = 60;
  void one_frame(int n) {
    for (int i = 0; i < GAME_PLAYERS; ++i) {
      Tank &t = i == 0 ? game->local : game->players[i];
      t.x = 50 + 60 * i + n % 30;
      t.shot_y = 400 - (n % kCycle) * 5;
    }
    // Something to hear every few frames: a shot, a tank hit or back, a
    // chat line, the power-up taken.
    if (n % 7 == 3) ++game->local.shots;
    if (n % 11 == 4) game->players[3].flags ^= TANK_ALIVE;
    if (n % 13 == 5) net->push_chat_line("news", 3);
    net->powerup_taken = n % 17 == 6;
    link->read_news(0);
    // The feed's lines come and fade, the chat's fade, the ring pulses.
    game->rules_time = 1000 + 100 * static_cast<uint32_t>(n % kCycle);
    if (n % 10 == 1) game->news.add(game->rules_time, "%d Walter hit you with a rocket", n % 8 + 1);
    for (int j = 0; j < News::CHAT_LINES; ++j) game->news.chat_at[j] = 1000 - 12000 + 300 * static_cast<uint32_t>(j);
    if (n % kCycle == 0) game->news.spawned_at = game->rules_time;
    cues.listen(*game, 1000 + 16 * static_cast<uint32_t>(n));
    cues_heard += cues.count;
    cues.play();
    g_sprites->advance_animations(13);
    screen->draw_frame(*game, back, backdrop);
    screen->dirty->flush_to(back, target, view);
  }

#if ALLOC_COUNTING
  // Allocations made by frames first to end - 1.
  long allocations_in_frames(int first, int end) {
    g_allocations = 0;
    g_counting = true;
    for (int n = first; n < end; ++n) one_frame(n);
    g_counting = false;
    return g_allocations;
  }
#endif

  SpriteRegistry *saved_sprites = nullptr;
  FontRegistry *saved_fonts = nullptr;
  Archive *saved_archive = nullptr;
  int factor = 1;  // of the copy to target, which is the picture this much enlarged
  Viewport view;
  SoundBank sounds;
  SoundBank *saved_sounds = nullptr;
  SoundCues cues;
  int cues_heard = 0;
  BITMAP *backdrop = nullptr;
  BITMAP *back = nullptr;
  BITMAP *target = nullptr;
};

TEST_F(SteadyFrame, AllocatesNothingOnceGrown) {
#if !ALLOC_COUNTING
  GTEST_SKIP() << "allocations are not counted under the address sanitizer";
#else
  // One full cycle grows the dirty lists and the glyph caches to what every
  // later cycle needs.
  for (int n = 0; n < kCycle; ++n) one_frame(n);
  EXPECT_EQ(0, allocations_in_frames(kCycle, 3 * kCycle));
  EXPECT_GT(screen->dirty->previous_count, 20);  // the frame did draw
  EXPECT_GT(cues_heard, 40);                   // and did play
#endif
}

// The same frame copied to a screen that shows the picture enlarged.
class ScaledSteadyFrame : public SteadyFrame, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    factor = GetParam();
    SteadyFrame::SetUp();
  }

  // Pixels of target that are not their picture pixel of back, repeated.
  long scaled_mismatches() const {
    long bad = 0;
    for (int y = 0; y < target->h; ++y) {
      const uint32_t *row = reinterpret_cast<const uint32_t *>(target->line[y]);
      const uint32_t *from = reinterpret_cast<const uint32_t *>(back->line[y / factor]);
      for (int x = 0; x < target->w; ++x) bad += row[x] != from[x / factor];
    }
    return bad;
  }
};

TEST_P(ScaledSteadyFrame, AllocatesNothingOnceGrown) {
#if !ALLOC_COUNTING
  GTEST_SKIP() << "allocations are not counted under the address sanitizer";
#else
  for (int n = 0; n < kCycle; ++n) one_frame(n);
  EXPECT_EQ(0, allocations_in_frames(kCycle, 2 * kCycle));
  EXPECT_GT(screen->dirty->previous_count, 20);
#endif
}

// The whole picture first, then only the dirty areas, each at its scaled
// place: the screen must stay the picture enlarged, with nothing stale
// where the tanks and shots were.
TEST_P(ScaledSteadyFrame, ScreenStaysThePictureEnlarged) {
  clear_to_color(target, makecol(255, 0, 255));
  screen->dirty->add_area(0, 0, 800, 600);
  one_frame(0);
  EXPECT_EQ(0, scaled_mismatches()) << "first frame";
  for (int n = 1; n < 40; ++n) one_frame(n);
  EXPECT_EQ(0, scaled_mismatches()) << "after the tanks moved";
}

// Only the areas drawn before are restored from the backdrop, yet frame by
// frame the back buffer and the screen are what a frame rebuilt from the
// whole backdrop gives: tanks moving, standing, jumping far (a respawn) and
// turning invisible, shots, the power-up coming and going, the panel's
// counts and effects changing, death with the rankings and back, chat
// lines arriving and being typed, and a stretch where only the tanks move
// (the texts then left as they are), at 1x and enlarged.
TEST_P(ScaledSteadyFrame, PartialRestoreEqualsFullRebuild) {
  // Names whose first glyph reaches left of where the text starts (J, j,
  // Y), that hang below the line or fill it wide, and one as long as a
  // name can be.
  const char *const names[GAME_PLAYERS] = {"Jack",   "joy",             "Yuri", "greg",
                                           "Walter", "WWWWWWWWWWWWWWW", "jjj",  "Yggdrasil"};
  for (int i = 0; i < GAME_PLAYERS; ++i)
    std::snprintf(net->slots[i].name, sizeof net->slots[i].name, "%s", names[i]);
  link->read_news(0);
  BITMAP *full_back = create_bitmap(800, 600);
  BITMAP *full_target = create_bitmap(target->w, target->h);
  DirtyRects full_dirty;
  DirtyRects *partial_dirty = screen->dirty;
  clear_to_color(target, makecol(255, 0, 255));
  clear_to_color(full_target, makecol(255, 0, 255));
  screen->dirty->add_area(0, 0, 800, 600);
  full_dirty.add_area(0, 0, 800, 600);
  long back_rows_differing = 0, screen_rows_differing = 0;
  int first_bad = -1, rankings_frames = 0, left_alone = 0;
  std::string first_pixel;  // of the back buffer
  for (int n = 0; n < 160; ++n) {
    for (int i = 0; i < GAME_PLAYERS; ++i) {
      Tank &t = i == 0 ? game->local : game->players[i];
      t.x = 50 + 60 * i + (n * (i + 1)) % 40;
      t.y = 200 + ((n / 10) % 2) * 30 * (i % 3);
      t.move_dir = static_cast<int8_t>((n / 7 + i) % 5);  // standing now and then
      if (t.move_dir != 0) t.facing = t.move_dir;
      t.shot_y = 400 - (n % 60) * 5;
      t.shot_kind = static_cast<uint8_t>((n / 9 + i) % 3);
    }
    if (n == 90) game->players[2].x = 560;  // far away at once, as a respawn
    // The feed's lines come and fade, chat lines fade, the ring pulses
    // after the spawn at frame 70: time stands while the texts are quiet.
    if (n == 0) {
      for (int j = 0; j < News::CHAT_LINES; ++j) game->news.chat_at[j] = 1000 - 15000 + 400 * static_cast<uint32_t>(j);
    }
    if (n < 100 || n >= 140) game->rules_time = 1000 + 60 * static_cast<uint32_t>(n);
    if (n % 25 == 3 && (n < 100 || n >= 140)) game->news.add(game->rules_time, "4 greg hit %d Walter", n % 8 + 1);
    if (n == 70) game->news.spawned_at = game->rules_time;
    game->powerup_kind = (n / 20) % 2 ? POWERUP_NONE : int16_t(TANK_ROCKET);
    // From frame 100 to 140 the texts say the same while the tanks move:
    // one drives over the chat lines, one is reported far right, over the
    // panel, where a full picture draws the panel on top of it.
    const bool quiet = n >= 100 && n < 140;
    if (n >= 120 && n < 126) game->players[1].y = 497;
    if (n >= 108 && n < 112) game->players[4].x = 690;
    if (!quiet) {
      game->players[6].flags = (n % 17 < 8) ? (TANK_ALIVE | TANK_BULLETPROOF) : TANK_ALIVE;
      if (n % 13 == 0) game->players[5].flags ^= TANK_INVISIBLE;
      if (n % 5 == 0) ++game->players[3].hits;
      if (n % 3 == 0) ++game->local.shots;
      // Dead from frame 40 to 70: the rankings instead of the playfield.
      game->local.flags = (n >= 40 && n < 70) ? 0 : (TANK_ALIVE | (n % 30 < 15 ? TANK_ROCKET : 0));
      if (n % 11 == 4) {
        net->push_chat_line("a new line", n % 8);
        link->read_news(0);
      }
      if (n % 4 == 0) game->edit_chat_line('a' + n % 26);
      if (n % 37 == 36) game->edit_chat_line((KEY_DEL << 8));
    }
    rankings_frames += game->local.flags == 0;
    g_sprites->advance_animations(13);

    screen->draw_frame(*game, back, backdrop);
    // Once the texts stand still, their areas are neither drawn nor copied.
    left_alone += quiet && !screen->dirty->added_touches(0, 700, 100, 1, 1) &&
                  !screen->dirty->added_touches(0, 700, 590, 1, 1);
    screen->dirty->flush_to(back, target, view);

    TextLayer *shown = screen->shown_text;
    screen->dirty = &full_dirty;
    screen->shown_text = nullptr;
    blit(backdrop, full_back, 0, 0, 0, 0, 800, 600);
    screen->draw_frame(*game, full_back, backdrop);
    full_dirty.flush_to(full_back, full_target, view);
    screen->dirty = partial_dirty;
    screen->shown_text = shown;

    const size_t row = static_cast<size_t>(800) * 4, wide = static_cast<size_t>(target->w) * 4;
    long b = 0, t = 0;
    for (int y = 0; y < 600; ++y) b += std::memcmp(back->line[y], full_back->line[y], row) != 0;
    for (int y = 0; y < target->h; ++y) t += std::memcmp(target->line[y], full_target->line[y], wide) != 0;
    if ((b || t) && first_bad < 0) {
      first_bad = n;
      for (int y = 0; y < 600 && first_pixel.empty(); ++y)
        for (int x = 0; x < 800 && first_pixel.empty(); ++x)
          if (getpixel(back, x, y) != getpixel(full_back, x, y))
            first_pixel = " at " + std::to_string(x) + "," + std::to_string(y);
    }
    back_rows_differing += b;
    screen_rows_differing += t;
  }
  EXPECT_EQ(0, back_rows_differing) << "first differing frame " << first_bad << first_pixel;
  EXPECT_EQ(0, screen_rows_differing) << "first differing frame " << first_bad;
  EXPECT_EQ(30, rankings_frames);
  EXPECT_GT(left_alone, 25);
  destroy_bitmap(full_target);
  destroy_bitmap(full_back);
}

INSTANTIATE_TEST_SUITE_P(Factors, ScaledSteadyFrame, ::testing::Values(1, 2, 3, 4),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return "x" + std::to_string(info.param);
                         });

TEST_F(SteadyFrame, ChatHistoryUnderTheArena) {
  one_frame(0);
  // Newest line lowest, at y 570, in the readable shade of the sender's
  // colour; the typed line at 585.
  int found_history = 0, found_typed = 0;
  for (int x = 5; x < 200; ++x) {
    for (int y = 570; y < 584; ++y) found_history += getpixel(back, x, y) == readable_shade(game->players[0].colour);  // the last line pushed came from slot 0
    for (int y = 585; y < 599; ++y) found_typed += getpixel(back, x, y) == makecol(255, 255, 255);
  }
  EXPECT_GT(found_history, 20);
  EXPECT_GT(found_typed, 20);
}

}  // namespace
