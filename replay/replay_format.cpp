// SPDX-License-Identifier: GPL-2.0-or-later
#include "replay/replay_format.h"

#include <lzo/lzoconf.h>

#include <cstring>

// Turns a recording's parts into bytes and back: the header, the variable-length numbers, the
// changes between network views, the checksums and a frame's random seed. The writing and reading
// halves mirror each other offset by offset, so a change to one needs the same change in the
// other. No state is kept between calls and the callers supply the buffers. replay_diff_views
// writes its run lengths with replay_put_varint, and replay_apply_diff reads them back with
// replay_get_varint.
const uint8_t REPLAY_MAGIC[8] = {'A', 'R', 'M', 'R', 'P', 'L', 'Y', 0x1A};

namespace {
void put16(uint8_t *p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
uint16_t get16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
}  // namespace

// Adler-32 with its usual start value of 1, so no bytes at all give 1.
uint32_t replay_checksum(const uint8_t *data, size_t size) {
  return static_cast<uint32_t>(lzo_adler32(1, data, static_cast<lzo_uint>(size)));
}

uint32_t replay_header_size(uint8_t kind) {
  return kind == REPLAY_KIND_LAN ? REPLAY_LAN_HEADER_SIZE : REPLAY_HEADER_SIZE;
}

// The buffer is zeroed first, so unused bytes such as 51, 58 and 59 are always the same under the
// checksum. A LAN header takes 64 + 8 + 8 * 32 + 4 = 332 bytes; its second checksum sits at 328
// and covers the 264 bytes from 64 on.
uint32_t replay_write_header(const ReplayHeader &h, uint8_t *out) {
  const uint32_t size = replay_header_size(h.kind);
  std::memset(out, 0, size);
  std::memcpy(out, REPLAY_MAGIC, 8);
  put16(out + 8, h.version);
  put16(out + 10, uint16_t(size));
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
  out[56] = h.teams;
  out[57] = h.ready;
  replay_put32(out + 60, replay_checksum(out, 60));
  if (size == REPLAY_LAN_HEADER_SIZE) {
    out[64] = h.notice_count;
    out[65] = h.notice_alone_only;
    replay_put32(out + 68, h.notice_until);
    for (int i = 0; i < REPLAY_NOTICE_LINES; ++i)
      std::memcpy(out + 72 + i * REPLAY_NOTICE_WIDTH, h.notice[i], REPLAY_NOTICE_WIDTH - 1);
    replay_put32(out + size - 4, replay_checksum(out + 64, size - 68));
  }
  return size;
}

void replay_read_header(const uint8_t *in, ReplayHeader &h) {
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
  h.teams = in[56];
  h.ready = in[57];
  // Goes by the stored size, not the kind, and the buffer must be that long. For a short header
  // the notice fields keep the zeros set above.
  if (get16(in + 10) == REPLAY_LAN_HEADER_SIZE) {
    h.notice_count = in[64];
    h.notice_alone_only = in[65];
    h.notice_until = replay_get32(in + 68);
    for (int i = 0; i < REPLAY_NOTICE_LINES; ++i) {
      std::memcpy(h.notice[i], in + 72 + i * REPLAY_NOTICE_WIDTH, REPLAY_NOTICE_WIDTH - 1);
      h.notice[i][REPLAY_NOTICE_WIDTH - 1] = '\0';
    }
  }
}

// Seven bits a byte, lowest first, the top bit set while more follow: 300 becomes 0xAC 0x02.
// Returns the place after the last byte, at most five on.
uint8_t *replay_put_varint(uint8_t *p, uint32_t v) {
  while (v >= 0x80) {
    *p++ = uint8_t(v | 0x80);
    v >>= 7;
  }
  *p++ = uint8_t(v);
  return p;
}

bool replay_get_varint(const uint8_t *&p, const uint8_t *end, uint32_t &v) {
  v = 0;
  for (int shift = 0; shift <= 28; shift += 7) {
    if (p >= end) return false;
    const uint8_t b = *p++;
    v |= uint32_t(b & 0x7F) << shift;
    // The fifth byte has room for bits 28 to 31 only, so 0x10 or more there would overflow.
    if (!(b & 0x80)) return shift < 28 || b < 0x10;
  }
  return false;
}

uint32_t replay_diff_views(const uint8_t *before, const uint8_t *after, uint8_t *out) {
  uint8_t *p = out;
  uint32_t at = 0, done = 0;
  while (at < REPLAY_NET_VIEW_SIZE) {
    if (before[at] == after[at]) {
      ++at;
      continue;
    }
    // A run goes on over gaps of up to two unchanged bytes, which cost
    // less inside it than a new run would.
    uint32_t end = at + 1;
    // With bytes 10 and 13 changed and 11 and 12 not, end moves from 11 to 14 and one run of four
    // covers them, the two in between as zero differences. A third unchanged byte would end the
    // run.
    for (uint32_t gap = 0; end + gap < REPLAY_NET_VIEW_SIZE && gap < 3;) {
      if (before[end + gap] != after[end + gap]) {
        end += gap + 1;
        gap = 0;
      } else {
        ++gap;
      }
    }
    p = replay_put_varint(p, at - done);
    p = replay_put_varint(p, end - at);
    // Differences rather than values: a tank that keeps moving changes its
    // position by the same small steps, which the packer finds again.
    for (uint32_t i = at; i < end; ++i) *p++ = uint8_t(after[i] - before[i]);
    done = end;
    at = end;
  }
  return uint32_t(p - out);
}

bool replay_apply_diff(uint8_t *view, const uint8_t *diff, uint32_t length) {
  const uint8_t *p = diff;
  const uint8_t *end = diff + length;
  uint32_t at = 0;
  while (p < end) {
    uint32_t skip = 0, count = 0;
    if (!replay_get_varint(p, end, skip) || !replay_get_varint(p, end, count)) return false;
    // Each subtraction relies on the test before it, so none wraps: with at 2220 and skip 3 of
    // 2224, a count of 2 is refused because one byte is left.
    if (count == 0 || skip > REPLAY_NET_VIEW_SIZE - at || count > REPLAY_NET_VIEW_SIZE - at - skip) return false;
    if (uint32_t(end - p) < count) return false;
    at += skip;
    for (uint32_t i = 0; i < count; ++i) view[at + i] = uint8_t(view[at + i] + p[i]);
    p += count;
    at += count;
  }
  return true;
}

uint32_t replay_frame_seed(uint32_t seed, uint32_t frame) {
  // splitmix64's finaliser: neighbouring frames get unrelated seeds.
  uint64_t z = (uint64_t(seed) << 32 | frame) + 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return uint32_t(z ^ (z >> 31));
}
