// SPDX-License-Identifier: GPL-2.0-or-later
// Listening, admitting newcomers and dropping players who left.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "net/net_state.h"
#include "support/timer.h"

namespace {

// Reads of a newcomer's first bytes at admission: only what is already
// there, never a wait.
constexpr int INTRODUCTION_READS = NET_QUEUE;

void report_port(const char *kind, uint16_t port, int error, const char *consequence) {
  if (error == EADDRINUSE)
    std::fprintf(stderr, "armorlink: %s port %u is in use by another program; %s\n", kind,
                 static_cast<unsigned>(port), consequence);
  else
    std::fprintf(stderr, "armorlink: %s port %u cannot be used (%s); %s\n", kind,
                 static_cast<unsigned>(port), std::strerror(error), consequence);
}

}  // namespace

void NetState::start_listening(uint16_t port) {
  if (game_port == 0) game_port = port;
  discovery_receiver()->bind_to(broadcast_port);
  game_server()->listen(game_port);
  report_taken_ports();
}

// The game goes on without a port it could not have; the player is told
// once, on stderr, what that costs.
void NetState::report_taken_ports() {
  NetEndpoint *receiver = discovery_receiver();
  if (receiver->bind_error != 0)
    report_port("UDP", broadcast_port, receiver->bind_error,
                "this copy cannot be found by LAN searches");
  NetEndpoint *listener = game_server()->listener;
  if (listener->bind_error != 0)
    report_port("TCP", game_port, listener->bind_error, "no other player can join this copy");
}

void NetState::admit_connection(int c) {
  NetEndpoint *e = game_server()->connection(c);
  if (!e) return;
  e->mark_connected();
  e->handle.set_no_delay();
  clear_pending(c);
  // The newcomer reads nothing until its join is done.
  e->stall_watched = false;

  if (local_slot == host_slot) {
    // One slot per address: a copy that took one more would hold slots the
    // next newcomers are told to meet, and split the game.
    uint32_t held[WIRE_SLOTS];
    int held_count = 0;
    for (int k = 0; k < max_players && k < WIRE_SLOTS; ++k) {
      NetEndpoint *peer = is_remote_slot(k) ? game_server()->connection(slots[k].connection) : nullptr;
      if (peer && slots[k].connection != c) held[held_count++] = peer->peer_address();
    }
    const uint32_t from = e->peer_address();
    if (!door_takes_address(from, held, held_count)) {
      door_log.refuse("a second slot", from, watch_clock());
      e->close();  // as a full game does: the closed connection says it
      return;
    }
    // A removed copy is kept out for its while: told why when it can hear it.
    if (bans.banned(from, watch_clock()) && c < WIRE_SLOTS) {
      begin_barring(c);
      return;
    }
    if (password.set && c < WIRE_SLOTS) {
      begin_proof(c);
      return;
    }
    welcome_newcomer(c);
    return;
  }

  if (bans.banned(e->peer_address(), watch_clock())) {
    door_log.refuse("a banned copy", e->peer_address(), watch_clock());
    e->close();
    return;
  }
  // A member learns the newcomer's slot from its "ZRMN", which may come in
  // pieces. Waiting for it would stall the frame (and a flood of silent
  // connections would stall every frame), so only what is already here is
  // read now; the pump hands over the rest as it arrives.
  watch[c] = ConnectionWatch{1, 1, watch_clock(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}};
  uint8_t chunk[NET_CHUNK];
  for (int i = 0; i < INTRODUCTION_READS && watch[c].introducing && e->state == EndpointState::Connected &&
                  e->is_readable();
       ++i) {
    if (e->receive() <= 0) break;
    take_introduction(c, chunk, e->pop_received(chunk, NET_CHUNK));
  }
}

void NetState::welcome_newcomer(int c) {
  NetEndpoint *e = game_server()->connection(c);
  if (!e) return;
  const uint32_t from = e->peer_address();
  int s = slot_for_newcomer(from);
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
  // The slot is taken now, so that the next newcomer gets another; the
  // rest of the answers waits for a later frame (finish_welcome).
  slots[s].state = SlotState::Remote;
  slots[s].connection = c;
  watch[c].welcoming = 1;
  watch[c].welcome_at = watch_clock();
}

void NetState::begin_proof(int c) {
  ConnectionWatch &w = watch[c];
  w.proving = 1;
  w.challenged = 0;
  w.proving_since = watch_clock();
  password_random(w.challenge, sizeof w.challenge);
  proof_length[c] = 0;
}

void NetState::refuse_proof(int c, const char *what) {
  NetEndpoint *e = game_server()->connection(c);
  watch[c].proving = 0;
  proof_length[c] = 0;
  if (!e) return;
  door_log.refuse(what, e->peer_address(), watch_clock());
  e->close();  // as a full game closes a ninth player
}

// What a joiner sends first, in this order: "ZRCR", "ZRPN", "ZRXVER",
// "ZRXTALK"; then, once challenged, "ZRXPROOF". A copy of the original
// protocol stops after its name and is closed when the wait is over.
void NetState::take_proof(int c) {
  NetEndpoint *e = game_server()->connection(c);
  ConnectionWatch &w = watch[c];
  if (!e || e->state != EndpointState::Connected) {
    w.proving = 0;
    return;
  }
  int &have = proof_length[c];
  uint8_t *b = proof_bytes[c];
  for (int reads = 0; e->receive_count > 0 && reads <= NET_QUEUE; ++reads) {
    const int n = e->pop_received(scratch, NET_CHUNK);
    if (n > PROOF_BYTES - have) {
      refuse_proof(c, "a newcomer that said too much before its password");
      return;
    }
    std::memcpy(b + have, scratch, static_cast<size_t>(n));
    have += n;
    if (e->is_readable()) e->receive();
  }
  constexpr int PN_AT = WIRE_CR.length;
  constexpr int XV_AT = PN_AT + WIRE_PN.length;
  constexpr int TALK_AT = XV_AT + WIRE_XV.length;
  constexpr int PROOF_AT = TALK_AT + WIRE_XTALK.length;
  constexpr int END = PROOF_AT + WIRE_XPROOF.length;
  static_assert(END <= PROOF_BYTES, "the proof does not fit");
  const struct {
    int at;
    const WireMessage &m;
  } expected[] = {{0, WIRE_CR}, {PN_AT, WIRE_PN}, {XV_AT, WIRE_XV}, {TALK_AT, WIRE_XTALK}};
  for (const auto &x : expected) {
    if (have >= x.at + x.m.tag_length && !wire_begins(b + x.at, have - x.at, x.m)) {
      refuse_proof(c, "a newcomer that cannot answer the game's password");
      return;
    }
  }
  if (have >= PROOF_AT && !w.challenged) {
    if ((wire_read_xtalk(b + TALK_AT) & TALK_PASS) == 0) {
      refuse_proof(c, "a newcomer that cannot answer the game's password");
      return;
    }
    uint8_t out[WIRE_XPASS.length];
    e->queue_send(out, wire_build_xpass(out, w.challenge));
    e->flush();
    w.challenged = 1;
  }
  if (have >= END) {
    uint8_t answer[WIRE_PASS_ANSWER_BYTES];
    uint8_t expect[PASSWORD_ANSWER_BYTES];
    if (!wire_begins(b + PROOF_AT, have - PROOF_AT, WIRE_XPROOF) || !wire_read_xproof(b + PROOF_AT, answer) ||
        !password.answer(w.challenge, expect) || !password_answers_match(answer, expect)) {
      refuse_proof(c, "a wrong password");
      return;
    }
    w.proving = 0;
    welcome_newcomer(c);
    // What came before the proof is the joiner's usual greeting, read as
    // ever; the proof itself is the door's alone.
    uint8_t kept[PROOF_BYTES];
    const int kept_length = have - WIRE_XPROOF.length;
    std::memcpy(kept, b, PROOF_AT);
    std::memcpy(kept + PROOF_AT, b + END, static_cast<size_t>(have - END));
    have = 0;
    if (e->state == EndpointState::Connected) parse_chunk(c, kept, kept_length);
    return;
  }
  if (watch_clock() - w.proving_since >= proof_wait_ms) refuse_proof(c, "a newcomer that did not answer the game's password");
}

void NetState::finish_welcome(int c) {
  NetEndpoint *e = game_server()->connection(c);
  int s = slot_of_connection(c);
  if (!e || c >= max_players) return;
  watch[c].welcoming = 0;
  if (s < 0 || e->state != EndpointState::Connected) return;
  e->queue_send(scratch, wire_build_op(scratch, obstacles));
  e->flush();
  int ncn = wire_build_ncn(scratch, static_cast<uint16_t>(s), e->peer_address());
  for (int k = 0; k < max_players; ++k) {
    int other = is_remote_slot(k) ? slots[k].connection : -1;
    // A newcomer still waiting for its own "ZROP" must find it first.
    if (other == c || !can_send_to(other)) continue;
    NetEndpoint *o = game_server()->connection(other);
    o->queue_send(scratch, ncn);
    o->flush();
  }
  const char *local_name = local_slot_valid() ? slots[local_slot].name : "";
  e->queue_send(scratch, wire_build_pn(scratch, local_name));
  send_announcement(e);
  e->flush();
  mark_local_changed();  // the whole state follows in this frame
}

bool NetState::can_send_to(int c) const {
  NetServer *server = net->server(game_server_index);
  const NetEndpoint *e = server ? server->connection(c) : nullptr;
  if (!e || e->state != EndpointState::Connected) return false;
  // Nothing goes to a newcomer still at a private game's door: its first
  // message must be the challenge.
  return c >= max_players || (!watch[c].introducing && !watch[c].held && !watch[c].welcoming &&
                              !watch[c].proving && !(c < WIRE_SLOTS && barred_[c]));
}

void NetState::take_introduction(int c, const uint8_t *data, int n) {
  NetEndpoint *e = game_server()->connection(c);
  if (!e || c >= max_players || !watch[c].introducing) return;
  int take = WIRE_MN.length - pending_length[c];
  if (take > n) take = n;
  std::memcpy(pending[c] + pending_length[c], data, static_cast<size_t>(take));
  pending_length[c] += take;
  if (pending_length[c] < WIRE_MN.length) return;
  watch[c].introducing = 0;
  uint8_t mn[WIRE_MN.length];
  std::memcpy(mn, pending[c], sizeof mn);
  pending_length[c] = 0;
  int s = wire_get_u16(mn + WIRE_MN_SLOT);
  // Never let a newcomer take this copy's own slot, one outside the table
  // or one another player holds: a connection that does not introduce
  // itself properly is closed.
  if (!wire_begins(mn, WIRE_MN.length, WIRE_MN) || s >= max_players || s >= WIRE_SLOTS || s == local_slot ||
      slots[s].state != SlotState::Free) {
    door_log.refuse(wire_begins(mn, WIRE_MN.length, WIRE_MN) ? "an introduction for a slot in use"
                                                              : "a connection that did not introduce itself",
                    e->peer_address(), watch_clock());
    drop_connection(c);
    return;
  }
  // The newcomer reports the address it reached this copy at; it is taken
  // only when this end of the connection agrees, so nobody can make this
  // copy announce another machine as the game's host.
  uint32_t reported = wire_get_address(mn + WIRE_MN_ADDRESS);
  if (reported != 0 && reported == e->local_address()) wire_address_to_text(reported, own_address);
  watch[c].held = 1;
  watch[c].held_slot = static_cast<uint16_t>(s);
  watch[c].held_since = watch_clock();
  // What followed the "ZRMN" waits with it (its name and announcement;
  // anything longer comes again with its first state update).
  const int rest = n - take < WIRE_LONGEST ? n - take : WIRE_LONGEST;
  std::memcpy(pending[c], data + take, static_cast<size_t>(rest));
  pending_length[c] = rest;
  settle_introduction(c);
}

bool NetState::settle_introduction(int c) {
  NetEndpoint *e = game_server()->connection(c);
  if (!e || c >= max_players || !watch[c].held) return false;
  const int s = watch[c].held_slot;
  const uint32_t from = e->peer_address();
  const bool open = s < max_players && s < WIRE_SLOTS && s != local_slot && slots[s].state == SlotState::Free;
  const DoorNotice notice = s < WIRE_SLOTS ? door_notices[s] : DoorNotice{0, 0};
  const DoorVerdict verdict =
      door_verdict(open, notice.announced != 0, notice.address, from, watch_clock() - watch[c].held_since);
  if (verdict == DoorVerdict::Wait) return true;
  watch[c].held = 0;
  if (verdict == DoorVerdict::Refuse) {
    door_log.refuse(open ? "an introduction the host never announced" : "an introduction for a slot in use",
                    from, watch_clock());
    drop_connection(c);
    return false;
  }
  door_notices[s].announced = 0;  // a slot is taken once
  uint8_t rest[WIRE_LONGEST];
  const int n = pending_length[c];
  std::memcpy(rest, pending[c], static_cast<size_t>(n));
  pending_length[c] = 0;
  admit_introduced(c, s, rest, n);
  return false;
}

void NetState::admit_introduced(int c, int s, const uint8_t *rest, int n) {
  NetEndpoint *e = game_server()->connection(c);
  reset_slot(s);
  slots[s].state = SlotState::Remote;
  slots[s].connection = c;
  watch[c].heard_at = watch_clock();
  watch[c].spoken = 1;
  const char *local_name = local_slot_valid() ? slots[local_slot].name : "";
  uint8_t pn[WIRE_PN.length];
  e->queue_send(pn, wire_build_pn(pn, local_name));
  send_announcement(e);
  e->flush();
  mark_local_changed();  // so that the newcomer gets a whole update next
  if (n > 0) parse_chunk(c, rest, n);
}

void NetState::note_newcomer_announced(int slot, uint32_t address) {
  if (slot < 0 || slot >= WIRE_SLOTS) return;
  door_notices[slot] = DoorNotice{address, 1};
}

void NetState::drop_connection(int c) {
  NetEndpoint *e = game_server()->connection(c);
  if (!e) return;
  e->close();
  clear_pending(c);
  int s = slot_of_connection(c);
  if (s < 0) return;
  if (s < WIRE_SLOTS) door_notices[s].announced = 0;
  if (s < WIRE_SLOTS) ready_said[s] = 0;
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
