// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Byte helpers shared by the unit tests: byte strings, little-endian fields
// and files in the test's scratch folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/test_support.h"

using Bytes = std::vector<uint8_t>;

inline Bytes as_bytes(const uint8_t *data, int n) { return Bytes(data, data + n); }
inline Bytes as_bytes(const std::string &s) { return Bytes(s.begin(), s.end()); }
inline Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Little-endian fields written into a byte string that already holds them.
template <typename Buffer>
void put_u16(Buffer &b, size_t at, uint16_t v) {
  for (int i = 0; i < 2; ++i) b[at + i] = static_cast<typename Buffer::value_type>(v >> (8 * i));
}
template <typename Buffer>
void put_u32(Buffer &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<typename Buffer::value_type>(v >> (8 * i));
}

// Little-endian fields added at the end of a byte string.
inline void append_u16(Bytes &b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void append_u32(Bytes &b, uint32_t v) {
  append_u16(b, v & 0xFFFF);
  append_u16(b, v >> 16);
}

template <typename Buffer>
uint32_t get_u32(const Buffer &b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
  return v;
}

// Writes the bytes to a file of that name in the scratch folder; its path.
inline std::string write_scratch_file(const Bytes &bytes, const char *name) {
  std::string path = scratch_path(name);
  FILE *f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr) << path;
  if (f == nullptr) return path;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}
