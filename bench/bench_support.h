// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the benchmarks share: headless Allegro at 32 bpp with a memory
// bitmap standing in for the window, the game's assets loaded once from the
// build folder's data.dat, a busy game to draw, and an allocation count.
#include <cstdint>

class Game;
class GameScreen;
struct BITMAP;

// Idempotent. SYSTEM_NONE, depth 32, full colour conversion, and `screen`
// pointing at an 800x600 memory bitmap.
void bench_start_allegro();

// Opens data.dat and loads the whole catalogue into g_archive, g_sprites
// and g_fonts, once. False when data.dat is missing or incomplete.
bool bench_assets();

const char *bench_data_path();

// A busy arena: 15 obstacles, the power-up, eight players with shots (one
// shielded, half with rockets), a full chat history and a typed line.
// Made once, with the assets loaded.
struct BusyScene {
  Game *game = nullptr;
  GameScreen *screen = nullptr;
  BITMAP *backdrop = nullptr;
  BITMAP *back = nullptr;
};
BusyScene &bench_busy_scene();
// Moves every tank and shot a little, as play does; repeats every 120 frames.
void bench_step(Game *game, int frame);

// Allocations made by the process so far (malloc, calloc, realloc and
// memalign; operator new ends in malloc); -1 when not counted (under the
// address sanitizer).
long bench_allocations();
