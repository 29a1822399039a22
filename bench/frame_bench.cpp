// One frame's drawing at 32 bpp against its floor, two full-screen copies
// (backdrop to back buffer, back buffer to screen), in the same run.
// Needs data.dat in the build folder for the real pictures and fonts.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "assets/archive.h"
#include "assets/catalogue.h"
#include "assets/font_registry.h"
#include "assets/sprite_registry.h"
#include "game/game.h"
#include "net/net_state.h"
#include "shell/clock.h"
#include "shell/services.h"
#include "ui/dirty_rects.h"

namespace {

struct Scene {
  Game *game = nullptr;
  BITMAP *backdrop = nullptr;
  BITMAP *back = nullptr;
  bool ready = false;
};

// Everything a busy frame shows: 15 obstacles, the power-up, eight tanks
// with shots (one shielded, half rockets), seven chat lines and a chat line.
Scene &scene() {
  static Scene s;
  if (s.ready) return s;
  s.ready = true;
  install_allegro(SYSTEM_NONE, &errno, atexit);
  set_color_depth(32);
  set_color_conversion(COLORCONV_TOTAL);
  screen = create_bitmap(800, 600);  // a memory stand-in for the window
  g_clock = new Clock();
  g_sprites = new SpriteRegistry();
  g_archive = new Archive(ARMORLINK_BINARY_DIR "/data.dat");
  g_fonts = new FontRegistry();
  if (!g_archive->open()) std::fprintf(stderr, "no data.dat: drawing without pictures\n");
  load_fonts();
  load_obstacles();
  load_tanks();
  load_shots();
  load_backgrounds();

  std::srand(1);
  Game *g = new Game();
  s.game = g;
  g->net->host_new_game(17501);
  std::snprintf(g->local.name, sizeof g->local.name, "Bencher");
  for (int i = 0; i < GAME_OBSTACLES; ++i) {
    Obstacle &o = g->obstacles[i];
    o.present = 1;
    o.sprite = static_cast<uint8_t>(i % 9 + 1);
    o.x = static_cast<uint16_t>(40 + (i % 5) * 120);
    o.y = static_cast<uint16_t>(60 + (i / 5) * 160);
  }
  g->powerup_kind = TANK_ROCKET;
  g->powerup_x = 300;
  g->powerup_y = 250;
  for (int i = 0; i < GAME_PLAYERS; ++i) {
    Tank &t = i == 0 ? g->local : g->players[i];
    if (i != 0) {
      g->net->slots[i].state = SlotState::Remote;
      std::snprintf(g->net->slots[i].name, sizeof g->net->slots[i].name, "Player %d", i);
    }
    t.flags = TANK_ALIVE | (i == 3 ? TANK_BULLETPROOF : 0);
    t.x = 60 + 60 * i;
    t.y = 120 + 30 * i;
    t.move_dir = static_cast<int8_t>(i % 4 + 1);
    t.facing = t.move_dir;
    t.shot_kind = i % 2 ? SHOT_ROCKET : SHOT_BULLET;
    t.shot_dir = t.facing;
    t.shot_x = t.x + 40;
    t.shot_y = t.y;
    t.hits = static_cast<uint16_t>(i);
    t.shots = static_cast<uint16_t>(3 * i);
  }
  for (int i = 0; i < 7; ++i) {
    g->net->push_chat_line("the quick brown fox jumps over the lazy dog", static_cast<uint16_t>(i));
  }
  std::snprintf(g->chat_line, sizeof g->chat_line, "typing a line");
  s.backdrop = Game::create_backdrop(800, 600);
  s.back = create_bitmap(800, 600);
  return s;
}

// Tanks and shots move a little each frame, so the old and the new places
// are both copied, as in play.
void step(Game *g, int frame) {
  for (int i = 0; i < GAME_PLAYERS; ++i) {
    Tank &t = i == 0 ? g->local : g->players[i];
    t.x = 60 + 60 * i + frame % 40;
    t.shot_x = t.x + 40 + (frame % 60) * 3;
  }
  g_sprites->advance_animations(7);
}

void BM_Frame(benchmark::State &state) {
  Scene &s = scene();
  int frame = 0;
  for (auto _ : state) {
    step(s.game, frame++);
    s.game->draw_frame(s.back, s.backdrop);
    s.game->dirty->flush(s.back);
  }
  state.counters["dirty_capacity"] = s.game->dirty->capacity;
}

void BM_TwoFullCopies(benchmark::State &state) {
  Scene &s = scene();
  for (auto _ : state) {
    blit(s.backdrop, s.back, 0, 0, 0, 0, 800, 600);
    blit(s.back, screen, 0, 0, 0, 0, 800, 600);
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_TwoFullCopies)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
