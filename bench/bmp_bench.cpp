// Our BMP decoder against Allegro's own loader (load_bmp_pf over a memory
// PACKFILE) on the kinds of picture the catalogue loads: 32x32 and 16x16
// 24-bit sprites and an 800x600 backdrop, converted to a 32-bit screen depth.

#include "assets/bmp_decoder.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void put(Bytes &b, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

Bytes make_bmp24(int w, int h) {
  const int stride = (w * 3 + 3) & ~3;
  Bytes b(54 + size_t(stride) * h, 0);
  b[0] = 'B';
  b[1] = 'M';
  put(b, 2, uint32_t(b.size()), 4);
  put(b, 10, 54, 4);
  put(b, 14, 40, 4);
  put(b, 18, uint32_t(w), 4);
  put(b, 22, uint32_t(h), 4);
  put(b, 26, 1, 2);
  put(b, 28, 24, 2);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x) {
      seed = seed * 1103515245u + 12345u;
      b[54 + size_t(y) * stride + x] = uint8_t((x + y) < 8 ? (x % 3 == 1 ? 0 : 255) : seed >> 16);
    }
  return b;
}

struct MemFile {
  const Bytes *bytes;
  size_t pos;
};

int mem_fclose(void *) { return 0; }
int mem_getc(void *u) {
  MemFile *m = static_cast<MemFile *>(u);
  return m->pos < m->bytes->size() ? (*m->bytes)[m->pos++] : EOF;
}
int mem_ungetc(int c, void *u) {
  MemFile *m = static_cast<MemFile *>(u);
  if (m->pos == 0) return EOF;
  --m->pos;
  return c;
}
long mem_fread(void *p, long n, void *u) {
  MemFile *m = static_cast<MemFile *>(u);
  long left = long(m->bytes->size() - m->pos);
  if (n > left) n = left;
  memcpy(p, m->bytes->data() + m->pos, size_t(n));
  m->pos += size_t(n);
  return n;
}
int mem_putc(int, void *) { return EOF; }
long mem_fwrite(AL_CONST void *, long, void *) { return 0; }
int mem_fseek(void *u, int offset) {
  MemFile *m = static_cast<MemFile *>(u);
  m->pos = std::min(m->bytes->size(), m->pos + size_t(offset));
  return 0;
}
int mem_feof(void *u) {
  MemFile *m = static_cast<MemFile *>(u);
  return m->pos >= m->bytes->size();
}
int mem_ferror(void *) { return 0; }
PACKFILE_VTABLE mem_vtable = {mem_fclose, mem_getc, mem_ungetc, mem_fread, mem_putc, mem_fwrite, mem_fseek, mem_feof, mem_ferror};

void start_allegro() {
  static bool started = false;
  if (!started) {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    started = true;
  }
  set_color_depth(32);
}

void BM_DecodeBmp(benchmark::State &state) {
  start_allegro();
  const Bytes picture = make_bmp24(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    BITMAP *bmp = decode_bmp(picture.data(), uint32_t(picture.size()));
    benchmark::DoNotOptimize(bmp);
    destroy_bitmap(bmp);
  }
}

void BM_AllegroLoadBmp(benchmark::State &state) {
  start_allegro();
  const Bytes picture = make_bmp24(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    MemFile m{&picture, 0};
    PACKFILE *f = pack_fopen_vtable(&mem_vtable, &m);
    BITMAP *bmp = load_bmp_pf(f, nullptr);
    pack_fclose(f);
    benchmark::DoNotOptimize(bmp);
    destroy_bitmap(bmp);
  }
}

}  // namespace

BENCHMARK(BM_DecodeBmp)->Args({32, 32})->Args({16, 16})->Args({800, 600});
BENCHMARK(BM_AllegroLoadBmp)->Args({32, 32})->Args({16, 16})->Args({800, 600});
