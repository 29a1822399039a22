// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary bytes as a picture file. The decoder must either give a bitmap
// or refuse; it must never read outside the input or leave anything behind.
#include <allegro.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "assets/bmp_decoder.h"

namespace {

// The decoder accepts sides up to BMP_MAX_SIDE, so a 60-byte header can
// rightly ask for a gigabyte picture. That is slow rather than wrong, and
// would make the fuzzer spend its time clearing memory: such headers are
// passed over (the same row code runs on small pictures).
constexpr int64_t LARGEST_AREA = 1 << 18;

int64_t header_area(const uint8_t *data, size_t size) {
  auto u16 = [&](size_t at) { return int64_t(data[at] | data[at + 1] << 8); };
  auto s32 = [&](size_t at) {
    return int64_t(int32_t(uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                           uint32_t(data[at + 3]) << 24));
  };
  if (size >= 26 && data[14] == 12 && data[15] == 0 && data[16] == 0 && data[17] == 0) return u16(18) * u16(20);
  if (size >= 26) {
    int64_t w = s32(18), h = s32(22);
    if (w < 0 || h < 0) return 0;
    return w * h;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) abort();
  set_color_depth(32);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > UINT32_MAX) return -1;
  if (header_area(data, size) > LARGEST_AREA) return -1;
  // The game asks without a palette, the tests with one; the input's
  // length picks which, so both paths are fuzzed at full speed.
  PALETTE palette;
  BITMAP *bmp = decode_bmp(data, uint32_t(size), size & 1 ? palette : nullptr);
  if (bmp) destroy_bitmap(bmp);
  return 0;
}
