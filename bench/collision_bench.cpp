// SPDX-License-Identifier: GPL-2.0-or-later
// What the pixel-exact collision tests cost: one 32x32 mask pair scanned in
// full, and one frame's tests of the local tank and shot against 15
// obstacles, the power-up and 7 remote tanks. Uses the real sprites from
// data.dat in the build folder.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "assets/archive.h"
#include "assets/catalogue.h"
#include "assets/font_registry.h"
#include "assets/sprite_registry.h"
#include "bench/bench_support.h"
#include "game/game.h"
#include "support/services.h"

namespace {

// Two 32x32 masks laid on each other whose opaque halves never meet: the
// test has to look at all 1024 cells to say no.
void BM_MasksOverlap32(benchmark::State &state) {
  bench_start_allegro();
  BITMAP *top = create_bitmap(32, 32);
  BITMAP *bottom = create_bitmap(32, 32);
  clear_to_color(top, makecol(255, 0, 255));
  clear_to_color(bottom, makecol(255, 0, 255));
  rectfill(top, 0, 0, 31, 15, makecol(0, 128, 0));
  rectfill(bottom, 0, 16, 31, 31, makecol(0, 128, 0));
  CollisionMask *a = CollisionMask::from_bitmap(top);
  CollisionMask *b = CollisionMask::from_bitmap(bottom);
  bool hit = false;
  for (auto _ : state) {
    hit = SpriteRegistry::masks_overlap(a, 0, 0, b, 0, 0);
    benchmark::DoNotOptimize(hit);
  }
  if (hit) state.SkipWithError("the halves should not meet");
  delete a;
  delete b;
  destroy_bitmap(top);
  destroy_bitmap(bottom);
}

struct Arena {
  SpriteRegistry *sprites = nullptr;
  Game *game = nullptr;
  bool loaded = false;
};

// A busy arena in which every test of the frame runs to its end: nothing
// the tank or its shot is tested against touches them.
Arena &arena() {
  static Arena a;
  if (a.sprites != nullptr) return a;
  a.loaded = bench_assets();
  a.sprites = g_sprites;
  std::srand(1);
  Game *g = new Game();
  a.game = g;
  // This copy hosts, in slot 0.
  g->local_slot = 0;
  g->host_slot = 0;
  for (int i = 0; i < GAME_OBSTACLES; ++i) {
    g->obstacles[i] = Obstacle{1, static_cast<uint8_t>(i % 9 + 1),
                               static_cast<uint16_t>(60 + (i % 5) * 120),
                               static_cast<uint16_t>(60 + (i / 5) * 150)};
  }
  g->powerup_kind = TANK_ROCKET;
  g->powerup_x = 540;
  g->powerup_y = 470;
  for (int i = 1; i < GAME_PLAYERS; ++i) {
    g->remote[i] = true;
    Tank &t = g->players[i];
    t.flags = TANK_ALIVE;
    t.x = 60 + 70 * (i - 1);
    t.y = 470;
    t.move_dir = static_cast<int8_t>(i % 5);
  }
  Tank &me = g->local;
  me.flags = TANK_ALIVE;
  me.x = 120;
  me.y = 135;
  me.move_dir = DIR_EAST;
  me.shot_kind = SHOT_BULLET;
  me.shot_dir = DIR_EAST;
  me.shot_x = 240;
  me.shot_y = 135;
  return a;
}

void BM_FrameCollisionTests(benchmark::State &state) {
  Arena &a = arena();
  if (!a.loaded) {
    state.SkipWithError("data.dat with the sprites is needed");
    return;
  }
  const Game &g = *a.game;
  int touched = 0;
  for (auto _ : state) {
    touched = g.tank_hits_obstacle() + g.tank_hits_powerup() + g.shot_hits_obstacle() +
              (g.shot_hits_tank() >= 0);
    benchmark::DoNotOptimize(touched);
  }
  if (touched != 0) state.SkipWithError("the arena should leave every test running to its end");
}

}  // namespace

BENCHMARK(BM_MasksOverlap32)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FrameCollisionTests)->Unit(benchmark::kMicrosecond);
