// SPDX-License-Identifier: GPL-2.0-or-later
// The enlarged copy on its own: the whole 800x600 picture enlarged 2, 3
// and 4 times into a memory bitmap at 32 bpp, by the game's scaler and by
// Allegro's stretch_blit, beside the floor of a plain blit of as many
// bytes from a picture already enlarged.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/bench_support.h"
#include "ui/viewport.h"

namespace {

struct Pictures {
  BITMAP *picture = nullptr;
  BITMAP *enlarged = nullptr;
  BITMAP *target = nullptr;

  explicit Pictures(int k) {
    bench_start_allegro();
    picture = create_bitmap(PICTURE_W, PICTURE_H);
    enlarged = create_bitmap(PICTURE_W * k, PICTURE_H * k);
    target = create_bitmap(PICTURE_W * k, PICTURE_H * k);
    std::srand(1);
    for (int y = 0; y < PICTURE_H; ++y)
      for (int x = 0; x < PICTURE_W; ++x) putpixel(picture, x, y, std::rand() & 0xffffff);
    stretch_blit(picture, enlarged, 0, 0, PICTURE_W, PICTURE_H, 0, 0, enlarged->w, enlarged->h);
  }
  ~Pictures() {
    destroy_bitmap(target);
    destroy_bitmap(enlarged);
    destroy_bitmap(picture);
  }
};

void BM_ScaleArea(benchmark::State &state) {
  const int k = static_cast<int>(state.range(0));
  Pictures p(k);
  for (auto _ : state) {
    scale_area(p.picture, p.target, 0, 0, PICTURE_W, PICTURE_H, 0, 0, k);
    benchmark::ClobberMemory();
  }
}

void BM_StretchBlit(benchmark::State &state) {
  const int k = static_cast<int>(state.range(0));
  Pictures p(k);
  for (auto _ : state) {
    stretch_blit(p.picture, p.target, 0, 0, PICTURE_W, PICTURE_H, 0, 0, PICTURE_W * k, PICTURE_H * k);
    benchmark::ClobberMemory();
  }
}

void BM_EnlargedPlainCopy(benchmark::State &state) {
  const int k = static_cast<int>(state.range(0));
  Pictures p(k);
  for (auto _ : state) {
    blit(p.enlarged, p.target, 0, 0, 0, 0, p.target->w, p.target->h);
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_ScaleArea)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StretchBlit)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnlargedPlainCopy)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);
