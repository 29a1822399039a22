// One frame's drawing at 32 bpp, headless: the backdrop copy, 15 obstacles,
// the power-up, eight tanks with shots, the full status panel and the chat
// lines, then the merge and the flush of the dirty rectangles to a memory
// screen. The floor is two full 800x600 copies (backdrop to back buffer,
// back buffer to screen), measured in the same run.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "game/game.h"
#include "ui/dirty_rects.h"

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
    g->draw_frame(s.back, s.backdrop);
    g->dirty->flush(s.back);
  }
  const long allocations = bench_allocations();
  for (auto _ : state) {
    bench_step(g, frame++);
    g->draw_frame(s.back, s.backdrop);
    g->dirty->flush(s.back);
  }
  if (allocations >= 0)
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(bench_allocations() - allocations) / double(state.iterations()));
  state.counters["rects_flushed"] = g->dirty->previous_count;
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

}  // namespace

BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameRankings)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoFullCopies)->Unit(benchmark::kMicrosecond);
