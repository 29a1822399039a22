// SPDX-License-Identifier: GPL-2.0-or-later
// A copy whose game fell apart around it goes back to the LAN's game, and
// two games on one LAN become one. The decisions are net/room.h's; this
// file feeds them what the pump sees and carries them out.
#include <cstdio>
#include <cstring>

#include "net/net_state.h"

namespace {

// Bits that room_flags_of packs into one byte and that slot_speaks_merge and slot_stays test in
// merge_flags.
constexpr uint8_t MERGE_SPEAKS = 1;
constexpr uint8_t MERGE_STAYS = 2;

// The signed difference keeps this right when the clock wraps: now = 5 and a = 0xFFFFFFFB differ
// by 10, so a is reached. The two times must lie less than half the 32-bit range apart.
bool reached(uint32_t now, uint32_t a) { return static_cast<int32_t>(now - a) >= 0; }

// Zero means "not set" in the stored times, so a time that lands on 0 becomes 1.
uint32_t nonzero(uint32_t t) { return t == 0 ? 1 : t; }

}  // namespace

void NetState::init_room() {
  move_kind = MoveKind::Lone;
  drops = 0;
  lost_from[0] = '\0';
  game_host_text[0] = '\0';
  rejoining = false;
  drop_watch = DropWatch{0, 0, 0};
  results_showing = false;
  // Both at zero mean that no question is planned and no answers are awaited; tend_room then
  // starts with a fresh wait.
  room_query_at = 0;
  room_replies_until = 0;
  std::memset(heard_rooms, 0, sizeof heard_rooms);
  heard_room_count = 0;
  merge_confirm = MergeConfirm{0, 0};
  merging = false;
  merge_due = false;
  merge_host = 0;
  merge_port = 0;
  merge_host_slot = 0;
  merge_at = 0;
  merge_orders = 0;
  room_players = 0;
  grew_at = 0;
  settled_until = 0;
  move_budget = MoveBudget{{}, 0};
  std::memset(slot_address, 0, sizeof slot_address);
  std::memset(merge_flags, 0, sizeof merge_flags);
}

uint8_t NetState::room_flags_of(const uint8_t *xv) {
  return static_cast<uint8_t>((wire_xv_speaks(xv, "merge") ? MERGE_SPEAKS : 0) |
                              (wire_xv_speaks(xv, "stay") ? MERGE_STAYS : 0));
}

bool NetState::slot_speaks_merge(int k) const {
  if (!is_remote_slot(k)) return false;
  const int c = slots[k].connection;
  // merge_flags goes by connection, not by slot, so the connection is held to both limits before
  // it is used as an index.
  return c >= 0 && c < max_players && c < WIRE_SLOTS && (merge_flags[c] & MERGE_SPEAKS) != 0;
}

bool NetState::slot_stays(int k) const {
  if (!is_remote_slot(k)) return false;
  const int c = slots[k].connection;
  return c >= 0 && c < max_players && c < WIRE_SLOTS && (merge_flags[c] & MERGE_STAYS) != 0;
}

// The host if it can handle merges, otherwise the lowest slot that can. With a host in slot 0 that
// does not speak it and slots 2 and 3 that do, the answer is 2. Copies that hold the same flags
// therefore pick the same keeper without asking each other.
int NetState::merge_keeper() const {
  if (host_slot == local_slot || slot_speaks_merge(host_slot)) return host_slot;
  for (int k = 0; k < max_players; ++k)
    if (k == local_slot || slot_speaks_merge(k)) return k;
  return local_slot;
}

// One copy that cannot follow a move order, or that stays, holds the whole game in place, since
// moving the others would split it.
bool NetState::game_anchored() const {
  if (staying()) return true;
  for (int k = 0; k < max_players; ++k)
    if (is_remote_slot(k) && (!slot_speaks_merge(k) || slot_stays(k))) return true;
  return false;
}

// A copy that comes back gets the free slot its address last held, if there is one. Address 0 is
// unknown and skips the search.
int NetState::slot_for_newcomer(uint32_t address) const {
  for (int s = 0; s < max_players && s < WIRE_SLOTS && address != 0; ++s)
    if (slots[s].state == SlotState::Free && slot_address[s] == address) return s;
  return first_free_slot();
}

void NetState::tend_room(uint32_t now) {
  if (!local_slot_valid()) return;
  NetServer *server = game_server();
  for (int k = 0; k < max_players && k < WIRE_SLOTS; ++k) {
    const NetEndpoint *e = is_remote_slot(k) ? server->connection(slots[k].connection) : nullptr;
    const uint32_t address = e ? e->peer_address() : 0;
    // Zero never overwrites, so a slot remembers its last address after the connection is gone,
    // which slot_for_newcomer depends on.
    if (address != 0) slot_address[k] = address;
  }
  const int players = used_slot_count();
  // The first count after a reset rises from 0 and is not growth; going from 1 to 2 is.
  if (players > room_players && room_players > 0) grew_at = nonzero(now);
  room_players = players;
  // Only those who played count as company: a connection dropped before
  // its first update (a join that failed, a silent probe) was never a game.
  int others = 0;
  for (int k = 0; k < max_players; ++k) {
    const int c = is_remote_slot(k) ? slots[k].connection : -1;
    if (c >= 0 && c < max_players && watch[c].updated) ++others;
  }
  if (others > 0) {
    rejoining = false;
    // Refreshed while there is company, so that after a drop it still names the game that was
    // lost.
    std::snprintf(game_host_text, sizeof game_host_text, "%.15s",
                  local_slot == host_slot ? own_address : server_address);
  }
  // A copy on its way out with its game sees the others go by design.
  if (!merging && drop_watch_step(drop_watch, others, now)) {
    ++drops;
    std::snprintf(lost_from, sizeof lost_from, "%s", game_host_text);
    rejoining = true;
    asks_when_alone = true;
    lone_query_at = 0;
  }
  if (merging) {
    // Only marks the move as due; move_with_game carries it out and clears both flags. Until then
    // no new question is asked.
    if (!merge_due && reached(now, merge_at)) merge_due = true;
    return;
  }
  // Only the answering copy of a game that may move asks.
  if (others < 1 || merge_keeper() != local_slot || game_anchored() ||
      discovery_receiver()->state != EndpointState::Bound) {
    // Dropping the plan, the open window and the half-made confirmation means that a game which
    // may move again later starts from the beginning.
    room_query_at = 0;
    room_replies_until = 0;
    merge_confirm = MergeConfirm{0, 0};
    return;
  }
  // The first pass only sets a time. Its random part keeps two games that start waiting together
  // from asking at the same moment.
  if (room_query_at == 0) {
    room_query_at = nonzero(now + ROOM_MERGE_QUERY_MS + random_below(ROOM_MERGE_QUERY_RANDOM_MS));
    return;
  }
  if (room_replies_until != 0) {
    if (!reached(now, room_replies_until)) return;
    room_replies_until = 0;
    // Planned before the choice is made, so that a round without a confirmed target is followed by
    // another question.
    room_query_at = nonzero(now + ROOM_MERGE_QUERY_MS + random_below(ROOM_MERGE_QUERY_RANDOM_MS));
    uint32_t own_for[ROOM_GAMES];
    for (int i = 0; i < heard_room_count; ++i) {
      // With several interfaces, this copy's address depends on which room it is compared with, so
      // one is found for each; own_address stands in where no route is known.
      own_for[i] = NetEndpoint::route_address_toward(heard_rooms[i].host);
      if (own_for[i] == 0) own_for[i] = wire_address_from_text(own_address);
    }
    // Zero times are tested first because they mean "never", not long ago.
    const bool busy = (grew_at != 0 && now - grew_at < ROOM_BUSY_MS) ||
                      (settled_until != 0 && !reached(now, settled_until)) || !move_budget_allows(move_budget, now);
    // The false is the anchored field: an anchored game has already returned above.
    const RoomView own{wire_address_from_text(own_address), game_port, host_slot, players, false, busy,
                       results_showing};
    const int choice = room_to_merge_into(own, own_for, heard_rooms, heard_room_count);
    const RoomView *target = choice >= 0 ? &heard_rooms[choice] : nullptr;
    // Called also when no room was chosen, with 0 and 0, so that the confirmation sees the empty
    // round. It must answer false then, because target is dereferenced right after.
    if (!merge_confirmed(merge_confirm, target ? target->host : 0, target ? target->port : 0)) return;
    uint8_t order[WIRE_XMOVE.length];
    const int n = wire_build_xmove(order, target->host, target->port, static_cast<uint8_t>(target->host_slot));
    for (int k = 0; k < max_players; ++k) {
      if (!slot_speaks_merge(k) || !can_send_to(slots[k].connection)) continue;
      NetEndpoint *e = server->connection(slots[k].connection);
      e->queue_send(order, n);
      e->flush();
    }
    // The keeper obeys its own order through the same path as the members, so its turn is ranked
    // by the same rule.
    take_move_order(local_slot, order);
    return;
  }
  if (!reached(now, room_query_at)) return;
  own_address_count = interface_addresses(own_addresses, ROOM_PEERS);
  // Each choice rests only on the answers to this round's question.
  heard_room_count = 0;
  NetEndpoint *sender = discovery_sender();
  const int n = wire_build_tag(scratch, WIRE_XASK);
  sender->broadcast(scratch, n, broadcast_port);
  NetInterface list[NET_INTERFACES];
  const int count = net_local_interfaces(list, NET_INTERFACES);
  // The same question also goes out on each usable interface's own broadcast address, and then to
  // the known peers. A game may thus answer several times; note_room_datagram keeps one answer for
  // each host and port.
  for (int i = 0; i < count; ++i) {
    if (!list[i].up || list[i].broadcast == 0 || list[i].loopback) continue;
    sender->send_datagram_to(scratch, n, list[i].broadcast, broadcast_port);
  }
  for (int i = 0; i < peer_count; ++i) sender->send_datagram_to(scratch, n, peers[i], broadcast_port);
  room_replies_until = nonzero(now + ROOM_REPLY_WINDOW_MS);
}

void NetState::note_room_datagram(const uint8_t *data, int n, uint32_t source) {
  // A question is told from an answer by its length as well as its tag. Only the keeper replies,
  // so that a game speaks with one voice.
  if (n >= WIRE_XASK.length && n < WIRE_XGAME.length && wire_begins(data, n, WIRE_XASK)) {
    if (!local_slot_valid() || merge_keeper() != local_slot) return;
    own_address_count = interface_addresses(own_addresses, ROOM_PEERS);
    // This copy's own broadcast can come back to it and must not be answered as if another game
    // had asked.
    if (is_own_address(source)) return;
    char asker[16];
    wire_address_to_text(source, asker);
    uint32_t host = wire_address_from_text(server_address);
    if (local_slot == host_slot) {
      // As in a search answer: the address the asker reached this copy at.
      host = query_arrived_on != 0 ? query_arrived_on : NetEndpoint::route_address_toward(source);
      if (host == 0) host = wire_address_from_text(own_address);
    }
    const uint32_t now = watch_clock();
    const bool busy = merging || (grew_at != 0 && now - grew_at < ROOM_BUSY_MS) ||
                      (settled_until != 0 && !reached(now, settled_until));
    const uint8_t flags = static_cast<uint8_t>((game_anchored() ? WIRE_XGAME_ANCHORED : 0) |
                                               (busy ? WIRE_XGAME_BUSY : 0) |
                                               (results_showing ? WIRE_XGAME_RESULTS : 0) |
                                               (password.set ? WIRE_XGAME_PRIVATE : 0));
    const WireRoom room{host, game_port, static_cast<uint8_t>(used_slot_count()), flags,
                        static_cast<uint8_t>(host_slot)};
    uint8_t reply[WIRE_XGAME.length];
    const int length = wire_build_xgame(reply, room);
    NetEndpoint *sender = discovery_sender();
    sender->set_destination(asker, broadcast_port);
    sender->queue_send_open(reply, length);
    sender->flush_to();
    return;
  }
  // Answers count only while the window opened by tend_room lasts.
  if (room_replies_until == 0 || n < WIRE_XGAME.length || !wire_begins(data, n, WIRE_XGAME)) return;
  WireRoom room{};
  // host_slot is checked here because a move later takes it over as this copy's own host_slot.
  if (!wire_read_xgame(data, room) || room.port != game_port || room.host_slot >= max_players) return;
  // A private game takes nobody in by a move.
  if (room.flags & WIRE_XGAME_PRIVATE) return;
  for (int i = 0; i < heard_room_count; ++i)
    if (heard_rooms[i].host == room.host && heard_rooms[i].port == room.port) return;
  if (heard_room_count >= ROOM_GAMES) return;
  heard_rooms[heard_room_count++] =
      RoomView{room.host, room.port, room.host_slot, room.players, (room.flags & WIRE_XGAME_ANCHORED) != 0,
               (room.flags & WIRE_XGAME_BUSY) != 0, (room.flags & WIRE_XGAME_RESULTS) != 0};
}

void NetState::take_move_order(int s, const uint8_t *data) {
  // Only the game's answering copy moves it, once, and never a copy that
  // stays.
  if (!local_slot_valid() || merging || staying() || s != merge_keeper()) return;
  uint32_t host = 0;
  uint16_t port = 0;
  uint8_t target_slot = 0;
  // Checked before anything is changed, so a refused order leaves this copy as it was.
  if (!wire_read_xmove(data, host, port, target_slot) || port != game_port || target_slot >= max_players) return;
  // Every member ranks itself on the same table, so the steps never meet.
  int rank = 0;
  // Counts the taken slots below this copy's own. With slots 0, 1 and 3 taken, they get ranks 0, 1
  // and 2, and slot 3 leaves two ROOM_MOVE_STEP_MS after its order arrives.
  for (int k = 0; k < local_slot && k < max_players; ++k)
    if (slots[k].state != SlotState::Free) ++rank;
  merging = true;
  merge_due = false;
  merge_host = host;
  merge_port = port;
  merge_host_slot = target_slot;
  merge_at = nonzero(watch_clock() + static_cast<uint32_t>(rank) * ROOM_MOVE_STEP_MS);
  ++merge_orders;
}

// Carries out the order that take_move_order stored. True means this copy is in the other game;
// false means it had no valid slot or now hosts a game of its own.
bool NetState::move_with_game(const char *name) {
  merge_due = false;
  merging = false;
  if (!local_slot_valid()) return false;
  // Kept for the way back, since game_port is overwritten below.
  const uint16_t own_port = game_port;
  leave_game();
  char address[16];
  wire_address_to_text(merge_host, address);
  std::snprintf(server_address, sizeof server_address, "%s", address);
  host_slot = merge_host_slot;
  game_port = merge_port;
  const bool joined = join(address, merge_port, name);
  const uint32_t now = watch_clock();
  // Noted whether or not the join worked, so that failed moves also use up the budget and start
  // the settling time.
  move_budget_note(move_budget, now);
  settled_until = nonzero(now + ROOM_SETTLE_MS);
  room_query_at = 0;
  room_replies_until = 0;
  merge_confirm = MergeConfirm{0, 0};
  if (!joined || !local_slot_valid()) {
    // The game went away or filled up meanwhile: this copy hosts and asks
    // the LAN as a dropped copy does, so that it finds the game again.
    leave_game();
    host_new_game(own_port);
    asks_when_alone = true;
    rejoining = true;
    lone_query_at = 0;
    drop_watch = DropWatch{0, 0, 0};
    room_players = used_slot_count();
    return false;
  }
  ++moves;
  std::snprintf(moved_to, sizeof moved_to, "%s", address);
  move_kind = MoveKind::Merge;
  drop_watch = DropWatch{0, 0, 0};
  // Taking the new game's count at once keeps tend_room from reading its players as growth, and
  // the fresh drop_watch keeps the old game's company from counting as lost.
  room_players = used_slot_count();
  return true;
}
