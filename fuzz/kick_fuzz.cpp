// SPDX-License-Identifier: GPL-2.0-or-later
// "ZRXKICK" from the other copies, and this copy's own orders: chunks
// through the per-frame parser on connections bound to slots (socket
// pairs, so that a removal really closes them), a removal of this copy
// carried out as the frame's move does, and kicks and unbans ordered
// here. Traps when a slot is freed on the word of a copy that may not
// order it (not the host, in a game that is not private), when a kicked
// slot is still in play, or when the table breaks.
//
// Input: byte 0 = local slot (low 3 bits), host slot (next 3), bit 6: a
// private game; byte 1 = the slots of remote players; then steps, each a
// selector byte (bit 7: an order of this copy's, else a chunk from the
// connection of slot selector & 7), and for a chunk a 16-bit length and
// that many bytes, for an order a slot byte and a seconds byte.
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/net_fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  isolate_network();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  InputCursor in{data, size, 0};
  NetState &net = shared_state();
  renew(net);
  net.bans = BanList{};
  net.removal_due = false;
  net.removed = false;
  net.removed_until = 0;
  net.removal_owed = false;
  net.kick_news_written = 0;
  net.kick_news_read = 0;
  net.votes_heard_written = 0;
  net.votes_heard_read = 0;
  const uint8_t roles = in.byte();
  const uint8_t remote = in.byte();
  net.local_slot = roles & 7;
  net.host_slot = (roles >> 3) & 7;
  const bool private_game = (roles & 0x40) != 0;
  net.password.set = private_game && net.local_slot == net.host_slot;
  net.joined_private = private_game;
  net.game_port = 17501;
  net.slots[net.local_slot].state = SlotState::Local;
  int peers[8];
  for (int s = 0; s < 8; ++s) {
    peers[s] = -1;
    net.talks_said[s] = TALK_KICK;
    if (s == net.local_slot || !(remote >> s & 1)) continue;
    peers[s] = attach_peer(net, s);
    if (peers[s] < 0) abort();
    net.game_server()->connection(s)->mark_connected();
    net.slots[s].state = SlotState::Remote;
    net.slots[s].connection = s;
  }
  uint16_t local = net.local_slot;
  for (int steps = 0; in.left() > 0 && steps < 64; ++steps) {
    const uint8_t selector = in.byte();
    if (selector & 0x80) {
      const int slot = in.byte() % 10;
      const uint32_t seconds = in.byte();
      if (selector & 0x40)
        net.order_unban(seconds < 128 ? 0 : 0x7F000001u);
      else if (net.order_kick(slot, seconds + 1, selector & 1) && net.is_remote_slot(slot))
        __builtin_trap();  // ordered, and still in play
      check_state(net, local);
      continue;
    }
    const int c = selector & 7;
    const size_t wanted = in.u16() % (2 * NET_CHUNK + 2);
    const uint8_t *chunk;
    const size_t n = in.take(wanted, &chunk);
    bool in_play[8];
    for (int s = 0; s < 8; ++s) in_play[s] = net.is_remote_slot(s);
    const bool may = c == net.host_slot || net.in_private_game();
    const bool bound = net.is_remote_slot(c);
    net.parse_chunk(c, chunk, int(n));
    if (!may || !bound)
      for (int s = 0; s < 8; ++s)
        if (in_play[s] && !net.is_remote_slot(s)) __builtin_trap();
    if (net.removal_due) {
      // The frame's move: this copy hosts a game of its own now.
      if (!may || !bound || net.move_to_heard_game("fuzzer")) __builtin_trap();
      local = net.local_slot;
      if (local != 0 || net.host_slot != 0 || net.used_slot_count() != 1) __builtin_trap();
    }
    check_state(net, local);
  }
  for (int s = 0; s < 8; ++s)
    if (peers[s] >= 0) close(peers[s]);
  net.password.set = false;
  net.joined_private = false;
  renew(net);
  return 0;
}
