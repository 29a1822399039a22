// SPDX-License-Identifier: GPL-2.0-or-later
// One frame's drawing at 32 bpp, headless: the backdrop copy, 15 obstacles,
// the power-up, eight tanks with shots, the full status panel and the chat
// lines, then the merge and the flush of the dirty rectangles to a memory
// screen. The floor is two full 800x600 copies (backdrop to back buffer,
// back buffer to screen), measured in the same run. The same frame copied
// enlarged 2 and 3 times stands beside the copy of its enlarged dirty area.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_support.h"
#include "game/game.h"
#include "ui/dirty_rects.h"
#include "ui/game_screen.h"
#include "ui/viewport.h"

namespace {

void run_frames(benchmark::State &state, bool alive) {
  if (!bench_assets()) {
    state.SkipWithError("data.dat missing or incomplete (build the data target)");
    return;
  }
  BusyScene &s = bench_busy_scene();
  Game *g = s.game;
  const uint16_t flags = g->local.flags;
  g->local.flags = alive ? flags : 0;
  int frame = 0;
  // One full movement cycle first: the dirty lists and glyph caches grow
  // to what a steady frame needs.
  for (; frame < 120; ++frame) {
    bench_step(g, frame);
    s.screen->draw_frame(*g, s.back, s.backdrop);
    s.screen->dirty->flush(s.back);
  }
  const long allocations = bench_allocations();
  for (auto _ : state) {
    bench_step(g, frame++);
    s.screen->draw_frame(*g, s.back, s.backdrop);
    s.screen->dirty->flush(s.back);
  }
  if (allocations >= 0)
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(bench_allocations() - allocations) / double(state.iterations()));
  state.counters["rects_flushed"] = s.screen->dirty->previous_count;
  g->local.flags = flags;
}

void BM_Frame(benchmark::State &state) { run_frames(state, true); }
void BM_FrameRankings(benchmark::State &state) { run_frames(state, false); }

void BM_TwoFullCopies(benchmark::State &state) {
  bench_start_allegro();
  BITMAP *backdrop = create_bitmap(800, 600);
  BITMAP *back = create_bitmap(800, 600);
  clear_to_color(backdrop, makecol(30, 90, 30));
  for (auto _ : state) {
    blit(backdrop, back, 0, 0, 0, 0, 800, 600);
    blit(back, screen, 0, 0, 0, 0, 800, 600);
    benchmark::ClobberMemory();
  }
  destroy_bitmap(back);
  destroy_bitmap(backdrop);
}

// The same frame on a screen that shows the picture enlarged (argument:
// the factor): the drawing is the same, the copy writes factor squared as
// many pixels. With drawing_timed false, only the frame's last step is
// timed, the enlarged copy of its dirty areas to the screen (merge, then
// the scaler, area by area): set beside the same floor, it is what
// enlarging costs over a plain copy of as many bytes.
void run_scaled_frames(benchmark::State &state, bool drawing_timed) {
  if (!bench_assets()) {
    state.SkipWithError("data.dat missing or incomplete (build the data target)");
    return;
  }
  const int factor = static_cast<int>(state.range(0));
  BusyScene &s = bench_busy_scene();
  Game *g = s.game;
  BITMAP *target = create_bitmap(PICTURE_W * factor, PICTURE_H * factor);
  Viewport view;
  view.place(factor, target->w, target->h);
  int frame = 0;
  for (; frame < 120; ++frame) {
    bench_step(g, frame);
    s.screen->draw_frame(*g, s.back, s.backdrop);
    s.screen->dirty->flush_to(s.back, target, view);
  }
  const long allocations = bench_allocations();
  for (auto _ : state) {
    if (!drawing_timed) state.PauseTiming();
    bench_step(g, frame++);
    s.screen->draw_frame(*g, s.back, s.backdrop);
    if (!drawing_timed) state.ResumeTiming();
    s.screen->dirty->flush_to(s.back, target, view);
  }
  if (drawing_timed && allocations >= 0)
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(bench_allocations() - allocations) / double(state.iterations()));
  destroy_bitmap(target);
}

void BM_FrameScaled(benchmark::State &state) { run_scaled_frames(state, true); }
void BM_FlushScaled(benchmark::State &state) { run_scaled_frames(state, false); }

// Its floor: only the copy of the same frames' dirty areas at their
// enlarged size, as plain blits from a picture already enlarged. The areas
// of one whole movement cycle are taken from the real frames first.
void BM_ScaledDirtyCopyFloor(benchmark::State &state) {
  if (!bench_assets()) {
    state.SkipWithError("data.dat missing or incomplete (build the data target)");
    return;
  }
  const int k = static_cast<int>(state.range(0));
  BusyScene &s = bench_busy_scene();
  Game *g = s.game;
  const int kCycle = 120;
  std::vector<std::vector<DirtyRect>> areas(kCycle);
  for (int frame = 0; frame < 2 * kCycle; ++frame) {
    bench_step(g, frame);
    s.screen->draw_frame(*g, s.back, s.backdrop);
    s.screen->dirty->merge();
    if (frame >= kCycle)
      areas[frame % kCycle].assign(s.screen->dirty->merged, s.screen->dirty->merged + s.screen->dirty->merged_count);
    s.screen->dirty->flush_to(s.back, screen);
  }
  BITMAP *enlarged = create_bitmap(PICTURE_W * k, PICTURE_H * k);
  BITMAP *target = create_bitmap(PICTURE_W * k, PICTURE_H * k);
  stretch_blit(s.back, enlarged, 0, 0, PICTURE_W, PICTURE_H, 0, 0, enlarged->w, enlarged->h);
  int frame = 0;
  for (auto _ : state) {
    for (const DirtyRect &r : areas[frame++ % kCycle]) {
      blit(enlarged, target, r.x1 * k, r.y1 * k, r.x1 * k, r.y1 * k, (r.x2 - r.x1 + 1) * k,
           (r.y2 - r.y1 + 1) * k);
    }
    benchmark::ClobberMemory();
  }
  destroy_bitmap(target);
  destroy_bitmap(enlarged);
}

}  // namespace

BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameScaled)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlushScaled)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScaledDirtyCopyFloor)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameRankings)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoFullCopies)->Unit(benchmark::kMicrosecond);
