// SPDX-License-Identifier: GPL-2.0-or-later
// The members' side of the watch extension within the network state: the
// game's count of watchers, and the answer to a watcher's question.
#include <cstdio>

#include "net/net_state.h"
#include "net/wire.h"

namespace {
// A count that did not change still goes out this often, for the members
// that came since it last changed.
constexpr uint32_t WATCH_COUNT_EVERY_MS = 1000;
}  // namespace

int NetState::watching_total() const {
  int total = watch_served;
  for (int k = 0; k < max_players && k < WIRE_SLOTS; ++k) {
    if (!slot_talks(k, TALK_WATCH)) continue;
    const int c = slots[k].connection;
    if (c >= 0 && c < WIRE_SLOTS) total += watch_heard[c];
  }
  return total;
}

void NetState::send_watch_count(uint32_t now) {
  if (watch_port == 0) return;
  if (watch_served == watch_told && now - watch_told_at < WATCH_COUNT_EVERY_MS) return;
  uint8_t out[WIRE_XWN.length];
  const int n = wire_build_xwn(out, watch_served);
  for (int k = 0; k < max_players; ++k) {
    if (!slot_talks(k, TALK_WATCH)) continue;
    NetEndpoint *e = game_server()->connection(slots[k].connection);
    if (e == nullptr || e->state != EndpointState::Connected) continue;
    e->queue_send(out, n);
    e->flush();
  }
  watch_told = watch_served;
  watch_told_at = now;
}

void NetState::answer_watch_ask(const uint8_t *data, int n) {
  uint16_t answer_port = 0;
  if (watch_port == 0 || !local_slot_valid() || n < WIRE_XWASK.length || n >= WIRE_XWHO_UNFLAGGED_LENGTH ||
      !wire_begins(data, n, WIRE_XWASK) || !wire_read_xwask(data, answer_port))
    return;
  uint32_t host = wire_address_from_text(server_address);
  if (local_slot == host_slot) {
    host = query_arrived_on != 0 ? query_arrived_on
                                 : NetEndpoint::route_address_toward(wire_address_from_text(query_source));
    if (host == 0) host = wire_address_from_text(own_address);
  }
  // Every member of a private game knows its password (it joined with
  // it), and each challenges its own watchers.
  const uint8_t flags = password.set ? WIRE_XWHO_PRIVATE : 0;
  const WireWatchOffer offer{host, game_port, watch_port, static_cast<uint8_t>(used_slot_count()), watch_served,
                             flags};
  uint8_t reply[WIRE_XWHO.length];
  const int length = wire_build_xwho(reply, offer);
  NetEndpoint *sender = discovery_sender();
  sender->set_destination(query_source, answer_port);
  sender->queue_send_open(reply, length);
  sender->flush_to();
}
