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
  REPLAY_NOTICE_LINES = 8,
  REPLAY_NOTICE_WIDTH = 32,
};
// What a LAN game's frame read from the network, as bytes at fixed places
// (docs/replay-format.md); each frame records how it differs from the
// frame before.
enum : uint32_t {
  // Version 1's view was the first 1516 bytes; version 2 adds the teams,
  // version 3 the keeper's hold of a match for its players, version 4 the
  // kick extension's removals, bans and votes.
  REPLAY_NET_VIEW_SIZE = 2224,
  // Changed bytes one apart cost three each (skip, count, byte).
  REPLAY_NET_DIFF_MAX = 3 * REPLAY_NET_VIEW_SIZE + 8,
};
enum : uint32_t {
  REPLAY_VERSION = 4,
  // Version 1, from before teams, plays as a free-for-all: what version 2
  // added reads as zero there.
  REPLAY_VERSION_OLDEST = 1,
  REPLAY_HEADER_SIZE = 64,
  // A LAN game's header goes on with the panel's notice and a checksum.
  REPLAY_LAN_HEADER_SIZE = 64 + 8 + REPLAY_NOTICE_LINES * REPLAY_NOTICE_WIDTH + 4,
  REPLAY_CHUNK_HEAD = 16,
  REPLAY_CHUNK_RAW_MAX = 65536,
  // The largest frame record: flags, a five-byte dt, the slot mask and
  // eight inputs, the wall clock, the key count and its keys.
  REPLAY_FRAME_MAX = 1 + 5 + 1 + REPLAY_SLOTS + 4 + 1 + 2 * REPLAY_KEYS_MAX + 5 + REPLAY_NET_DIFF_MAX + 5,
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
  REPLAY_FRAME_NET = 0x10,         // what the network view changed follows
  REPLAY_FRAME_SAVED = 0x20,       // the number of the screenshot saved after the frame before follows
  REPLAY_FRAME_KNOWN = 0x3F,
};

// What kind of game was recorded.
enum : uint8_t { REPLAY_KIND_PRACTICE = 1, REPLAY_KIND_LAN = 2 };

// The header's fields: everything that set the game up before its first
// frame, so that the same set-up gives the same game.
struct ReplayHeader {
  uint16_t version;
  uint8_t kind;
  uint8_t computers;     // computer tanks, 1..7 (practice; 0 on the LAN)
  uint8_t level;         // their level, 0..2
  uint8_t slot_marks;    // 0 or 1
  uint16_t score_limit;  // the match's limits
  uint16_t time_limit;
  uint8_t teams;         // version 2: the keeper's "teams=2" (practice: --teams) when set up
  uint8_t ready;         // version 3: the keeper's "ready=1" when set up
  uint32_t seed;         // the arena, the rules' dice, the computer's
  uint32_t setup_ms;     // game time when the game was set up
  uint32_t start_ms;     // game time just before its first frame
  int64_t wall_start;    // seconds since 1970 at the start
  char name[16];         // the player's, NUL-terminated
  // A LAN game: the lines the panel showed at the start, until notice_until.
  uint8_t notice_count;
  uint8_t notice_alone_only;
  uint32_t notice_until;
  char notice[REPLAY_NOTICE_LINES][REPLAY_NOTICE_WIDTH];
};

// One frame as read back.
struct ReplayFrame {
  uint32_t now;       // game time of the frame
  uint32_t wall;      // seconds since 1970 (low 32 bits)
  uint32_t key_first; // into the reader's key table
  uint8_t input[REPLAY_SLOTS];  // per slot: stop, up, right, down, left, fire in bits 0..5
  uint8_t key_count;
  uint8_t screenshot;
  int32_t saved;  // the screenshot number the frame tells of, or -1
  uint32_t net_first;  // into the reader's table of view changes
  uint32_t net_length; // 0: the network view stayed as it was
};

// The header as bytes, with its checksums; and back. The size is
// REPLAY_HEADER_SIZE, or REPLAY_LAN_HEADER_SIZE for a LAN game; write
// returns it. read refuses nothing by itself: the reader checks magic,
// version, size and checksums first.
uint32_t replay_header_size(uint8_t kind);
uint32_t replay_write_header(const ReplayHeader &h, uint8_t *out);
void replay_read_header(const uint8_t *in, ReplayHeader &h);

// The changes from one network view to the next: runs of (bytes skipped,
// bytes changed, each changed byte's difference, new minus old modulo
// 256), each count an unsigned LEB128. Returns
// the length written to out (REPLAY_NET_DIFF_MAX bytes at most).
uint32_t replay_diff_views(const uint8_t *before, const uint8_t *after, uint8_t *out);
// Applies changes to a view; false (the view partly changed) when they do
// not fit it.
bool replay_apply_diff(uint8_t *view, const uint8_t *diff, uint32_t length);

// Unsigned LEB128, the records' counts and times.
uint8_t *replay_put_varint(uint8_t *p, uint32_t v);
// False when the number runs past end or over 32 bits.
bool replay_get_varint(const uint8_t *&p, const uint8_t *end, uint32_t &v);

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
