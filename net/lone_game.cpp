// SPDX-License-Identifier: GPL-2.0-or-later
// A copy that hosts alone keeps looking for company: it asks the LAN every
// few seconds and moves to a game it hears that has room.
#include <cstdio>

#include "net/net_state.h"

namespace {

// Whether time a has come, on a clock that wraps.
bool reached(uint32_t now, uint32_t a) { return static_cast<int32_t>(now - a) >= 0; }

}  // namespace

bool NetState::lone_host() const {
  if (!local_slot_valid() || local_slot != host_slot || used_slot_count() != 1) return false;
  // A newcomer on its way in counts as company already.
  NetServer *server = net->server(game_server_index);
  for (int c = 0; c < max_players; ++c) {
    const NetEndpoint *e = server ? server->connection(c) : nullptr;
    if (e && e->state != EndpointState::Closed) return false;
  }
  return true;
}

void NetState::tend_lone_game(uint32_t now) {
  if (!asks_when_alone || !lone_host() || discovery_receiver()->state != EndpointState::Bound) {
    // Company came (or no way to hear the LAN): the next time this copy is
    // alone it starts over with a full wait.
    lone_query_at = 0;
    lone_replies_until = 0;
    move_choice = -1;
    return;
  }
  // A dropped copy wants back in within moments of the network.
  const uint32_t every = rejoining ? ROOM_REJOIN_QUERY_MS : ROOM_LONE_QUERY_MS;
  const uint32_t spread = rejoining ? ROOM_REJOIN_QUERY_RANDOM_MS : ROOM_LONE_QUERY_RANDOM_MS;
  if (lone_query_at == 0) {
    lone_query_at = now + every + random_below(spread);
    if (lone_query_at == 0) lone_query_at = 1;
    return;
  }
  if (lone_replies_until != 0) {
    if (!reached(now, lone_replies_until)) return;
    lone_replies_until = 0;
    uint32_t own_for[ROOM_GAMES];
    for (int i = 0; i < heard_game_count; ++i) {
      own_for[i] = NetEndpoint::route_address_toward(heard_games[i].host);
      if (own_for[i] == 0) own_for[i] = wire_address_from_text(own_address);
    }
    move_choice = game_to_move_to(own_for, used_slot_count(), heard_games, heard_game_count);
    lone_query_at = now + every + random_below(spread);
    if (lone_query_at == 0) lone_query_at = 1;
    return;
  }
  if (!reached(now, lone_query_at)) return;
  own_address_count = interface_addresses(own_addresses, ROOM_PEERS);
  heard_game_count = 0;
  move_choice = -1;
  send_query(false);
  lone_replies_until = now + ROOM_REPLY_WINDOW_MS;
  if (lone_replies_until == 0) lone_replies_until = 1;
}

void NetState::note_lone_reply(const uint8_t *data, int n, uint32_t replier) {
  if (lone_replies_until == 0 || n < WIRE_MSI.length || !wire_begins(data, n, WIRE_MSI)) return;
  uint16_t port = wire_get_u16(data + WIRE_MSI_PORT);
  // Every member of a game listens on its port; this copy's listener is on
  // its own, so only a game on the same port can take it in.
  if (port != game_port) return;
  const uint32_t host = wire_get_address(data + WIRE_MSI_ADDRESS);
  if (refused_until != 0 && host == refused_host && !reached(watch_clock(), refused_until)) return;
  // The game that removed this copy, while it keeps it out.
  if (removed_until != 0 && host == removed_host && !reached(watch_clock(), removed_until)) return;
  note_reply(heard_games, heard_game_count, host, port, wire_get_u16(data + WIRE_MSI_SLOT), replier);
}

void NetState::leave_game() {
  NetServer *server = game_server();
  for (int c = 0; c < max_players; ++c) {
    NetEndpoint *e = server->connection(c);
    if (e && e->state != EndpointState::Closed) e->close();
    clear_pending(c);
  }
  for (int s = 0; s < max_players; ++s) {
    slots[s].state = SlotState::Free;
    slots[s].connection = -1;
    reset_slot(s);
  }
  local_slot = static_cast<uint16_t>(max_players + 1);
  host_slot = static_cast<uint16_t>(max_players + 1);
  hit_received = 0;
  hit_from = 0;
  powerup_taken = 0;
  powerup_from = 0;
  powerup_changed = 0;
  powerup_kind = NET_POWERUP_NONE;
}

void NetState::host_if_unplaced(uint16_t port) {
  if (local_slot_valid()) return;
  leave_game();
  host_new_game(port);
}

bool NetState::move_to_heard_game(const char *name) {
  if (removal_due) {
    leave_after_removal();
    return false;
  }
  if (merge_due) return move_with_game(name);
  const int choice = move_choice;
  move_choice = -1;
  if (choice < 0 || choice >= heard_game_count || !lone_host()) return false;
  const HeardGame target = heard_games[choice];
  const uint16_t own_port = game_port;
  leave_game();
  char address[16];
  wire_address_to_text(target.host, address);
  std::snprintf(server_address, sizeof server_address, "%s", address);
  host_slot = target.host_slot;
  game_port = target.port;
  join(address, target.port, name);
  if (!local_slot_valid()) {
    // Full by now, or its host moved on: this copy hosts again and keeps
    // listening.
    leave_game();
    host_new_game(own_port);
    refused_host = target.host;
    refused_until = watch_clock() + (rejoining ? ROOM_REJOIN_REFUSED_MS : ROOM_REFUSED_MS);
    if (refused_until == 0) refused_until = 1;
    return false;
  }
  ++moves;
  std::snprintf(moved_to, sizeof moved_to, "%s", address);
  move_kind = rejoining ? MoveKind::Rejoin : MoveKind::Lone;
  rejoining = false;
  drop_watch = DropWatch{0, 0, 0};
  return true;
}
