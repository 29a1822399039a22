// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/bench_support.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "assets/archive.h"
#include "assets/catalogue.h"
#include "assets/font_registry.h"
#include "assets/sprite_registry.h"
#include "app/net_link.h"
#include "game/game.h"
#include "net/net_state.h"
#include "support/clock.h"
#include "support/services.h"
#include "ui/game_screen.h"

namespace {
// Raised by the replacements below before they pass a request on, so a request that fails counts
// too. Nothing sets it back: a caller takes two readings and subtracts.
volatile long g_allocations = 0;
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define BENCH_COUNTS_ALLOCATIONS 0  // the sanitizer owns malloc
#else
// With 0 the replacements below are left out and bench_allocations() answers -1.
#define BENCH_COUNTS_ALLOCATIONS 1
#endif

#if BENCH_COUNTS_ALLOCATIONS
// Counted here rather than with a preloaded tool so that a benchmark can
// read the count around its own loop.
extern "C" {
// glibc's own entry points. Calling malloc by name from its replacement would call the replacement
// again without end.
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
// free is not replaced: the blocks still come from glibc's allocator, so its free takes them back.
void *malloc(size_t n) {
  g_allocations = g_allocations + 1;
  return __libc_malloc(n);
}
void *calloc(size_t n, size_t size) {
  g_allocations = g_allocations + 1;
  return __libc_calloc(n, size);
}
void *realloc(void *p, size_t n) {
  g_allocations = g_allocations + 1;
  return __libc_realloc(p, n);
}
void *memalign(size_t alignment, size_t n) {
  g_allocations = g_allocations + 1;
  return __libc_memalign(alignment, n);
}
}

#endif

// Under the sanitizer both readings are -1, so a caller that subtracts them sees 0.
long bench_allocations() { return BENCH_COUNTS_ALLOCATIONS ? g_allocations : -1; }

const char *bench_data_path() { return ARMORLINK_BINARY_DIR "/data.dat"; }

// The colour depth is set before create_bitmap, which makes bitmaps of the current depth.
void bench_start_allegro() {
  static bool started = false;
  if (started) return;
  started = true;
  install_allegro(SYSTEM_NONE, &errno, atexit);
  set_color_depth(32);
  set_color_conversion(COLORCONV_TOTAL);
  screen = create_bitmap(800, 600);
}

bool bench_assets() {
  // -1 is not tried yet, 0 failed, 1 complete. A failure is remembered as well, so later calls
  // answer false without a second try.
  static int loaded = -1;
  if (loaded >= 0) return loaded == 1;
  bench_start_allegro();
  if (g_clock == nullptr) g_clock = new Clock();
  g_archive = new Archive(bench_data_path());
  g_sprites = new SpriteRegistry();
  g_fonts = new FontRegistry();
  // The archive is opened first, and the chain stops at the first step that fails.
  loaded = g_archive->open() && load_fonts() && load_obstacles() && load_tanks() && load_shots() &&
           load_backgrounds();
  if (!loaded) std::fprintf(stderr, "bench: %s missing or incomplete (build the data target)\n", bench_data_path());
  return loaded == 1;
}

BusyScene &bench_busy_scene() {
  static BusyScene s;
  if (s.game != nullptr) return s;
  bench_assets();
  std::srand(1);
  Game *g = new Game();
  s.game = g;
  s.screen = new GameScreen();
  // The names and the chat reach the game record as in play: through the
  // network state, read in once.
  static NetState net(GAME_PLAYERS);
  static NetLink link(*g, net);
  net.host_new_game(0);
  std::snprintf(g->local.name, sizeof g->local.name, "Bencher");
  std::snprintf(net.slots[0].name, sizeof net.slots[0].name, "Bencher");
  for (int i = 0; i < GAME_OBSTACLES; ++i) {
    // Rows of five: i = 7 lands in column 2 of row 1, at 280,220, with 8 as its second field.
    g->obstacles[i] = Obstacle{1, static_cast<uint8_t>(i % 9 + 1), static_cast<uint16_t>(40 + (i % 5) * 120),
                               static_cast<uint16_t>(60 + (i / 5) * 160)};
  }
  g->powerup_kind = TANK_ROCKET;
  g->powerup_x = 300;
  g->powerup_y = 250;
  for (int i = 0; i < GAME_PLAYERS; ++i) {
    // Slot 0 is the local tank; the others live in players[] under their own slot number.
    Tank &t = i == 0 ? g->local : g->players[i];
    if (i != 0) {
      net.slots[i].state = SlotState::Remote;
      std::snprintf(net.slots[i].name, sizeof net.slots[i].name, "Player %d", i);
    }
    t.flags = TANK_ALIVE | (i == 3 ? TANK_BULLETPROOF : 0) | (i == 5 ? TANK_REVERSE_CONTROLS : 0);
    t.move_dir = static_cast<int8_t>(i % 4 + 1);
    t.facing = t.move_dir;
    t.shot_kind = i % 2 ? SHOT_ROCKET : SHOT_BULLET;
    t.shot_dir = t.facing;
    t.hits = static_cast<uint16_t>(i * 7);
    t.shots = static_cast<uint16_t>(31 * i);
  }
  bench_step(g, 0);
  for (int i = 0; i < 7; ++i) {
    net.push_chat_line("the quick brown fox jumps over the lazy dog", static_cast<uint16_t>(i));
  }
  // Has to come after the slots are named and the chat is pushed, since this is the call that
  // carries them into the game.
  link.read_news(g->game_time());
  std::snprintf(g->chat_line, sizeof g->chat_line, "typing a line");
  s.backdrop = GameScreen::create_backdrop(800, 600);
  s.back = create_bitmap(800, 600);
  return s;
}

// Positions come from the frame number alone, not from the last position, so frames can be drawn
// in any order. Slot 2 at frame 50 stands at x = 60 + 120 + 10 = 190, its shot at 40 + (190 + 150)
// % 560 = 380.
void bench_step(Game *g, int frame) {
  for (int i = 0; i < GAME_PLAYERS; ++i) {
    Tank &t = i == 0 ? g->local : g->players[i];
    t.x = 60 + 60 * i + frame % 40;
    t.y = 120 + 30 * i;
    // Shots stay over the arena, as the rules end them at its edge.
    t.shot_x = 40 + static_cast<int>(t.x + (frame % 120) * 3) % 560;
    t.shot_y = t.y;
  }
  if (g_sprites != nullptr) g_sprites->advance_animations(7);
}
