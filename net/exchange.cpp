// SPDX-License-Identifier: GPL-2.0-or-later
// The per-frame exchange with the other players: what arrived is read at
// the frame's start (admissions, departures, every message, search
// answers), and the frame's own state leaves after its steps, with the
// hits, pick-ups and chat lines sent as they happen.
#include <cstring>

#include "net/net_state.h"
#include "support/timer.h"
#include "support/clock.h"
#include "support/services.h"

namespace {

// A state update leaves at least this often, as a keep-alive.
constexpr uint32_t UPDATE_INTERVAL_MS = 100;
// Extra chunks read from one connection in one frame, so that a peer that
// never stops sending cannot hold the frame.
constexpr int EXTRA_READS_PER_FRAME = NET_QUEUE;
// Discovery datagrams handled in one frame.
constexpr int QUERIES_PER_FRAME = 16;

uint32_t now_ms() { return g_clock ? g_clock->elapsed_ms() : timeGetTime(); }

}  // namespace

void NetState::pump() {
  pump_receive();
  pump_send();
}

void NetState::pump_receive() {
  hit_received = 0;
  hit_from = 0;
  powerup_taken = 0;
  powerup_from = 0;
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
    note_room_datagram(scratch, n, wire_address_from_text(query_source));
    answer_watch_ask(scratch, n);
    query_arrived_on = 0;
    note_lone_reply(scratch, n, wire_address_from_text(query_source));
  }
  tend_lone_game(watch_clock());
  tend_room(watch_clock());
}

void NetState::pump_send() {
  const uint32_t now = now_ms();
  PlayerSlot *local = local_slot_valid() ? &slots[local_slot] : nullptr;
  bool update_sent = false;
  for (int c = 0; c < max_players; ++c) answer_announcement(c);
  send_watch_count(now);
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
  // A newcomer waiting for the host's word says nothing more until then:
  // what it sent stays queued, and the wait has its own bound.
  if (w.held && settle_introduction(c)) return;
  if (e->state != EndpointState::Connected) return;
  // A newcomer at a private game's door is the door's until it proves the
  // password (host.cpp).
  if (w.proving) {
    take_proof(c);
    return;
  }
  if (c < WIRE_SLOTS && barred_[c]) {
    take_barred(c);
    return;
  }
  int extra_reads = 0;
  while (e->receive_count > 0 && !w.held) {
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
  if (e->state != EndpointState::Connected || w.held) return;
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

void NetState::send_announcement(NetEndpoint *e) {
  uint8_t xv[WIRE_XV.length];
  e->queue_send(xv, wire_build_xv(xv, staying()));
}

void NetState::answer_announcement(int c) {
  if (!watch[c].talk_owed || !can_send_to(c)) return;
  NetEndpoint *e = game_server()->connection(c);
  if (!e) return;
  uint8_t out[WIRE_XTALK.length];
  e->queue_send(out, wire_build_xtalk(out, WIRE_TALKS));
  e->flush();
  watch[c].talk_owed = 0;
}

bool NetState::slot_speaks_match(int k) const {
  if (!is_remote_slot(k)) return false;
  if (k < WIRE_SLOTS && speaks_match_said[k] >= 0) return speaks_match_said[k] != 0;
  const int c = slots[k].connection;
  return c >= 0 && c < max_players && watch[c].speaks_match != 0;
}

bool NetState::slot_talks(int k, uint32_t talk) const {
  if (!is_remote_slot(k)) return false;
  if (k < WIRE_SLOTS && talks_said[k] >= 0) return (static_cast<uint32_t>(talks_said[k]) & talk) == talk;
  const int c = slots[k].connection;
  return c >= 0 && c < max_players && (watch[c].talks & talk) == talk;
}

bool NetState::all_talk(uint32_t talk) const {
  for (int k = 0; k < max_players; ++k)
    if (is_remote_slot(k) && !slot_talks(k, talk)) return false;
  return true;
}

bool NetState::all_speak_match() const {
  for (int k = 0; k < max_players; ++k)
    if (is_remote_slot(k) && !slot_speaks_match(k)) return false;
  return true;
}

int NetState::match_keeper() const {
  if (host_slot == local_slot || slot_speaks_match(host_slot)) return host_slot;
  for (int k = 0; k < max_players; ++k)
    if (k == local_slot || slot_speaks_match(k)) return k;
  return local_slot;
}

void NetState::send_match(const WireMatch &m) {
  uint8_t out[WIRE_XMATCH.length];
  const int n = wire_build_xmatch(out, m);
  for (int k = 0; k < max_players; ++k) {
    if (!slot_speaks_match(k) || !can_send_to(slots[k].connection)) continue;
    NetEndpoint *e = game_server()->connection(slots[k].connection);
    if (!e) continue;
    e->queue_send(out, n);
    e->flush();
  }
  // Kept as if heard, so that the keeper's own network view (what its
  // watchers are fed) holds the match too; the keeper itself reads none.
  match = m;
}

void NetState::send_arena(uint16_t number) {
  uint8_t out[WIRE_XARENA.length];
  const int n = wire_build_xarena(out, number, obstacles);
  for (int k = 0; k < max_players; ++k) {
    if (!slot_speaks_match(k) || !can_send_to(slots[k].connection)) continue;
    NetEndpoint *e = game_server()->connection(slots[k].connection);
    if (!e) continue;
    e->queue_send(out, n);
    e->flush();
  }
}
