// SPDX-License-Identifier: GPL-2.0-or-later
// The team extension's one message: the keeper's teams, only to the copies
// that said they speak it.
#include "net/net_state.h"

void NetState::send_teams(const WireTeams &t) {
  uint8_t out[WIRE_XTEAM.length];
  const int n = wire_build_xteam(out, t);
  for (int k = 0; k < max_players; ++k) {
    if (!slot_talks(k, TALK_TEAM) || !can_send_to(slots[k].connection)) continue;
    NetEndpoint *e = game_server()->connection(slots[k].connection);
    if (!e) continue;
    e->queue_send(out, n);
    e->flush();
  }
  // Kept, as the match and the hold are, for the keeper's watchers.
  teams = t;
}
