// SPDX-License-Identifier: GPL-2.0-or-later
// What the fair-play checks cost a frame with eight players: seven remote
// tanks and this copy's sampled, seven moves judged, and now and then a
// hit weighed against a full second of every shooter's samples.
#include <benchmark/benchmark.h>

#include "fair/claims.h"
#include "game/game.h"

namespace {

void quiet(const char *) {}

// frame: the frame's number, 10 ms apart; every 50th brings a hit.
void one_frame(FairPlay &fair, uint32_t frame) {
  const uint32_t now = 100000 + 10 * frame;
  TankSample me;
  me.t = now;
  me.x = 300;
  me.y = 250;
  me.flags = TANK_ALIVE;
  fair.observe_local(me);
  for (int slot = 1; slot < 8; ++slot) {
    TankSample s;
    s.t = now;
    s.x = static_cast<uint16_t>(40 + (frame + 60 * slot) % 500);
    s.y = static_cast<uint16_t>(40 + 50 * slot);
    s.flags = TANK_ALIVE;
    s.facing = DIR_EAST;
    s.shot_x = static_cast<uint16_t>(s.x + 20);
    s.shot_y = s.y;
    s.shot_dir = DIR_EAST;
    s.shot_kind = SHOT_BULLET;
    s.shots = static_cast<uint16_t>(frame / 40);
    fair.observe_remote(slot, true, s);
    uint16_t x = s.x, y = s.y;
    fair.accept_move(slot, x, y, s.flags, now);
    benchmark::DoNotOptimize(x);
  }
  if (frame % 50 == 49) benchmark::DoNotOptimize(fair.judge_hit(now, 3));
}

void BM_FairChecksPerFrame(benchmark::State &state) {
  FairPlay *fair = new FairPlay();
  fair->log.write = quiet;
  uint32_t frame = 0;
  for (; frame < 200; ++frame) one_frame(*fair, frame);  // a full second of history
  for (auto _ : state) one_frame(*fair, frame++);
  delete fair;
}

// A hit weighed against every shooter's second of samples, the most a
// judgement looks at (once a shot has hit, the rest are refused).
void BM_FairRefusedHit(benchmark::State &state) {
  FairPlay *fair = new FairPlay();
  fair->log.write = quiet;
  for (uint32_t frame = 0; frame < 200; ++frame) one_frame(*fair, frame);
  TankSample me;
  me.t = 100000 + 10 * 200;
  me.x = 300;
  me.y = 480;
  me.flags = TANK_ALIVE;
  fair->observe_local(me);
  for (auto _ : state) benchmark::DoNotOptimize(fair->judge_hit(me.t, -1));
  delete fair;
}

}  // namespace

BENCHMARK(BM_FairChecksPerFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FairRefusedHit)->Unit(benchmark::kMicrosecond);
