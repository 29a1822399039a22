// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What a watcher's network state takes from the member's feed (net/watch.h):
// the member's view, with the member itself made one more remote player
// and this copy in no slot at all. The feed comes every 50 ms, the member's
// frames far more often, so a word that its view marks as heard for one
// frame only (the keeper's hold, its teams) may fall between two feed
// frames: the watcher takes the member's last word at every frame of the
// feed, and the hold each time it differs from the last it took.
#include <cstdint>

#include "net/wire.h"
#include "replay/replay_format.h"

class NetState;

class WatchView {
 public:
  // From the next frame on, the hold is news again: a new
  // feed (another member's), or the frames begin that the link reads.
  void reset();
  // A frame of the feed, with the watchers of the whole game it counts.
  void take(const uint8_t view[REPLAY_NET_VIEW_SIZE], uint8_t watching, NetState &net);
  // A frame of this copy's without one: nothing was heard.
  void quiet(NetState &net) const;

 private:
  bool fed_ = false;
  // The arena's number as last fed: a new one is a new arena, whichever
  // member fed it.
  uint16_t arena_ = 0xFFFF;
  WireHold hold_{};
};
