// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A file's bytes and a 16-bit WAV's samples, as the sound tests and the
// sound probe compare them.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/wave_decoder.h"

// Empty when the file cannot be read.
inline std::vector<unsigned char> read_file_bytes(const char *path) {
  std::vector<unsigned char> out;
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return out;
  unsigned char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return out;
}
inline std::vector<unsigned char> read_file_bytes(const std::string &path) { return read_file_bytes(path.c_str()); }

// The first channel's samples; empty when the bytes are no WAV the decoder
// takes (format then says what it found).
inline std::vector<double> wave_samples(const std::vector<unsigned char> &bytes, WaveFormat &format) {
  std::vector<double> out;
  if (!parse_wave(bytes.data(), static_cast<uint32_t>(bytes.size()), format)) return out;
  out.reserve(format.frames);
  for (uint32_t i = 0; i < format.frames; ++i) {
    const unsigned char *p = &bytes[format.data_at + 2 * i];
    out.push_back(static_cast<int16_t>(p[0] | p[1] << 8));
  }
  return out;
}
