// SPDX-License-Identifier: GPL-2.0-or-later
// Joining a game and the per-frame exchange with the other players.
#include <poll.h>

#include <cstring>

#include "net/net_state.h"
#include "platform/timer.h"
#include "shell/clock.h"
#include "shell/services.h"

namespace {

// A state update leaves at least this often, as a keep-alive.
constexpr uint32_t UPDATE_INTERVAL_MS = 100;
// Extra chunks read from one connection in one frame, so that a peer that
// never stops sending cannot hold the frame.
constexpr int EXTRA_READS_PER_FRAME = NET_QUEUE;
// Discovery datagrams handled in one frame.
constexpr int QUERIES_PER_FRAME = 16;

uint32_t now_ms() { return g_clock ? g_clock->elapsed_ms() : timeGetTime(); }

// Reads from e until at least `need` bytes are in buffer (which holds
// `need` + NET_CHUNK bytes), the connection fails or the wait runs out.
int read_stream(NetEndpoint *e, uint8_t *buffer, int have, int need, int wait_ms) {
  uint32_t start = timeGetTime();
  while (have < need && e->state == EndpointState::Connected) {
    uint32_t waited = timeGetTime() - start;
    if (waited >= static_cast<uint32_t>(wait_ms)) break;
    if (!e->wait_readable(wait_ms - static_cast<int>(waited))) break;
    if (e->receive() <= 0) break;
    have += e->pop_received(buffer + have, NET_CHUNK);
  }
  return have;
}

}  // namespace

bool NetState::join(const char *server_address_text, uint16_t port, const char *name) {
  join_turned_away = false;
  if (std::strcmp(server_address_text, "0.0.0.0") == 0) {
    host_new_game(port);
    return true;
  }
  if (host_slot >= max_players) return false;
  NetEndpoint *host = game_server()->connection(host_slot);
  if (!host || !host->connect_to(server_address_text, port)) return false;
  return join_through_host(port, name);
}

bool NetState::join_through_host(uint16_t port, const char *name) {
  if (host_slot >= max_players) return false;
  NetEndpoint *host = game_server()->connection(host_slot);
  if (!host || host->state != EndpointState::Connected) return false;
  host->handle.set_no_delay();
  clear_pending(host_slot);
  host->stall_watched = false;
  slots[host_slot].state = SlotState::Remote;
  slots[host_slot].connection = host_slot;
  host->queue_send(scratch, wire_build_tag(scratch, WIRE_CR));
  host->queue_send(scratch, wire_build_pn(scratch, name));
  host->flush();

  // The host's answers are read as a stream: "ZRCAN" and "ZROP" may come in
  // one piece or several, and whatever follows them is the host's first
  // ordinary traffic.
  constexpr int ANSWERS = WIRE_CAN.length + WIRE_OP.length;
  uint8_t answers[ANSWERS + NET_CHUNK];
  int have = read_stream(host, answers, 0, WIRE_CAN.length, NET_ANSWER_WAIT_MS);
  if (have < WIRE_CAN.length || !wire_begins(answers, have, WIRE_CAN)) return false;
  int assigned = wire_get_u16(answers + WIRE_CAN_SLOT);
  // A slot outside the table, or the host's own, would leave this copy
  // without a valid place or talking to the host as if it were itself.
  if (assigned >= max_players || assigned == host_slot) {
    join_turned_away = true;
    return false;
  }
  local_slot = static_cast<uint16_t>(assigned);
  PlayerSlot &me = slots[local_slot];
  me.connection = -1;
  me.state = SlotState::Local;
  std::strncpy(me.name, name, WIRE_NAME_WIDTH);
  me.name[WIRE_NAME_WIDTH] = '\0';
  mark_local_changed();

  connect_listed_players(answers, port, name);

  have = read_stream(host, answers, have, ANSWERS, NET_ANSWER_WAIT_MS);
  const uint8_t *op = answers + WIRE_CAN.length;
  if (have < ANSWERS || !wire_begins(op, have - WIRE_CAN.length, WIRE_OP)) return false;
  for (int i = 0; i < NET_OBSTACLES; ++i) {
    const uint8_t *entry = op + i * WIRE_OP_STRIDE;
    obstacles[i].present = entry[WIRE_OP_PRESENT];
    obstacles[i].sprite = entry[WIRE_OP_SPRITE];
    obstacles[i].x = wire_get_u16(entry + WIRE_OP_X);
    obstacles[i].y = wire_get_u16(entry + WIRE_OP_Y);
  }
  if (have > ANSWERS) parse_chunk(host_slot, answers + ANSWERS, have - ANSWERS);
  return true;
}

// One connect limit for all of them together: players that silently drop
// connection attempts cost the join that limit once, not once each, and
// the host and those reached are not kept waiting for this copy's first
// update.
void NetState::connect_listed_players(const uint8_t *can, uint16_t port, const char *name) {
  NetServer *server = game_server();
  uint32_t listed[WIRE_SLOTS] = {};
  for (int k = 0; k < max_players && k < WIRE_SLOTS; ++k) {
    uint32_t address = wire_get_address(can + WIRE_CAN_ADDRESS + k * WIRE_CAN_STRIDE);
    NetEndpoint *e = server->connection(k);
    if (address == 0) {
      if (k != host_slot) e->close();  // free for players who join later
      continue;
    }
    if (k == host_slot || k == local_slot) continue;
    char dotted[16];
    wire_address_to_text(address, dotted);
    // A player we cannot reach stays Free here; the join goes on.
    if (e->begin_connect(dotted, port)) listed[k] = address;
  }
  // Each pass settles at least one of them, or the shared wait ends or is
  // cut short by a signal; the limit is time alone, however many signals
  // come.
  uint32_t start = timeGetTime();
  for (;;) {
    pollfd waiting[WIRE_SLOTS];
    int count = 0;
    for (int k = 0; k < WIRE_SLOTS; ++k) {
      if (listed[k] == 0) continue;
      NetEndpoint *e = server->connection(k);
      int settled = e->settle_connect();
      if (settled > 0) meet_listed_player(k, listed[k], name);
      if (settled != 0) {
        listed[k] = 0;
        continue;
      }
      waiting[count++] = pollfd{e->handle.sock, POLLOUT, 0};
    }
    uint32_t waited = timeGetTime() - start;
    if (count == 0 || waited >= static_cast<uint32_t>(NET_CONNECT_WAIT_MS)) break;
    ::poll(waiting, static_cast<nfds_t>(count), NET_CONNECT_WAIT_MS - static_cast<int>(waited));
  }
  for (int k = 0; k < WIRE_SLOTS; ++k)
    if (listed[k] != 0) server->connection(k)->close();  // not reached in time: stays Free
}

void NetState::meet_listed_player(int k, uint32_t address, const char *name) {
  NetEndpoint *e = game_server()->connection(k);
  e->handle.set_no_delay();
  clear_pending(k);
  e->stall_watched = false;  // it may be in its own frame's admission, or joining
  e->queue_send(scratch, wire_build_mn(scratch, local_slot, address));
  e->flush();
  slots[k].state = SlotState::Remote;
  slots[k].connection = k;
  e->queue_send(scratch, wire_build_pn(scratch, name));
  e->flush();
}

void NetState::pump() {
  pump_receive();
  pump_send();
}

void NetState::pump_receive() {
  hit_received = 0;
  powerup_taken = 0;
  NetServer *server = game_server();
  server->poll();

  // Admission and departures first, then everything received (which may
  // bind a newcomer's slot); the one decision whether to send comes later
  // in the frame (pump_send), so a connection bound in this frame gets the
  // whole state in it.
  for (int c = 0; c < max_players; ++c) {
    NetEndpoint *e = server->connection(c);
    if (!e) continue;
    if (e->state == EndpointState::Failed) drop_connection(c);
    if (e->state == EndpointState::Connected && watch[c].welcoming &&
        watch_clock() - watch[c].welcome_at >= welcome_delay_ms)
      finish_welcome(c);
    if (e->state == EndpointState::Accepted) {
      if (used_slot_count() < max_players) {
        admit_connection(c);
        mark_local_changed();
      } else {
        e->close();  // the game is full; the refusal is the closed connection
      }
    }
  }
  for (int c = 0; c < max_players; ++c) {
    NetEndpoint *e = server->connection(c);
    if (e && e->state == EndpointState::Connected) read_connection(c, watch_clock());
  }

  NetEndpoint *receiver = discovery_receiver();
  for (int i = 0; i < QUERIES_PER_FRAME && receiver->state == EndpointState::Bound &&
                  receiver->is_readable();
       ++i) {
    receiver->receive_from();
    int n = receiver->pop_received_from_text(scratch, NET_CHUNK, query_source, sizeof query_source);
    query_arrived_on = receiver->popped_local_address;
    if (used_slot_count() < max_players && n >= WIRE_FS.length && wire_begins(scratch, n, WIRE_FS))
      send_search_reply(query_source);
    query_arrived_on = 0;
    note_lone_reply(scratch, n, wire_address_from_text(query_source));
  }
  tend_lone_game(watch_clock());
}

void NetState::pump_send() {
  const uint32_t now = now_ms();
  PlayerSlot *local = local_slot_valid() ? &slots[local_slot] : nullptr;
  bool update_sent = false;
  if (local && (local->position_changed || local->tank_info_changed || local->shot_changed ||
                local->info_changed || powerup_changed ||
                now - local->last_update_time >= UPDATE_INTERVAL_MS)) {
    for (int c = 0; c < max_players; ++c) {
      // A newcomer still naming its slot, or still to get the host's
      // answers, gets its first update once that is done.
      if (!can_send_to(c)) continue;
      send_state_update(c);
      update_sent = true;
    }
  }
  if (local) {
    local->position_changed = 0;
    local->tank_info_changed = 0;
    local->shot_changed = 0;
    local->info_changed = 0;
    powerup_changed = 0;
    if (update_sent) local->last_update_time = now;
  }
}

// Applies what arrived on connection c, then gives up on a peer that has
// been silent too long: a bound player keeps sending updates once it
// plays, and a newcomer names its slot right after connecting.
void NetState::read_connection(int c, uint32_t now) {
  NetEndpoint *e = game_server()->connection(c);
  ConnectionWatch &w = watch[c];
  if (!w.watched) {
    w.watched = 1;
    w.heard_at = now;
  }
  int extra_reads = 0;
  while (e->receive_count > 0) {
    int n = e->pop_received(scratch, NET_CHUNK);
    if (n > 0) {
      w.heard_at = now;
      w.spoken = 1;
    }
    if (w.introducing)
      take_introduction(c, scratch, n);
    else
      parse_chunk(c, scratch, n);
    if (e->state == EndpointState::Connected && extra_reads < EXTRA_READS_PER_FRAME &&
        e->is_readable()) {
      ++extra_reads;
      e->receive();
    }
  }
  if (e->state != EndpointState::Connected) return;
  bool bound = slot_of_connection(c) >= 0;
  // Only a peer that has spoken may be in the middle of its join.
  uint32_t limit = w.spoken && !w.introducing && !w.updated ? joining_limit_ms : quiet_limit_ms;
  // Binding a slot stamps the connection with the clock as it is then,
  // which may already be a millisecond past `now`; measured from `now`,
  // the unsigned silence would wrap round to days and drop the newcomer
  // it has just bound. The clock is read again after the stamps.
  uint32_t checked = watch_clock();
  if ((bound || w.introducing) && checked - w.heard_at >= limit) drop_connection(c);
}

void NetState::send_state_update(int c) {
  NetEndpoint *e = game_server()->connection(c);
  if (!e || !local_slot_valid()) return;
  const PlayerSlot &p = slots[local_slot];
  uint8_t *u = scratch;
  wire_build_piu(u + WIRE_UPDATE_PIU, p.name, p.shots, p.hits);
  wire_build_ppu(u + WIRE_UPDATE_PPU, p.shot_x, p.shot_y, p.shot_dir, p.shot_kind);
  wire_build_tiu(u + WIRE_UPDATE_TIU, p.move_dir, p.facing, p.flags);
  wire_build_tpu(u + WIRE_UPDATE_TPU, p.x, p.y);
  wire_build_puu(u + WIRE_UPDATE_PUU, powerup_kind, powerup_x, powerup_y);
  u[WIRE_UPDATE_END] = 0;
  e->queue_send(u, WIRE_UPDATE_LENGTH);
  e->flush();
}

void NetState::send_hit(int slot) {
  if (!is_remote_slot(slot) || !can_send_to(slots[slot].connection)) return;
  NetEndpoint *e = game_server()->connection(slots[slot].connection);
  if (!e) return;
  e->queue_send(scratch, wire_build_tag(scratch, WIRE_HIT));
  e->flush();
}

void NetState::send_powerup_taken() {
  int n = wire_build_tag(scratch, WIRE_PUTAKEN);
  for (int k = 0; k < max_players; ++k) {
    bool open = is_remote_slot(k) && can_send_to(slots[k].connection);
    NetEndpoint *e = open ? game_server()->connection(slots[k].connection) : nullptr;
    if (!e) continue;
    e->queue_send(scratch, n);
    e->flush();
  }
}

void NetState::send_chat_line(const char *text) {
  int n = wire_build_pm(scratch, local_slot, text);
  for (int k = 0; k < max_players; ++k) {
    bool open = is_remote_slot(k) && can_send_to(slots[k].connection);
    NetEndpoint *e = open ? game_server()->connection(slots[k].connection) : nullptr;
    if (!e) continue;
    e->queue_send(scratch, n);
    e->flush();
  }
  push_chat_line(text, local_slot);
}
