// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A recording's frames, one after another, as the frame code asks for
// them: the frame loop's feed when a game is played again.
#include <cstdint>
#include <cstring>

#include "app/frame_loop.h"
#include "app/net_link.h"
#include "app/net_view.h"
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
  // The network view as the frame read it; nothing is sent.
  bool receive(Game &, NetLink &link, uint32_t) override {
    // The changes build on each other: each frame's go in once.
    if (index >= applied) {
      if (frame->net_length > 0) replay_apply_diff(view, rec.net + frame->net_first, frame->net_length);
      applied = index + 1;
    }
    if (rec.header.kind == REPLAY_KIND_LAN) apply_view(link.net(), frame->now);
    return false;
  }
  // An older recording holds no removals: the replay's own commands tell
  // theirs, as they always did.
  void apply_view(NetState &net, uint32_t now) const {
    apply_net_view(view, net);
    if (rec.header.version >= 4) apply_kick_view(view, net, now);
  }
  void send(Game &, NetLink &) override {}
  // Back to the start: the view the first frame changes.
  void rewind() {
    index = 0;
    applied = 0;
    std::memset(view, 0, sizeof view);
  }
  // The first frame's view, for setting the game up before it.
  void first_view(NetLink &link) {
    rewind();
    if (rec.frame_count > 0 && rec.frames[0].net_length > 0)
      replay_apply_diff(view, rec.net + rec.frames[0].net_first, rec.frames[0].net_length);
    applied = 1;
    apply_view(link.net(), rec.frame_count > 0 ? rec.frames[0].now : rec.header.start_ms);
  }
  uint32_t wall() override { return frame->wall; }
  int32_t saved_screenshot() override { return frame->saved; }
  int chat_key() override { return key < frame->key_count ? rec.keys[frame->key_first + key++] : -1; }
  void frame_done() override { ++index; }

  const ReplayReader &rec;
  const ReplayFrame *frame = nullptr;
  uint32_t index = 0;  // the next frame to run
  uint32_t key = 0;
  uint32_t applied = 0;  // frames whose changes are in view
  uint8_t view[REPLAY_NET_VIEW_SIZE] = {};
};

// Sets a fresh game and link up as the recorded game was before its first
// frame, and the feed back to that frame: a practice game from its seed, a
// LAN game as its join left it (the first frame's network view, the
// player's name, the panel's notice). The caller's FrameRunner then begins
// at the header's start_ms, seeded with its seed.
void set_up_replay(Game &game, NetLink &link, RecordedFeed &feed);
