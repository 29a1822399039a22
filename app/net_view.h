// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What a LAN game's frame reads from the network state, as bytes at fixed
// places (the layout in docs/replay-format.md): taken after the frame has
// received, and put back into a network state without connections when
// the game is played again, so that the link reads the same.
#include <cstdint>

#include "replay/replay_format.h"

class NetState;

// now: the frame's game time. view holds the view captured before (or
// zeros): the bans' ends it gave stand.
void capture_net_view(const NetState &net, uint8_t view[REPLAY_NET_VIEW_SIZE], uint32_t now);
// Everything but the kick extension's part: what every version of the
// recordings holds, and all a watcher takes from its feed.
void apply_net_view(const uint8_t view[REPLAY_NET_VIEW_SIZE], NetState &net);
// The kick extension's part (recordings of version 4 on): the removals,
// bans and votes heard, how far the feed has told them, and whether this
// copy may remove players itself, so that the commands typed in the
// recording answer as they did.
void apply_kick_view(const uint8_t view[REPLAY_NET_VIEW_SIZE], NetState &net, uint32_t now);
// The kick extension's part zeroed, for a watcher's feed: a watcher has no
// slot to be removed from, and one of an earlier build, whose view is
// shorter, would take changes past its end for no feed at all.
void strip_kick_view(uint8_t view[REPLAY_NET_VIEW_SIZE]);
