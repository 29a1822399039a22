// SPDX-License-Identifier: GPL-2.0-or-later
// The ready extension's two messages, only to the copies that said they
// speak it.
#include "net/net_state.h"

void NetState::send_to_ready_talkers(const uint8_t *out, int n) {
  for (int k = 0; k < max_players; ++k) {
    if (!slot_talks(k, TALK_READY) || !can_send_to(slots[k].connection)) continue;
    NetEndpoint *e = game_server()->connection(slots[k].connection);
    if (!e) continue;
    e->queue_send(out, n);
    e->flush();
  }
}

void NetState::send_ready(const WireReady &ready) {
  uint8_t out[WIRE_XREADY.length];
  send_to_ready_talkers(out, wire_build_xready(out, ready));
}

void NetState::send_hold(const WireHold &h) {
  uint8_t out[WIRE_XHOLD.length];
  send_to_ready_talkers(out, wire_build_xhold(out, h));
  // Kept as if heard, so that the keeper's own network view (what its
  // watchers are fed) holds it too; the keeper itself reads none.
  hold = h;
  hold_heard = 1;
}
