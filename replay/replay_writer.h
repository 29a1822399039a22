// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Writes a recording as the game goes: each frame is appended to a buffer
// made at the start, and whatever a second of frames filled is packed and
// written in one piece, so that a game cut off by a crash or a kill leaves
// a file that plays to its last whole second. Nothing is allocated after
// open().
#include <cstdint>
#include <cstdio>

#include "replay/replay_format.h"

// One frame as the game hands it over.
struct ReplayFrameIn {
  uint32_t now;
  uint32_t wall;
  uint8_t input[REPLAY_SLOTS];
  uint16_t keys[REPLAY_KEYS_MAX];
  int key_count;
  bool screenshot;
  // The number of the screenshot the frame before was saved as, which
  // this frame's news tells of; -1 for none.
  int32_t saved = -1;
  // A LAN game: what this frame read from the network, REPLAY_NET_VIEW_SIZE
  // bytes (the writer keeps the changes); null in practice.
  const uint8_t *net_view;
};

class ReplayWriter {
 public:
  ReplayWriter() = default;
  ~ReplayWriter();
  ReplayWriter(const ReplayWriter &) = delete;
  ReplayWriter &operator=(const ReplayWriter &) = delete;

  // Creates the file and writes the header; false (and nothing open, no
  // file left) when the file, its header or the buffers cannot be had.
  bool open(const char *path, const ReplayHeader &header);
  bool is_open() const { return file != nullptr; }
  // Keys beyond REPLAY_KEYS_MAX in one frame are dropped: the game takes
  // no more in a frame (take_chat_key in app/frame_loop.h).
  void add_frame(const ReplayFrameIn &frame);
  // Writes what is buffered and the end chunk, and closes.
  void close();
  // Packs and writes the frames buffered so far.
  void flush();

  FILE *file = nullptr;
  uint8_t *raw = nullptr;     // this chunk's frame records
  uint32_t raw_used = 0;
  uint32_t chunk_frames = 0;
  uint32_t chunk_start = 0;   // game time of the chunk's first frame
  uint8_t *packed = nullptr;  // chunk head and packed records
  void *work = nullptr;       // the packer's dictionary
  uint32_t last_now = 0;
  uint32_t last_wall = 0;
  uint8_t last_input[REPLAY_SLOTS] = {};
  uint8_t *net_before = nullptr;  // the last network view recorded
  uint8_t *net_diff = nullptr;    // this frame's changes to it
  uint64_t bytes_written = 0;
  uint32_t frames_written = 0;
  bool failed = false;  // a write failed: the rest of the game is not recorded
};
