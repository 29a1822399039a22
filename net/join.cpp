// SPDX-License-Identifier: GPL-2.0-or-later
// Joining a game: the connect to the host, its answers, and the connects
// to the other players it lists. The per-frame exchange is in exchange.cpp.
#include <cstring>

#include "net/net_state.h"
#include "support/timer.h"

namespace {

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
  join_needs_password = false;
  join_wrong_password = false;
  join_banned = false;
  join_banned_seconds = 0;
  joined_private = false;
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
  send_announcement(host);
  // The host of a private game says nothing before it has challenged the
  // newcomer, and challenges only one whose "ZRXTALK" named "pass": so a
  // joiner names its extensions at once rather than in answer to the
  // host's announcement. A host of the original protocol skips it.
  uint8_t talk[WIRE_XTALK.length];
  host->queue_send(talk, wire_build_xtalk(talk, WIRE_TALKS));
  host->flush();

  // The host's answers are read as a stream: "ZRCAN" and "ZROP" may come in
  // one piece or several, and whatever follows them is the host's first
  // ordinary traffic. A private game's "ZRXPASS" comes first, alone.
  constexpr int ANSWERS = WIRE_CAN.length + WIRE_OP.length;
  uint8_t answers[ANSWERS + NET_CHUNK];
  int have = read_stream(host, answers, 0, WIRE_XPASS.tag_length, NET_ANSWER_WAIT_MS);
  // A host that removed this copy says for how long, and closes.
  static_assert(WIRE_XKICK.tag_length <= WIRE_XPASS.tag_length, "the first read does not cover the tag");
  if (have >= WIRE_XKICK.tag_length && wire_begins(answers, have, WIRE_XKICK)) {
    have = read_stream(host, answers, have, WIRE_XKICK.length, NET_ANSWER_WAIT_MS);
    WireKick kick;
    if (have >= WIRE_XKICK.length && wire_read_xkick(answers, kick) && kick.kind == WireKickKind::Refused) {
      join_banned = true;
      join_banned_seconds = kick.seconds;
    }
    return false;
  }
  const bool challenged = have >= WIRE_XPASS.tag_length && wire_begins(answers, have, WIRE_XPASS);
  if (have >= WIRE_XPASS.tag_length && wire_begins(answers, have, WIRE_XPASS)) {
    have = read_stream(host, answers, have, WIRE_XPASS.length, NET_ANSWER_WAIT_MS);
    uint8_t challenge[WIRE_PASS_CHALLENGE_BYTES];
    if (have < WIRE_XPASS.length || !wire_read_xpass(answers, challenge)) return false;
    if (!password.set) {
      join_needs_password = true;
      return false;
    }
    uint8_t answer[WIRE_PASS_ANSWER_BYTES];
    if (!password.answer(challenge, answer)) return false;
    host->queue_send(scratch, wire_build_xproof(scratch, answer));
    host->flush();
    have -= WIRE_XPASS.length;
    std::memmove(answers, answers + WIRE_XPASS.length, static_cast<size_t>(have));
    have = read_stream(host, answers, have, WIRE_CAN.length, NET_ANSWER_WAIT_MS);
    // The host closes a wrong answer's connection.
    if (have < WIRE_CAN.length) {
      join_wrong_password = true;
      return false;
    }
  }
  have = read_stream(host, answers, have, WIRE_CAN.length, NET_ANSWER_WAIT_MS);
  if (have < WIRE_CAN.length || !wire_begins(answers, have, WIRE_CAN)) return false;
  int assigned = wire_get_u16(answers + WIRE_CAN_SLOT);
  // A slot outside the table, or the host's own, would leave this copy
  // without a valid place or talking to the host as if it were itself.
  if (assigned >= max_players || assigned == host_slot) {
    join_turned_away = true;
    return false;
  }
  local_slot = static_cast<uint16_t>(assigned);
  joined_private = challenged;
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
      waiting[count++] = socket_poll_entry(e->handle.sock, POLLOUT);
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
  send_announcement(e);
  e->flush();
}
