// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary bytes as a sound file. The reader must either give a sample or
// refuse; it must never read outside the input or leave anything behind,
// and what it accepts must fit inside the input.
#include <allegro.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "assets/wave_decoder.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > UINT32_MAX) return -1;
  WaveFormat format;
  const bool ok = parse_wave(data, uint32_t(size), format);
  if (ok) {
    const uint64_t bytes = uint64_t(format.frames) * format.channels * (format.bits / 8);
    if (format.frames == 0 || format.data_at + bytes > size) __builtin_trap();
  }
  SAMPLE *sample = decode_wave(data, uint32_t(size));
  if ((sample != nullptr) != ok) __builtin_trap();
  if (sample != nullptr) {
    if (sample->len != format.frames) __builtin_trap();
    destroy_sample(sample);
  }
  return 0;
}
