// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up's asset loading at 32 bpp, headless: open data.dat, then the
// whole catalogue (332 decodes, the tank tinting and masks, 6 fonts).
#include <allegro.h>
#include <benchmark/benchmark.h>

#include "assets/archive.h"
#include "assets/catalogue.h"
#include "assets/font_registry.h"
#include "assets/sprite_registry.h"
#include "bench/bench_support.h"
#include "support/services.h"

namespace {

// Loads everything into fresh registries; the caller's services are put
// back afterwards so other benchmarks in the binary keep theirs.
bool load_catalogue(Archive *archive) {
  Archive *saved_archive = g_archive;
  SpriteRegistry *saved_sprites = g_sprites;
  FontRegistry *saved_fonts = g_fonts;
  g_archive = archive;
  g_sprites = new SpriteRegistry();
  g_fonts = new FontRegistry();
  const bool loaded = load_fonts() && load_obstacles() && load_tanks() && load_shots() && load_backgrounds();
  delete g_sprites;
  delete g_fonts;
  g_archive = saved_archive;
  g_sprites = saved_sprites;
  g_fonts = saved_fonts;
  return loaded;
}

// What start-up pays: the archive is opened and every entry unpacked too.
void BM_CatalogueFromFile(benchmark::State &state) {
  bench_start_allegro();
  for (auto _ : state) {
    Archive archive(bench_data_path());
    if (!archive.open() || !load_catalogue(&archive)) {
      state.SkipWithError("data.dat missing or incomplete (build the data target)");
      break;
    }
  }
}
BENCHMARK(BM_CatalogueFromFile)->Unit(benchmark::kMillisecond);

// The same with every entry already unpacked: decoding, tinting, masks and
// fonts alone.
void BM_CatalogueFromUnpackedArchive(benchmark::State &state) {
  bench_start_allegro();
  Archive archive(bench_data_path());
  if (!archive.open() || !load_catalogue(&archive)) {
    state.SkipWithError("data.dat missing or incomplete (build the data target)");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(load_catalogue(&archive));
}
BENCHMARK(BM_CatalogueFromUnpackedArchive)->Unit(benchmark::kMillisecond);

}  // namespace
