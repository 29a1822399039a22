// SPDX-License-Identifier: GPL-2.0-or-later
#include "replay/replay_reader.h"

#include <lzo/lzo1x.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

// Takes a recording from disk or memory and leaves it as three flat tables: frames, chat keys and
// network view changes, the frames pointing into the other two by index. load_file reads the bytes
// and hands them to load_bytes, which checks the header and runs walk over the chunks twice: first
// to check and count, then, with tables allocated to those counts, to fill them. Every refusal
// goes through refuse, which frees the tables and leaves the reason. The tables are copies, so the
// caller's bytes may go once loading returns.
ReplayReader::~ReplayReader() { clear(); }

// Pointers go back to null so that a second call, or the destructor after a refusal, frees nothing
// twice. The header, refusal and message stay as they are.
void ReplayReader::clear() {
  delete[] frames;
  frames = nullptr;
  frame_count = 0;
  delete[] keys;
  keys = nullptr;
  key_count = 0;
  delete[] net;
  net = nullptr;
  net_size = 0;
  ended = false;
}

// Returns false every time, so a caller can return its result directly. The name is held to 200
// characters; with the space that uses at most 201 of the message's 320 bytes and leaves room for
// the reason.
bool ReplayReader::refuse(ReplayRefusal why, const char *name, const char *format, ...) {
  clear();
  refusal = why;
  int used = std::snprintf(message, sizeof message, "%.200s ", name);
  if (used < 0) used = 0;
  va_list args;
  va_start(args, format);
  std::vsnprintf(message + used, sizeof message - size_t(used), format, args);
  va_end(args);
  return false;
}

bool ReplayReader::load_file(const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return refuse(ReplayRefusal::CannotRead, path, "cannot be read: %s", std::strerror(errno));
  long length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  std::rewind(f);
  if (length > long(REPLAY_FILE_MAX)) {
    std::fclose(f);
    return refuse(ReplayRefusal::NotRecording, path, "is not an Armorlink recording (far too large)");
  }
  // A file that cannot be measured (a pipe) is read up to the limit.
  const size_t room = length >= 0 ? size_t(length) + 1 : size_t(REPLAY_FILE_MAX) + 1;
  // The extra byte in room gives an empty file a buffer, and lets a file of unknown length show
  // that it passes the limit: fread then returns REPLAY_FILE_MAX + 1.
  uint8_t *data = new (std::nothrow) uint8_t[room];
  if (data == nullptr) {
    std::fclose(f);
    return refuse(ReplayRefusal::CannotRead, path, "cannot be read: out of memory");
  }
  const size_t size = std::fread(data, 1, room, f);
  const bool error = std::ferror(f) != 0;
  std::fclose(f);
  bool ok;
  if (error)
    ok = refuse(ReplayRefusal::CannotRead, path, "cannot be read");
  else if (size > REPLAY_FILE_MAX)
    ok = refuse(ReplayRefusal::NotRecording, path, "is not an Armorlink recording (far too large)");
  else
    ok = load_bytes(data, size, path);
  delete[] data;
  return ok;
}

// The order of the checks decides what the user is told: the version comes before the sizes and
// checksums, so a recording of another version is named as that and not as damaged.
bool ReplayReader::load_bytes(const uint8_t *data, size_t size, const char *name) {
  clear();
  refusal = ReplayRefusal::None;
  message[0] = '\0';
  if (size < sizeof REPLAY_MAGIC || std::memcmp(data, REPLAY_MAGIC, sizeof REPLAY_MAGIC) != 0)
    return refuse(ReplayRefusal::NotRecording, name, "is not an Armorlink recording");
  if (size < 12) return refuse(ReplayRefusal::Cut, name, "is cut short: its header is incomplete");
  const unsigned version = unsigned(data[8] | data[9] << 8);
  if (version < REPLAY_VERSION_OLDEST || version > REPLAY_VERSION)
    return refuse(ReplayRefusal::OtherVersion, name,
                  "is a recording of format version %u; this Armorlink plays versions %u to %u", version,
                  unsigned(REPLAY_VERSION_OLDEST), unsigned(REPLAY_VERSION));
  const unsigned header_size = unsigned(data[10] | data[11] << 8);
  if (header_size != REPLAY_HEADER_SIZE && header_size != REPLAY_LAN_HEADER_SIZE)
    return refuse(ReplayRefusal::Damaged, name, "is damaged: its header does not add up");
  if (size < header_size) return refuse(ReplayRefusal::Cut, name, "is cut short: its header is incomplete");
  if (replay_checksum(data, 60) != replay_get32(data + 60) ||
      (header_size == REPLAY_LAN_HEADER_SIZE &&
       replay_checksum(data + 64, header_size - 68) != replay_get32(data + header_size - 4)))
    return refuse(ReplayRefusal::Damaged, name, "is damaged: its header does not add up");
  replay_read_header(data, header);
  const bool lan = header.kind == REPLAY_KIND_LAN;
  const bool practice = header.kind == REPLAY_KIND_PRACTICE && header.computers >= 1 && header.computers <= 7;
  // The size must match the kind because walk starts at the size the kind gives; otherwise it
  // would take header bytes for a chunk or skip part of one.
  if (!(practice || (lan && header.computers == 0)) || header_size != replay_header_size(header.kind) ||
      header.level > 2 || header.slot_marks > 1 || header.notice_count > REPLAY_NOTICE_LINES ||
      header.notice_alone_only > 1 || header.teams > 1 || header.ready > 1)
    return refuse(ReplayRefusal::Damaged, name, "is damaged: its header holds impossible values");
  // Runs once, at the first recording that gets this far; the outcome is kept for later loads.
  static const bool ready = lzo_init() == LZO_E_OK;
  if (!ready) return refuse(ReplayRefusal::CannotRead, name, "cannot be unpacked here");
  if (!walk(data, size, name, false)) return false;
  // A count of zero still allocates one element, so null can only mean that memory ran out.
  frames = new (std::nothrow) ReplayFrame[frame_count > 0 ? frame_count : 1];
  keys = new (std::nothrow) uint16_t[key_count > 0 ? key_count : 1];
  net = new (std::nothrow) uint8_t[net_size > 0 ? net_size : 1];
  if (frames == nullptr || keys == nullptr || net == nullptr) return refuse(ReplayRefusal::CannotRead, name, "is too large to play here");
  if (!walk(data, size, name, true)) return false;
  if (frame_count == 0) return refuse(ReplayRefusal::Cut, name, "is cut short: it holds no frame");
  return true;
}

// One routine serves both passes, so the filling pass takes the same path as the counting one.
// Time, wall clock, inputs and view run on from frame to frame and across chunks, because a record
// holds just what changed; the chunks therefore have to be read in order from the first.
bool ReplayReader::walk(const uint8_t *data, size_t size, const char *name, bool store) {
  uint8_t *raw = new (std::nothrow) uint8_t[REPLAY_CHUNK_RAW_MAX];
  uint8_t *view = new (std::nothrow) uint8_t[REPLAY_NET_VIEW_SIZE]();
  if (raw == nullptr || view == nullptr) {
    delete[] raw;
    delete[] view;
    return refuse(ReplayRefusal::CannotRead, name, "cannot be read: out of memory");
  }
  // Zero in the first pass, since load_bytes has cleared them; in the second, the first pass's
  // totals and so the tables' sizes.
  const uint32_t frames_expected = frame_count;
  const uint32_t keys_expected = key_count;
  const uint32_t net_expected = net_size;
  uint32_t frame_at = 0, key_at = 0, net_at = 0;
  uint32_t now = header.start_ms;
  uint32_t wall = uint32_t(header.wall_start);
  uint8_t input[REPLAY_SLOTS] = {};
  bool end_seen = false;
  size_t at = replay_header_size(header.kind);
  const char *damage = nullptr;
  bool cut = false;
  while (at < size && damage == nullptr) {
    if (end_seen) {
      damage = "bytes follow its end";
      break;
    }
    if (size - at < REPLAY_CHUNK_HEAD) {
      cut = true;
      break;
    }
    const uint32_t count = replay_get32(data + at);
    const uint32_t raw_size = replay_get32(data + at + 4);
    const uint32_t packed_size = replay_get32(data + at + 8);
    const uint32_t sum = replay_get32(data + at + 12);
    at += REPLAY_CHUNK_HEAD;
    if (count == 0 && raw_size == 0 && packed_size == 0) {
      // The checksum of no bytes, which ReplayWriter::close stores in the end chunk.
      if (sum != replay_checksum(data, 0)) damage = "its end mark is wrong";
      end_seen = true;
      continue;
    }
    // A record takes at least two bytes, flags and a one-byte time, so 10 raw bytes hold 5 frames
    // at most. The packed limit, 65536 + 4096 + 67, is LZO's worst case for data that does not
    // shrink.
    if (count == 0 || raw_size == 0 || raw_size > REPLAY_CHUNK_RAW_MAX || count > raw_size / 2 ||
        packed_size == 0 || packed_size > REPLAY_CHUNK_RAW_MAX + REPLAY_CHUNK_RAW_MAX / 16 + 67) {
      damage = "a chunk's lengths are impossible";
      break;
    }
    if (size - at < packed_size) {
      cut = true;
      break;
    }
    if (replay_checksum(data + at, packed_size) != sum) {
      damage = "a chunk's checksum is wrong";
      break;
    }
    // Goes in as the room in raw and comes back as the length unpacked, which must match the
    // chunk's head.
    lzo_uint unpacked = REPLAY_CHUNK_RAW_MAX;
    const int status = lzo1x_decompress_safe(data + at, packed_size, raw, &unpacked, nullptr);
    at += packed_size;
    if (status != LZO_E_OK || unpacked != raw_size) {
      damage = "a chunk does not unpack";
      break;
    }
    // The records: exactly count of them fill the chunk.
    uint32_t p = 0;
    for (uint32_t n = 0; n < count && damage == nullptr; ++n) {
      if (p >= raw_size) {
        damage = "a chunk holds fewer frames than it says";
        break;
      }
      const uint8_t flags = raw[p++];
      // An unknown flag may bring bytes of unknown length, so what follows it could not be read.
      if (flags & ~REPLAY_FRAME_KNOWN) {
        damage = "a frame has unknown flags";
        break;
      }
      uint32_t dt = 0;
      const uint8_t *q = raw + p;
      // Bounded by raw_size and not by the buffer's end: beyond it may lie bytes of an earlier,
      // longer chunk.
      if (!replay_get_varint(q, raw + raw_size, dt)) {
        damage = "a frame's time is broken";
        break;
      }
      p = uint32_t(q - raw);
      now += dt;
      if (flags & REPLAY_FRAME_INPUTS) {
        if (p >= raw_size || raw[p] == 0) {
          damage = "a frame's inputs are broken";
          break;
        }
        // A mask of 0x05 means that one byte each follows for slots 0 and 2; the other slots keep
        // their last input.
        const uint8_t mask = raw[p++];
        for (int s = 0; s < REPLAY_SLOTS && damage == nullptr; ++s) {
          if (!(mask & 1 << s)) continue;
          if (p >= raw_size || (raw[p] & 0xC0)) {
            damage = "a frame's inputs are broken";
            break;
          }
          input[s] = raw[p++];
        }
        // The break above leaves just the slot loop; this one leaves the frame loop.
        if (damage != nullptr) break;
      }
      if (flags & REPLAY_FRAME_WALL) {
        if (raw_size - p < 4) {
          damage = "a frame's clock is broken";
          break;
        }
        wall = replay_get32(raw + p);
        p += 4;
      }
      uint32_t frame_keys = 0;
      if (flags & REPLAY_FRAME_KEYS) {
        // Tested in this order so that the count byte is read only if it is there; 3 keys then
        // need 6 more bytes.
        if (p >= raw_size || raw[p] == 0 || raw[p] > REPLAY_KEYS_MAX || raw_size - p - 1 < 2u * raw[p]) {
          damage = "a frame's keys are broken";
          break;
        }
        frame_keys = raw[p++];
        for (uint32_t k = 0; k < frame_keys; ++k) {
          if (store && key_at + k < keys_expected) keys[key_at + k] = uint16_t(raw[p] | raw[p + 1] << 8);
          p += 2;
        }
      }
      int32_t saved = -1;
      if (flags & REPLAY_FRAME_SAVED) {
        uint32_t number = 0;
        const uint8_t *q = raw + p;
        if (!replay_get_varint(q, raw + raw_size, number) || number > 99999) {
          damage = "a frame's screenshot number is broken";
          break;
        }
        p = uint32_t(q - raw);
        saved = int32_t(number);
      }
      uint32_t net_length = 0;
      if (flags & REPLAY_FRAME_NET) {
        const uint8_t *q = raw + p;
        if (!replay_get_varint(q, raw + raw_size, net_length)) {
          damage = "a frame's network view is broken";
          break;
        }
        p = uint32_t(q - raw);
        // The change is applied in both passes, as that is what shows it fits the view; the table
        // keeps the change itself, not the resulting view.
        if (header.kind != REPLAY_KIND_LAN || net_length == 0 || net_length > REPLAY_NET_DIFF_MAX ||
            net_length > raw_size - p || !replay_apply_diff(view, raw + p, net_length)) {
          damage = "a frame's network view is broken";
          break;
        }
        if (store && net_at + net_length <= net_expected) std::memcpy(net + net_at, raw + p, net_length);
        p += net_length;
      }
      if (store && frame_at < frames_expected) {
        ReplayFrame &f = frames[frame_at];
        f.now = now;
        f.wall = wall;
        f.key_first = key_at;
        std::memcpy(f.input, input, sizeof input);
        f.key_count = uint8_t(frame_keys);
        f.screenshot = (flags & REPLAY_FRAME_SCREENSHOT) ? 1 : 0;
        f.saved = saved;
        f.net_first = net_at;
        f.net_length = net_length;
      }
      // Moved on only after the frame is stored, since key_first and net_first need the values
      // from before it.
      net_at += net_length;
      key_at += frame_keys;
      ++frame_at;
    }
    if (damage == nullptr && p != raw_size) damage = "a chunk holds more than its frames";
  }
  delete[] raw;
  delete[] view;
  if (damage == nullptr && net_at > REPLAY_FILE_MAX * 4u) damage = "its network views are impossibly long";
  if (damage != nullptr) return refuse(ReplayRefusal::Damaged, name, "is damaged: %s", damage);
  if (cut) return refuse(ReplayRefusal::Cut, name, "is cut short in the middle of a chunk");
  // The second pass stores no more than the first one counted, so the tables are complete just
  // when all three totals agree.
  if (store && (frame_at != frames_expected || key_at != keys_expected || net_at != net_expected))
    return refuse(ReplayRefusal::Damaged, name, "is damaged: it reads differently twice");
  frame_count = frame_at;
  key_count = key_at;
  net_size = net_at;
  ended = end_seen;
  return true;
}
