// SPDX-License-Identifier: GPL-2.0-or-later
#include "replay/replay_writer.h"

#include <lzo/lzo1x.h>

#include <cstring>
#include <new>

namespace {
// Writes a recording as the game runs: open puts down the header, add_frame encodes each frame
// into raw as its differences from the one before, flush compresses raw into one chunk and writes
// it, and close adds the last chunk and the end mark. The last_ fields and net_before hold what
// the next frame is compared with, and they run on across chunks. After a failed chunk write,
// failed makes add_frame and flush do nothing until the next successful open.
constexpr uint32_t PACKED_MAX = REPLAY_CHUNK_HEAD + REPLAY_CHUNK_RAW_MAX + REPLAY_CHUNK_RAW_MAX / 16 + 64 + 3;
}  // namespace

ReplayWriter::~ReplayWriter() {
  close();
}

bool ReplayWriter::open(const char *path, const ReplayHeader &header) {
  close();
  static const bool ready = lzo_init() == LZO_E_OK;
  if (!ready) return false;
  raw = new (std::nothrow) uint8_t[REPLAY_CHUNK_RAW_MAX];
  packed = new (std::nothrow) uint8_t[PACKED_MAX];
  work = new (std::nothrow) uint8_t[LZO1X_1_MEM_COMPRESS];
  net_before = new (std::nothrow) uint8_t[REPLAY_NET_VIEW_SIZE]();
  net_diff = new (std::nothrow) uint8_t[REPLAY_NET_DIFF_MAX];
  // The file is opened only once all the buffers exist, so a shortage of memory neither creates
  // nor empties it.
  file = (raw && packed && work && net_before && net_diff) ? std::fopen(path, "wb") : nullptr;
  if (file == nullptr) {
    close();
    return false;
  }
  // Each chunk goes out in one write of its own.
  std::setvbuf(file, nullptr, _IONBF, 0);
  uint8_t head[REPLAY_LAN_HEADER_SIZE];
  const uint32_t head_size = replay_write_header(header, head);
  if (std::fwrite(head, 1, head_size, file) != head_size) {
    std::fclose(file);
    // Set to null before close, which would otherwise flush and write an end chunk.
    file = nullptr;
    close();
    // A file without its header (a full disk) would hide the good
    // recordings beside it from --replay.
    std::remove(path);
    return false;
  }
  bytes_written = head_size;
  raw_used = 0;
  chunk_frames = 0;
  // The same starting point that ReplayReader::walk takes from the header, with inputs and network
  // view at zero; if the two differed, the decoded times would be off.
  last_now = header.start_ms;
  chunk_start = header.start_ms;
  last_wall = uint32_t(header.wall_start);
  std::memset(last_input, 0, sizeof last_input);
  frames_written = 0;
  failed = false;
  return true;
}

// The fields go out in the order walk reads them: time, inputs, wall clock, keys, screenshot
// number, network changes. The flags byte is left free at start and filled in last, when it is
// known what follows.
void ReplayWriter::add_frame(const ReplayFrameIn &f) {
  if (file == nullptr || failed) return;
  // A chunk holds less than a second, and never more than its buffer.
  if (chunk_frames > 0 && (f.now - chunk_start >= 1000 || raw_used + REPLAY_FRAME_MAX > REPLAY_CHUNK_RAW_MAX))
    flush();
  if (chunk_frames == 0) chunk_start = f.now;
  uint8_t *start = raw + raw_used;
  uint8_t *p = start + 1;
  uint8_t flags = 0;
  p = replay_put_varint(p, f.now - last_now);
  uint8_t mask = 0;
  for (int s = 0; s < REPLAY_SLOTS; ++s)
    if (f.input[s] != last_input[s]) mask = uint8_t(mask | 1 << s);
  if (mask != 0) {
    flags |= REPLAY_FRAME_INPUTS;
    *p++ = mask;
    for (int s = 0; s < REPLAY_SLOTS; ++s) {
      if (!(mask & 1 << s)) continue;
      *p++ = f.input[s];
      last_input[s] = f.input[s];
    }
  }
  if (f.wall != last_wall) {
    flags |= REPLAY_FRAME_WALL;
    replay_put32(p, f.wall);
    p += 4;
    last_wall = f.wall;
  }
  // Keys beyond the first 16 are dropped, as walk refuses a higher count.
  const int keys = f.key_count < REPLAY_KEYS_MAX ? f.key_count : REPLAY_KEYS_MAX;
  if (keys > 0) {
    flags |= REPLAY_FRAME_KEYS;
    *p++ = uint8_t(keys);
    for (int k = 0; k < keys; ++k) {
      *p++ = uint8_t(f.keys[k]);
      *p++ = uint8_t(f.keys[k] >> 8);
    }
  }
  if (f.screenshot) flags |= REPLAY_FRAME_SCREENSHOT;
  if (f.saved >= 0) {
    flags |= REPLAY_FRAME_SAVED;
    p = replay_put_varint(p, static_cast<uint32_t>(f.saved));
  }
  if (f.net_view != nullptr) {
    // Built in a buffer of its own, because its length goes before it in the record and is known
    // only afterwards.
    const uint32_t length = replay_diff_views(net_before, f.net_view, net_diff);
    if (length > 0) {
      flags |= REPLAY_FRAME_NET;
      p = replay_put_varint(p, length);
      std::memcpy(p, net_diff, length);
      p += length;
      std::memcpy(net_before, f.net_view, REPLAY_NET_VIEW_SIZE);
    }
  }
  *start = flags;
  raw_used += uint32_t(p - start);
  ++chunk_frames;
  last_now = f.now;
}

// Packs behind the space for the head, which is filled in afterwards, since the packed size and
// the checksum over the packed bytes are not known before.
void ReplayWriter::flush() {
  if (file == nullptr || failed || chunk_frames == 0) return;
  lzo_uint packed_size = 0;
  lzo1x_1_compress(raw, raw_used, packed + REPLAY_CHUNK_HEAD, &packed_size, work);
  replay_put32(packed, chunk_frames);
  replay_put32(packed + 4, raw_used);
  replay_put32(packed + 8, uint32_t(packed_size));
  replay_put32(packed + 12, replay_checksum(packed + REPLAY_CHUNK_HEAD, packed_size));
  const size_t total = REPLAY_CHUNK_HEAD + packed_size;
  if (std::fwrite(packed, 1, total, file) != total) failed = true;
  bytes_written += total;
  frames_written += chunk_frames;
  raw_used = 0;
  chunk_frames = 0;
}

void ReplayWriter::close() {
  if (file != nullptr) {
    // Comes before the test of failed, which it may set; without an end mark the reader leaves
    // ended false.
    flush();
    if (!failed) {
      // The end chunk: no frames, nothing packed.
      uint8_t end[REPLAY_CHUNK_HEAD] = {};
      replay_put32(end + 12, replay_checksum(end, 0));
      if (std::fwrite(end, 1, sizeof end, file) == sizeof end) bytes_written += sizeof end;
    }
    std::fclose(file);
    file = nullptr;
  }
  delete[] raw;
  raw = nullptr;
  delete[] packed;
  packed = nullptr;
  // Cast back to the type it was allocated as, which delete[] needs.
  delete[] static_cast<uint8_t *>(work);
  work = nullptr;
  delete[] net_before;
  net_before = nullptr;
  delete[] net_diff;
  net_diff = nullptr;
}
