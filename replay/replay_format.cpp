// SPDX-License-Identifier: GPL-2.0-or-later
#include "replay/replay_format.h"

#include <lzo/lzoconf.h>

#include <cstring>

const uint8_t REPLAY_MAGIC[8] = {'A', 'R', 'M', 'R', 'P', 'L', 'Y', 0x1A};

namespace {
void put16(uint8_t *p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
uint16_t get16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
}  // namespace

uint32_t replay_checksum(const uint8_t *data, size_t size) {
  return static_cast<uint32_t>(lzo_adler32(1, data, static_cast<lzo_uint>(size)));
}

void replay_write_header(const ReplayHeader &h, uint8_t out[REPLAY_HEADER_SIZE]) {
  std::memset(out, 0, REPLAY_HEADER_SIZE);
  std::memcpy(out, REPLAY_MAGIC, 8);
  put16(out + 8, h.version);
  put16(out + 10, REPLAY_HEADER_SIZE);
  out[12] = h.kind;
  out[13] = h.computers;
  out[14] = h.level;
  out[15] = h.slot_marks;
  replay_put32(out + 16, h.seed);
  replay_put32(out + 20, h.setup_ms);
  replay_put32(out + 24, h.start_ms);
  const uint64_t wall = static_cast<uint64_t>(h.wall_start);
  replay_put32(out + 28, uint32_t(wall));
  replay_put32(out + 32, uint32_t(wall >> 32));
  std::memcpy(out + 36, h.name, 15);
  put16(out + 52, h.score_limit);
  put16(out + 54, h.time_limit);
  replay_put32(out + 60, replay_checksum(out, 60));
}

void replay_read_header(const uint8_t in[REPLAY_HEADER_SIZE], ReplayHeader &h) {
  h = ReplayHeader{};
  h.version = get16(in + 8);
  h.kind = in[12];
  h.computers = in[13];
  h.level = in[14];
  h.slot_marks = in[15];
  h.seed = replay_get32(in + 16);
  h.setup_ms = replay_get32(in + 20);
  h.start_ms = replay_get32(in + 24);
  h.wall_start = static_cast<int64_t>(uint64_t(replay_get32(in + 28)) | uint64_t(replay_get32(in + 32)) << 32);
  std::memcpy(h.name, in + 36, 15);
  h.name[15] = '\0';
  h.score_limit = get16(in + 52);
  h.time_limit = get16(in + 54);
}

uint32_t replay_frame_seed(uint32_t seed, uint32_t frame) {
  // splitmix64's finaliser: neighbouring frames get unrelated seeds.
  uint64_t z = (uint64_t(seed) << 32 | frame) + 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return uint32_t(z ^ (z >> 31));
}
