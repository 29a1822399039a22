// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Reads a whole recording, checks every byte of it, and keeps its frames
// for the viewer. A recording that cannot be played is refused with one
// line saying why: not a recording, another version of the format (both
// versions named), damaged, or cut short. A file that simply stops after a
// whole chunk (the game was killed) plays to its end.
#include <cstddef>
#include <cstdint>

#include "replay/replay_format.h"

enum class ReplayRefusal : uint8_t { None, CannotRead, NotRecording, OtherVersion, Damaged, Cut };

class ReplayReader {
 public:
  ReplayReader() = default;
  ~ReplayReader();
  ReplayReader(const ReplayReader &) = delete;
  ReplayReader &operator=(const ReplayReader &) = delete;

  // False when refused; refusal and message say why (the message names the
  // file as given).
  bool load_file(const char *path);
  bool load_bytes(const uint8_t *data, size_t size, const char *name = "the recording");

  ReplayHeader header{};
  ReplayFrame *frames = nullptr;  // owned
  uint32_t frame_count = 0;
  uint16_t *keys = nullptr;       // owned; the frames' chat keys, in order
  uint32_t key_count = 0;
  uint8_t *net = nullptr;  // owned; the frames' network view changes, in order
  uint32_t net_size = 0;
  bool ended = false;  // the end chunk is there: the game ended in order
  ReplayRefusal refusal = ReplayRefusal::None;
  char message[320] = "";

 private:
  bool refuse(ReplayRefusal why, const char *name, const char *format, ...);
  // Walks the chunks; with store false only counts and checks.
  bool walk(const uint8_t *data, size_t size, const char *name, bool store);
  void clear();
};
