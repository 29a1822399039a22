// Listening, admitting newcomers and dropping players who left.
#include <cstdio>
#include <cstring>

#include "net/net_state.h"
#include "platform/timer.h"

namespace {

// A member waits this long for a newcomer's first message; the wait stalls
// the whole frame.
constexpr int NEWCOMER_WAIT_MS = 1000;

}  // namespace

void NetState::start_listening(uint16_t port) {
  if (game_port == 0) game_port = port;
  discovery_receiver()->bind_to(broadcast_port);
  game_server()->listen(game_port);
}

void NetState::admit_connection(int c) {
  NetEndpoint *e = game_server()->connection(c);
  if (!e) return;
  e->mark_connected();
  e->handle.set_no_delay();
  clear_pending(c);
  const char *local_name = local_slot_valid() ? slots[local_slot].name : "";

  if (local_slot == host_slot) {
    int s = first_free_slot();
    if (s < 0) {
      e->close();
      return;
    }
    reset_slot(s);
    uint32_t addresses[WIRE_SLOTS];
    for (int k = 0; k < WIRE_SLOTS; ++k) {
      NetEndpoint *peer = is_remote_slot(k) ? game_server()->connection(slots[k].connection) : nullptr;
      addresses[k] = peer ? peer->peer_address() : 0;
    }
    e->queue_send(scratch, wire_build_can(scratch, static_cast<uint16_t>(s), addresses));
    e->flush();
    e->queue_send(scratch, wire_build_op(scratch, obstacles));
    e->flush();
    int ncn = wire_build_ncn(scratch, static_cast<uint16_t>(s), e->peer_address());
    for (int k = 0; k < max_players; ++k) {
      NetEndpoint *other = is_remote_slot(k) ? game_server()->connection(slots[k].connection) : nullptr;
      if (!other || other == e) continue;
      other->queue_send(scratch, ncn);
      other->flush();
    }
    slots[s].state = SlotState::Remote;
    slots[s].connection = c;
    e->queue_send(scratch, wire_build_pn(scratch, local_name));
    e->flush();
    return;
  }

  // A member learns the newcomer's slot from its "ZRMN", which may come in
  // pieces; what follows it is read by the parser like any later chunk.
  uint8_t first[NET_CHUNK + WIRE_MN.length];
  int have = 0;
  uint32_t start = timeGetTime();
  while (have < WIRE_MN.length && e->state == EndpointState::Connected) {
    uint32_t waited = timeGetTime() - start;
    if (waited >= static_cast<uint32_t>(NEWCOMER_WAIT_MS)) break;
    if (!e->wait_readable(NEWCOMER_WAIT_MS - static_cast<int>(waited))) break;
    if (e->receive() <= 0) break;
    have += e->pop_received(first + have, NET_CHUNK);
  }
  if (have < WIRE_MN.length || !wire_begins(first, have, WIRE_MN)) return;
  int s = wire_get_u16(first + WIRE_MN_SLOT);
  // Never let a newcomer take this copy's own slot or one outside the table.
  if (s >= max_players || s == local_slot) return;
  reset_slot(s);
  wire_address_to_text(wire_get_address(first + WIRE_MN_ADDRESS), own_address);
  slots[s].state = SlotState::Remote;
  slots[s].connection = c;
  e->queue_send(scratch, wire_build_pn(scratch, local_name));
  e->flush();
  if (have > WIRE_MN.length) parse_chunk(c, first + WIRE_MN.length, have - WIRE_MN.length);
}

void NetState::drop_connection(int c) {
  NetEndpoint *e = game_server()->connection(c);
  if (!e) return;
  e->close();
  clear_pending(c);
  int s = slot_of_connection(c);
  if (s < 0) return;
  slots[s].state = SlotState::Free;
  slots[s].connection = -1;
  if (s != host_slot) return;
  // Every member holds the same table, so all of them pick the same host.
  int next = first_used_slot();
  if (next < 0) return;
  host_slot = static_cast<uint16_t>(next);
  if (next == local_slot) {
    std::snprintf(server_address, sizeof server_address, "%.49s", own_address);
  } else {
    NetEndpoint *h = game_server()->connection(slots[next].connection);
    if (h) wire_address_to_text(h->peer_address(), server_address);
  }
}
