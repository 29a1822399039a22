// SPDX-License-Identifier: GPL-2.0-or-later
// What the fair-play checks cost a frame with eight players, every check
// that runs each frame as the link runs them: seven remote tanks and this
// copy's sampled (with what each tank does over time), the power-up on the
// field with each tank's last moment over it, seven tanks' effects judged
// (half of them hold one, whose power-up is looked for in a second of
// samples), seven places tested against the arena's obstacles with the
// real sprites' masks (each report once, as the link tests them), seven moves, shots and scores judged; a hit every
// 50 frames and, on the host, a take every 100.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "fair/claims.h"
#include "fair/walls.h"
#include "game/game.h"

namespace {

void quiet(const char *) {}

constexpr int16_t POWERUP_KIND = TANK_ROCKET;
constexpr uint16_t POWERUP_X = 300, POWERUP_Y = 250;

// frame: the frame's number, `spacing` ms apart; game: the arena, or
// null for the checks that need none (the moves judged without walls).
void one_frame(FairPlay &fair, WallTest &walls, const Game *game, uint32_t frame, uint32_t spacing) {
  const uint32_t now = 100000 + spacing * frame;
  TankSample me;
  me.t = now;
  me.x = 300;
  me.y = 250;
  me.flags = TANK_ALIVE;
  fair.observe_local(me);
  TankSample tanks[8];
  for (int slot = 1; slot < 8; ++slot) {
    TankSample &s = tanks[slot];
    s.t = now;
    // Each tank crosses the arena at a tank's speed, now and then past the
    // power-up and into the obstacles' rows, and back.
    const uint32_t along = (frame * spacing / 8 + 60 * slot) % 1040;
    s.x = static_cast<uint16_t>(40 + (along < 520 ? along : 1040 - along));
    s.y = static_cast<uint16_t>(40 + 55 * slot);
    // The odd slots hold Rocket, which they took where the power-up lies.
    s.flags = static_cast<uint16_t>(TANK_ALIVE | (slot % 2 ? TANK_ROCKET : 0));
    s.facing = DIR_EAST;
    s.shot_x = static_cast<uint16_t>(s.x + 20);
    s.shot_y = s.y;
    s.shot_dir = DIR_EAST;
    s.shot_kind = slot % 2 ? SHOT_ROCKET : SHOT_BULLET;
    s.shots = static_cast<uint16_t>(frame * spacing / 400);
    fair.observe_remote(slot, true, s);
  }
  fair.observe_powerup(POWERUP_KIND, POWERUP_X, POWERUP_Y, now);
  if (frame % 50 == 49) benchmark::DoNotOptimize(fair.judge_hit(now, 3));
  if (frame % 100 == 99) benchmark::DoNotOptimize(fair.judge_take(5, now));
  fair.note_match(1, false, now);
  for (int slot = 1; slot < 8; ++slot) {
    const TankSample &s = tanks[slot];
    const uint16_t flags = fair.effective_flags(slot, s.flags, now);
    uint16_t x = s.x, y = s.y;
    const bool blocked = game != nullptr && (flags & TANK_ALIVE) && walls.inside(*game, slot, DIR_EAST, x, y);
    fair.accept_move(slot, x, y, flags, now, blocked);
    benchmark::DoNotOptimize(fair.dead_shot(slot, s.shots));
    benchmark::DoNotOptimize(fair.counted_hits(slot, static_cast<uint16_t>(s.shots / 2), s.shots, now));
    benchmark::DoNotOptimize(x);
  }
}

// The odd slots first drive over the power-up for the Rocket they hold.
void warm_up(FairPlay &fair, WallTest &walls, const Game *game, uint32_t &frame, uint32_t spacing) {
  for (int slot = 1; slot < 8; slot += 2) {
    TankSample s;
    s.t = 100000 - 10;
    s.x = POWERUP_X;
    s.y = POWERUP_Y;
    s.flags = TANK_ALIVE;
    fair.observe_remote(slot, true, s);
  }
  fair.observe_powerup(POWERUP_KIND, POWERUP_X, POWERUP_Y, 100000 - 10);
  // A full second of history, and more.
  for (; frame < 2000 / spacing; ++frame) one_frame(fair, walls, game, frame, spacing);
}

// Arg: the ms between frames (10: fps 100; 4: fps 250, and the unpaced
// game, whose samples are kept at most every 4 ms).
void BM_FairChecksPerFrame(benchmark::State &state) {
  const uint32_t spacing = static_cast<uint32_t>(state.range(0));
  BusyScene &scene = bench_busy_scene();
  if (scene.game == nullptr || !bench_assets()) {
    state.SkipWithError("no data.dat: the obstacles' masks are missing");
    return;
  }
  FairPlay *fair = new FairPlay();
  WallTest *walls = new WallTest();
  fair->log.write = quiet;
  uint32_t frame = 0;
  warm_up(*fair, *walls, scene.game, frame, spacing);
  const uint32_t refused = fair->log.refused, checked = fair->checked;
  for (auto _ : state) one_frame(*fair, *walls, scene.game, frame++, spacing);
  // Claims per frame, and refusals (the drives into obstacles, the hits of
  // shots that pass by): each refused claim costs what a taken one does.
  state.counters["checked"] = benchmark::Counter(double(fair->checked - checked), benchmark::Counter::kAvgIterations);
  state.counters["refused"] = benchmark::Counter(double(fair->log.refused - refused), benchmark::Counter::kAvgIterations);
  delete walls;
  delete fair;
}

// A hit weighed against every shooter's second of samples, the most a
// judgement looks at (once a shot has hit, the rest are refused).
void BM_FairRefusedHit(benchmark::State &state) {
  FairPlay *fair = new FairPlay();
  WallTest walls;
  fair->log.write = quiet;
  uint32_t frame = 0;
  warm_up(*fair, walls, nullptr, frame, 10);
  TankSample me;
  me.t = 100000 + 10 * frame;
  me.x = 300;
  me.y = 480;
  me.flags = TANK_ALIVE;
  fair->observe_local(me);
  for (auto _ : state) benchmark::DoNotOptimize(fair->judge_hit(me.t, -1));
  delete fair;
}

}  // namespace

BENCHMARK(BM_FairChecksPerFrame)->Arg(10)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FairRefusedHit)->Unit(benchmark::kMicrosecond);
