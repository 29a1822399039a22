// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A recording's layout (docs/replay-format.md): a 64-byte header, then
// chunks of at most a second of frames each, packed with LZO1X-1, and an
// end chunk when the game ended in order. All numbers little-endian.
#include <cstddef>
#include <cstdint>

enum : int {
  REPLAY_SLOTS = 8,
  REPLAY_KEYS_MAX = 16,  // chat keys one frame may carry
};
enum : uint32_t {
  REPLAY_VERSION = 1,
  REPLAY_HEADER_SIZE = 64,
  REPLAY_CHUNK_HEAD = 16,
  REPLAY_CHUNK_RAW_MAX = 65536,
  // The largest frame record: flags, a five-byte dt, the slot mask and
  // eight inputs, the wall clock, the key count and its keys.
  REPLAY_FRAME_MAX = 1 + 5 + 1 + REPLAY_SLOTS + 4 + 1 + 2 * REPLAY_KEYS_MAX,
  REPLAY_FILE_MAX = 64u << 20,  // refused beyond: no game of ours writes that much
};

// "ARMRPLY" and 0x1A, so that a recording typed to a terminal stops there.
extern const uint8_t REPLAY_MAGIC[8];

// Frame record flags.
enum : uint8_t {
  REPLAY_FRAME_INPUTS = 0x01,      // a slot mask and the changed slots' inputs follow
  REPLAY_FRAME_WALL = 0x02,        // the wall clock follows
  REPLAY_FRAME_KEYS = 0x04,        // chat keys follow
  REPLAY_FRAME_SCREENSHOT = 0x08,  // the player took a screenshot of this frame
  REPLAY_FRAME_KNOWN = 0x0F,
};

// What kind of game was recorded.
enum : uint8_t { REPLAY_KIND_PRACTICE = 1 };

// The header's fields: everything that set the game up before its first
// frame, so that the same set-up gives the same game.
struct ReplayHeader {
  uint16_t version;
  uint8_t kind;
  uint8_t computers;     // computer tanks, 1..7
  uint8_t level;         // their level, 0..2
  uint8_t slot_marks;    // 0 or 1
  uint16_t score_limit;  // the match's limits
  uint16_t time_limit;
  uint32_t seed;         // the arena, the rules' dice, the computer's
  uint32_t setup_ms;     // game time when the game was set up
  uint32_t start_ms;     // game time just before its first frame
  int64_t wall_start;    // seconds since 1970 at the start
  char name[16];         // the player's, NUL-terminated
};

// One frame as read back.
struct ReplayFrame {
  uint32_t now;       // game time of the frame
  uint32_t wall;      // seconds since 1970 (low 32 bits)
  uint32_t key_first; // into the reader's key table
  uint8_t input[REPLAY_SLOTS];  // per slot: stop, up, right, down, left, fire in bits 0..5
  uint8_t key_count;
  uint8_t screenshot;
};

// The header as bytes, with its checksum; and back. read refuses nothing
// by itself: the reader checks magic, version and checksum first.
void replay_write_header(const ReplayHeader &h, uint8_t out[REPLAY_HEADER_SIZE]);
void replay_read_header(const uint8_t in[REPLAY_HEADER_SIZE], ReplayHeader &h);

uint32_t replay_checksum(const uint8_t *data, size_t size);
inline void replay_put32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline uint32_t replay_get32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// The dice of frame n: every frame starts the rules' random numbers afresh
// from the recording's seed, so that nothing drawn outside the frames
// shifts the sequence.
uint32_t replay_frame_seed(uint32_t seed, uint32_t frame);
