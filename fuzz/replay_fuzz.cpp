// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary bytes as a recording: the reader either refuses them with a
// reason or hands out frames whose keys all lie inside its key table.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "replay/replay_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ReplayReader reader;
  if (!reader.load_bytes(data, size, "input")) {
    if (reader.refusal == ReplayRefusal::None || reader.message[0] == '\0' || reader.frame_count != 0)
      __builtin_trap();
    if (std::memchr(reader.message, '\0', sizeof reader.message) == nullptr) __builtin_trap();
    return 0;
  }
  if (reader.frame_count == 0 || reader.frames == nullptr) __builtin_trap();
  for (uint32_t i = 0; i < reader.frame_count; ++i) {
    const ReplayFrame &f = reader.frames[i];
    if (f.key_count > REPLAY_KEYS_MAX || f.key_first + f.key_count > reader.key_count) __builtin_trap();
    for (uint8_t bits : f.input)
      if (bits & 0xC0) __builtin_trap();
  }
  return 0;
}
