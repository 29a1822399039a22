// SPDX-License-Identifier: GPL-2.0-or-later
// "ZRXVOTE" from the other copies through the per-frame parser, and the
// votes heard counted as the link counts them (game/vote.h), with players
// leaving and the clock going on between the chunks. Traps when a vote
// is kept in another slot's name, when a vote passes with fewer yes
// votes than it needs, or when the table breaks.
//
// Input: byte 0 = local slot (low 3 bits), host slot (next 3); byte 1 =
// the slots of remote players; then steps: a selector byte (the chunk's
// connection in its low 3 bits; bit 3: that slot leaves first), a byte of
// seconds that pass, a 16-bit length and that many bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/net_fuzz_support.h"
#include "game/vote.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  isolate_network();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  InputCursor in{data, size, 0};
  NetState &net = shared_state();
  renew(net);
  net.votes_heard_written = 0;
  net.votes_heard_read = 0;
  const uint8_t roles = in.byte();
  const uint8_t remote = in.byte();
  take_roles(net, roles, remote);
  const uint16_t local = net.local_slot;
  VoteTally tally;
  uint32_t now = 0xFFFF0000u;  // over the clock's wrap soon
  uint32_t counted = 0;
  while (in.left() > 0) {
    const uint8_t selector = in.byte();
    now += uint32_t(in.byte()) * 1000u;
    const int c = selector & 7;
    if ((selector & 8) && c != net.local_slot) {
      net.slots[c].state = SlotState::Free;
      net.slots[c].connection = -1;
    }
    const size_t wanted = in.u16() % (2 * NET_CHUNK + 2);
    const uint8_t *chunk;
    const size_t n = in.take(wanted, &chunk);
    net.parse_chunk(c, chunk, int(n));
    check_state(net, local);
    bool in_play[VoteTally::SLOTS];
    for (int s = 0; s < VoteTally::SLOTS; ++s) in_play[s] = net.slots[s].state != SlotState::Free;
    for (; counted < net.votes_heard_written; ++counted) {
      const WireVote &v = net.votes_heard[counted % NetState::VOTES_HEARD];
      if (v.voter != c || v.voter >= 8 || v.target >= 8) __builtin_trap();
      if (!in_play[v.voter] || !in_play[v.target]) continue;
      tally.cast(v.voter, v.target, v.yes != 0, now);
    }
    const int target = tally.target();
    if (tally.settle(in_play, now) == VoteTally::Outcome::Passed && tally.yes() < VoteTally::needed(in_play, target))
      __builtin_trap();
  }
  renew(net);
  return 0;
}
