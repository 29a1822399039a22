// SPDX-License-Identifier: GPL-2.0-or-later
// Our BMP decoder beside Allegro's own loader (load_bmp_pf over a memory
// PACKFILE) and, when built with it, stb_image, on the very pictures the
// catalogue decodes at start-up: the 332 decodes of data.dat's BMP entries
// (every tank frame once per player colour, every shot once per colour),
// each ending as a bitmap at the 32-bit screen depth.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/archive.h"
#include "assets/bmp_decoder.h"
#include "bench/bench_support.h"

#if ARMORLINK_HAVE_STB
#include <stb_image.h>
#endif

namespace {

// Times BMP decoders over one shared list of pictures held in memory. decode_set builds the list
// once from data.dat, and BM_DecodeCatalogueSet takes a decoder as its template argument, tries it
// on the whole list untimed, then decodes and destroys the list in each iteration. A reported time
// is thus for the whole set and not for one picture. The decoders share one signature: ours passes
// the bytes straight on, allegros serves them through PACKFILE callbacks, and stbs converts stb's
// output into a bitmap.
struct Picture {
  const unsigned char *bytes;
  uint32_t size;
};

// The catalogue's decodes in its order, bytes unpacked beforehand so that
// only decoding is timed.
const std::vector<Picture> &decode_set() {
  static std::vector<Picture> set;
  // Kept for the life of the process, since the pictures point at bytes obtained from it. Being
  // non-null also marks the set as tried, so after a failure later calls get the same empty set.
  static Archive *archive = nullptr;
  if (archive != nullptr) return set;
  bench_start_allegro();
  archive = new Archive(bench_data_path());
  if (!archive->open()) return set;
  std::vector<std::string> names;
  char name[32];
  for (int i = 1; i <= 9; ++i) names.push_back("obstacle" + std::to_string(i) + ".bmp");
  names.push_back("powerup1.bmp");
  const char dirs[] = "eswn";
  // 8 * 8 * 4 gives 256 tank names and the shots below 8 * 2 * 4 = 64; with 9 obstacles, the
  // power-up and two backgrounds that makes 332. The colour index c only repeats the names.
  for (int c = 0; c < 8; ++c)
    for (int frame = 0; frame < 8; ++frame)
      for (int d = 0; d < 4; ++d) {
        // Frame 0 carries no number: "tankeb.bmp", then "tankeb1.bmp" to "tankeb7.bmp".
        if (frame == 0) std::snprintf(name, sizeof name, "tank%cb.bmp", dirs[d]);
        else std::snprintf(name, sizeof name, "tank%cb%d.bmp", dirs[d], frame);
        names.push_back(name);
      }
  for (int c = 0; c < 8; ++c)
    for (const char *kind : {"bullet", "rocket"})
      for (int d = 0; d < 4; ++d) names.push_back(std::string(kind) + dirs[d] + ".bmp");
  names.push_back("background.bmp");
  names.push_back("grass.bmp");
  for (const std::string &n : names) {
    const uint32_t size = archive->size(n.c_str());
    const unsigned char *bytes = archive->data(n.c_str());
    // One missing entry empties the whole set, as times over a shorter list could not be compared
    // with others.
    if (bytes == nullptr) {
      set.clear();
      return set;
    }
    set.push_back({bytes, size});
  }
  return set;
}

// The state behind one open PACKFILE. It lives on the stack of allegros, which closes the file
// before returning, so mem_fclose has nothing to free.
struct MemFile {
  const Picture *picture;
  long pos;
};

int mem_fclose(void *) { return 0; }
int mem_getc(void *u) {
  MemFile *m = static_cast<MemFile *>(u);
  return m->pos < long(m->picture->size) ? m->picture->bytes[m->pos++] : EOF;
}
// The byte is not stored; stepping back is enough as long as the caller returns the one it has
// just read.
int mem_ungetc(int c, void *u) {
  MemFile *m = static_cast<MemFile *>(u);
  if (m->pos == 0) return EOF;
  --m->pos;
  return c;
}
// A read past the end is cut short: 10 bytes asked for with 4 left copies and returns 4.
long mem_fread(void *p, long n, void *u) {
  MemFile *m = static_cast<MemFile *>(u);
  n = std::min(n, long(m->picture->size) - m->pos);
  std::memcpy(p, m->picture->bytes + m->pos, size_t(n));
  m->pos += n;
  return n;
}
int mem_putc(int, void *) { return EOF; }
long mem_fwrite(AL_CONST void *, long, void *) { return 0; }
// The offset counts from the current position, as in Allegro's pack_fseek, and the result is held
// at the end of the data.
int mem_fseek(void *u, int offset) {
  MemFile *m = static_cast<MemFile *>(u);
  m->pos = std::min(long(m->picture->size), m->pos + offset);
  return 0;
}
int mem_feof(void *u) {
  MemFile *m = static_cast<MemFile *>(u);
  return m->pos >= long(m->picture->size);
}
int mem_ferror(void *) { return 0; }
// The initialisers are positional, so they must stay in the order of PACKFILE_VTABLE's fields.
PACKFILE_VTABLE mem_vtable = {mem_fclose, mem_getc, mem_ungetc, mem_fread,  mem_putc,
                              mem_fwrite, mem_fseek, mem_feof,   mem_ferror};

BITMAP *ours(const Picture &p) { return decode_bmp(p.bytes, p.size); }

BITMAP *allegros(const Picture &p) {
  MemFile m{&p, 0};
  PACKFILE *f = pack_fopen_vtable(&mem_vtable, &m);
  if (f == nullptr) return nullptr;
  BITMAP *bmp = load_bmp_pf(f, nullptr);
  pack_fclose(f);
  return bmp;
}

#if ARMORLINK_HAVE_STB
// stb gives bytes; copying them into a screen-depth bitmap makes its
// result the same thing the other two give.
BITMAP *stbs(const Picture &p) {
  int w = 0, h = 0, channels = 0;
  // The final 3 asks for three channels whatever the file holds, which is what lets the loop below
  // step through tightly packed pixels by 3.
  unsigned char *rgb = stbi_load_from_memory(p.bytes, int(p.size), &w, &h, &channels, 3);
  if (rgb == nullptr) return nullptr;
  BITMAP *bmp = create_bitmap(w, h);
  if (bmp != nullptr) {
    const unsigned char *s = rgb;
    for (int y = 0; y < h; ++y) {
      // Writing whole uint32_t pixels relies on the 32-bit depth that decode_set had
      // bench_start_allegro set.
      uint32_t *row = reinterpret_cast<uint32_t *>(bmp->line[y]);
      for (int x = 0; x < w; ++x, s += 3) row[x] = makecol32(s[0], s[1], s[2]);
    }
  }
  stbi_image_free(rgb);
  return bmp;
}
#endif

template <BITMAP *(*decode)(const Picture &)>
void BM_DecodeCatalogueSet(benchmark::State &state) {
  const std::vector<Picture> &set = decode_set();
  if (set.empty()) {
    state.SkipWithError("data.dat missing or incomplete (build the data target)");
    return;
  }
  // Done before the timing, so that a decoder that fails cannot pass for a fast one and the timed
  // loop needs no checks.
  for (const Picture &p : set) {
    BITMAP *bmp = decode(p);
    const bool right = bmp != nullptr && bitmap_color_depth(bmp) == 32;
    if (bmp != nullptr) destroy_bitmap(bmp);
    if (!right) {
      state.SkipWithError("a picture did not decode to 32 bpp");
      return;
    }
  }
  for (auto _ : state) {
    for (const Picture &p : set) {
      BITMAP *bmp = decode(p);
      benchmark::DoNotOptimize(bmp);
      destroy_bitmap(bmp);
    }
  }
  state.counters["pictures"] = double(set.size());
}

}  // namespace

// The names given here are the keys that FIGURES in bench/bench_main.cpp looks up; change them
// together.
BENCHMARK_TEMPLATE(BM_DecodeCatalogueSet, ours)->Name("BM_DecodeCatalogueSet/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DecodeCatalogueSet, allegros)->Name("BM_DecodeCatalogueSet/allegro")->Unit(benchmark::kMillisecond);
#if ARMORLINK_HAVE_STB
BENCHMARK_TEMPLATE(BM_DecodeCatalogueSet, stbs)->Name("BM_DecodeCatalogueSet/stb_image")->Unit(benchmark::kMillisecond);
#endif
