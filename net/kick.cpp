// SPDX-License-Identifier: GPL-2.0-or-later
// The kick extension: the organiser removes a player from every copy that
// speaks it, keeps its address out for a while, and lifts bans again; the
// players' votes travel here too, and the game's rules count them.
#include <cstdio>
#include <cstring>

#include "net/net_state.h"

namespace {

// How long the host's door reads a banned newcomer's greeting, to learn
// whether it can be told why, before it closes the connection anyway.
constexpr uint32_t BARRED_READ_MS = 1000;

uint32_t nonzero(uint32_t t) { return t == 0 ? 1 : t; }

}  // namespace

bool NetState::in_private_game() const {
  if (!local_slot_valid()) return false;
  return local_slot == host_slot ? password.set : joined_private;
}

bool NetState::may_order_kicks() const {
  return local_slot_valid() && (local_slot == host_slot || in_private_game());
}

void NetState::send_kick(const WireKick &kick) {
  uint8_t out[WIRE_XKICK.length];
  const int n = wire_build_xkick(out, kick);
  // The target first, so that it hears why before the others close on it.
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < max_players; ++k) {
      if ((pass == 0) != (k == kick.slot)) continue;
      if (!slot_talks(k, TALK_KICK) || !can_send_to(slots[k].connection)) continue;
      NetEndpoint *e = game_server()->connection(slots[k].connection);
      if (!e) continue;
      e->queue_send(out, n);
      e->flush();
    }
  }
}

bool NetState::order_kick(int slot, uint32_t seconds, bool ban) {
  if (!may_order_kicks() || slot == local_slot || !is_remote_slot(slot)) return false;
  const NetEndpoint *e = game_server()->connection(slots[slot].connection);
  const uint32_t address = e != nullptr ? e->peer_address() : 0;
  WireKick kick{ban ? WireKickKind::Ban : WireKickKind::Kick, static_cast<uint8_t>(slot),
                address != 0 ? address : slot_address[slot], seconds};
  send_kick(kick);
  apply_kick(kick, local_slot);
  return true;
}

bool NetState::order_voted_kick(int slot) {
  if (local_slot != host_slot || slot == local_slot || !is_remote_slot(slot)) return false;
  const NetEndpoint *e = game_server()->connection(slots[slot].connection);
  const uint32_t address = e != nullptr ? e->peer_address() : 0;
  const WireKick kick{WireKickKind::Voted, static_cast<uint8_t>(slot), address != 0 ? address : slot_address[slot],
                      BAN_KICK_SECONDS};
  send_kick(kick);
  apply_kick(kick, local_slot);
  return true;
}

int NetState::order_unban(uint32_t address) {
  if (!may_order_kicks()) return 0;
  const WireKick kick{WireKickKind::Unban, 0xF, address, 0};
  send_kick(kick);
  const int lifted = bans.lift(address);
  tell_kick(kick, local_slot, "");
  return lifted;
}

void NetState::send_vote(const WireVote &vote) {
  uint8_t out[WIRE_XVOTE.length];
  const int n = wire_build_xvote(out, vote);
  for (int k = 0; k < max_players; ++k) {
    if (!slot_talks(k, TALK_KICK) || !can_send_to(slots[k].connection)) continue;
    NetEndpoint *e = game_server()->connection(slots[k].connection);
    if (!e) continue;
    e->queue_send(out, n);
    e->flush();
  }
}

void NetState::tell_kick(const WireKick &kick, int by, const char *name) {
  KickNews &n = kick_news[kick_news_written % KICK_NEWS];
  n = KickNews{kick.kind, kick.slot, static_cast<uint8_t>(by), kick.address, kick.seconds, {},
               static_cast<uint8_t>(kick.kind != WireKickKind::Unban && kick.slot == local_slot)};
  std::snprintf(n.name, sizeof n.name, "%.15s", name);
  ++kick_news_written;
}

void NetState::close_quietly(int c) {
  NetEndpoint *e = game_server()->connection(c);
  if (!e) return;
  for (int reads = 0; reads < NET_QUEUE && e->state == EndpointState::Connected && e->is_readable(); ++reads) {
    if (e->receive() <= 0) break;
    e->pop_received(scratch, NET_CHUNK);
  }
  drop_connection(c);
}

void NetState::apply_kick(const WireKick &kick, int by) {
  const uint32_t now = watch_clock();
  const int s = kick.slot;
  char name[16] = "";
  uint32_t seen = 0;
  if (s < max_players && s < WIRE_SLOTS && slots[s].state != SlotState::Free) {
    std::snprintf(name, sizeof name, "%.15s", slots[s].name);
    const NetEndpoint *e = is_remote_slot(s) ? game_server()->connection(slots[s].connection) : nullptr;
    seen = e != nullptr ? e->peer_address() : 0;
  }
  const bool kicked = kick.kind != WireKickKind::Ban;
  bans.add(kick.address, kick.seconds, kicked, name, now);
  // This copy may reach the removed copy at another of its addresses.
  if (seen != 0 && seen != kick.address) bans.add(seen, kick.seconds, kicked, name, now);
  tell_kick(kick, by, name);
  if (is_remote_slot(s)) close_quietly(slots[s].connection);
}

void NetState::take_kick(int s, const uint8_t *p) {
  NetEndpoint *from = game_server()->connection(slots[s].connection);
  const uint32_t address = from != nullptr ? from->peer_address() : 0;
  WireKick kick;
  if (!wire_read_xkick(p, kick) || kick.kind == WireKickKind::Refused) return;
  // The host decides who plays; in a private game every member knows the
  // password and so is one of the organisers.
  // Only the host counts a vote's end.
  if (s != host_slot && (!in_private_game() || kick.kind == WireKickKind::Voted)) {
    door_log.refuse("a kick from a player who is not the host", address, watch_clock());
    return;
  }
  if (kick.kind == WireKickKind::Unban) {
    bans.lift(kick.address);
    tell_kick(kick, s, "");
    return;
  }
  if (kick.slot == local_slot) {
    // Carried out at the frame's move (move_to_heard_game), once the
    // frame has read everything: the connections close there.
    char name[16];
    std::snprintf(name, sizeof name, "%.15s", slots[local_slot].name);
    removal_due = true;
    removed_kind = kick.kind;
    removed_seconds = kick.seconds;
    removed_host = s == host_slot ? address : wire_address_from_text(server_address);
    removed_until = nonzero(watch_clock() + kick.seconds * 1000u);
    tell_kick(kick, s, name);
    return;
  }
  apply_kick(kick, s);
}

void NetState::take_vote(int s, const uint8_t *p) {
  WireVote vote;
  if (!wire_read_xvote(p, vote)) return;
  // A vote counts for the copy that sent it, whatever slot it names.
  if (vote.voter != s) {
    const NetEndpoint *from = game_server()->connection(slots[s].connection);
    door_log.refuse("a vote in another player's name", from != nullptr ? from->peer_address() : 0,
                    watch_clock());
    return;
  }
  votes_heard[votes_heard_written % VOTES_HEARD] = vote;
  ++votes_heard_written;
}

void NetState::leave_after_removal() {
  removal_due = false;
  removed = true;
  const uint16_t port = game_port;
  leave_game();
  host_new_game(port);
  // It may search on and host, but not go back to the game that removed it.
  asks_when_alone = true;
  rejoining = false;
  drop_watch = DropWatch{0, 0, 0};
  lone_query_at = 0;
  joined_private = false;
}

void NetState::begin_barring(int c) {
  barred_[c] = 1;
  barred_since_[c] = watch_clock();
  proof_length[c] = 0;
}

// A banned copy's greeting: "ZRCR", "ZRPN", "ZRXVER", "ZRXTALK". One that
// names "kick" is told how long it is kept out; any other is just closed.
void NetState::take_barred(int c) {
  NetEndpoint *e = game_server()->connection(c);
  if (!e || e->state != EndpointState::Connected) {
    barred_[c] = 0;
    return;
  }
  int &have = proof_length[c];
  uint8_t *b = proof_bytes[c];
  for (int reads = 0; e->receive_count > 0 && reads <= NET_QUEUE; ++reads) {
    const int n = e->pop_received(scratch, NET_CHUNK);
    const int take = n < PROOF_BYTES - have ? n : PROOF_BYTES - have;
    std::memcpy(b + have, scratch, static_cast<size_t>(take));
    have += take;
    if (e->is_readable()) e->receive();
  }
  constexpr int TALK_AT = WIRE_CR.length + WIRE_PN.length + WIRE_XV.length;
  constexpr int END = TALK_AT + WIRE_XTALK.length;
  static_assert(END <= PROOF_BYTES, "the greeting does not fit");
  const uint32_t from = e->peer_address();
  const uint32_t now = watch_clock();
  const bool greeted = have >= END && wire_begins(b + TALK_AT, have - TALK_AT, WIRE_XTALK);
  if (!greeted && have < END && now - barred_since_[c] < BARRED_READ_MS) return;
  if (greeted && (wire_read_xtalk(b + TALK_AT) & TALK_KICK) != 0) {
    uint8_t out[WIRE_XKICK.length];
    e->queue_send(out, wire_build_xkick(out, WireKick{WireKickKind::Refused, 0xF, from, bans.seconds_left(from, now)}));
    e->flush();
  }
  barred_[c] = 0;
  proof_length[c] = 0;
  door_log.refuse("a banned copy", from, now);
  close_quietly(c);
}
