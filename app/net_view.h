// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What a LAN game's frame reads from the network state, as bytes at fixed
// places (the layout in docs/replay-format.md): taken after the frame has
// received, and put back into a network state without connections when
// the game is played again, so that the link reads the same.
#include <cstdint>

#include "replay/replay_format.h"

class NetState;

void capture_net_view(const NetState &net, uint8_t view[REPLAY_NET_VIEW_SIZE]);
void apply_net_view(const uint8_t view[REPLAY_NET_VIEW_SIZE], NetState &net);
