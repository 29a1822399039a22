// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A recording's frames, one after another, as the frame code asks for
// them: the frame loop's feed when a game is played again.
#include <cstdint>

#include "app/frame_loop.h"
#include "replay/replay_reader.h"

class RecordedFeed : public FrameFeed {
 public:
  explicit RecordedFeed(const ReplayReader &r) : rec(r) {}
  uint32_t now(const Game &) override {
    frame = &rec.frames[index];
    key = 0;
    return frame->now;
  }
  void inputs(const Game &, uint32_t, TankInput *inputs) override {
    for (int s = 0; s < GAME_PLAYERS; ++s) inputs[s] = unpack_tank_input(frame->input[s]);
  }
  uint32_t wall() override { return frame->wall; }
  int chat_key() override { return key < frame->key_count ? rec.keys[frame->key_first + key++] : -1; }
  void frame_done() override { ++index; }

  const ReplayReader &rec;
  const ReplayFrame *frame = nullptr;
  uint32_t index = 0;  // the next frame to run
  uint32_t key = 0;
};
