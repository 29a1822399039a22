// SPDX-License-Identifier: GPL-2.0-or-later
// The extensions' messages in play, through the per-frame parser: "ZRXVER",
// "ZRXTALK", "ZRXMATCH", "ZRXARENA", "ZRXTEAM", "ZRXMOVE", "ZRXWN", and the
// door's "ZRXPASS" and "ZRXPROOF" arriving late. Each slot's word on the
// match and on "ZRXTALK" comes from the input, as a recording keeps it, so
// that the branches taken for a peer that speaks them are reached without
// depending on what an earlier run's connections said.
//
// Input: byte 0 = local slot (low 3 bits) and host slot (next 3 bits);
// byte 1 = which slots hold remote players; byte 2 = which of them speak
// the match; byte 3 = the "ZRXTALK" bits they all named; then chunks as
// parse_chunk reads them (connection selector, 16-bit length, bytes).
#include <cstddef>
#include <cstdint>

#include "fuzz/net_fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  isolate_network();
  return 0;
}

namespace {

// The teams index tables by mode and team: what the reader lets through
// must be in range. (A match phase other than 1 reads as playing, and a
// watcher count as it is: neither indexes anything.)
void check_extensions(const NetState &net) {
  if (net.teams_heard) {
    if (net.teams.mode > 2) __builtin_trap();
    for (int s = 0; s < WIRE_SLOTS; ++s)
      if (net.teams.team[s] > 2) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  InputCursor in{data, size, 0};
  NetState &net = shared_state();
  renew(net);
  net.teams = WireTeams{};
  net.teams_heard = 0;
  net.match = WireMatch{};
  net.match_heard = 0;
  net.arena_heard = 0;
  net.merging = false;
  for (int c = 0; c < WIRE_SLOTS; ++c) net.watch_heard[c] = 0;
  const uint8_t roles = in.byte();
  const uint8_t remote = in.byte();
  const uint8_t match = in.byte();
  const uint8_t talks = in.byte();
  net.local_slot = roles & 7;
  net.host_slot = (roles >> 3) & 7;
  net.slots[net.local_slot].state = SlotState::Local;
  for (int s = 0; s < 8; ++s) {
    net.speaks_match_said[s] = int8_t(match >> s & 1);
    net.talks_said[s] = talks & 0x0F;
    if (s == net.local_slot || !(remote >> s & 1)) continue;
    net.slots[s].state = SlotState::Remote;
    net.slots[s].connection = s;
  }
  const uint16_t local = net.local_slot;
  while (in.left() > 0) {
    const uint8_t selector = in.byte();
    const int c = selector % 10 < 8 ? selector % 10 : selector % 10 == 8 ? -1 : net.max_players;
    const size_t wanted = in.u16() % (2 * NET_CHUNK + 2);
    const uint8_t *chunk;
    const size_t n = in.take(wanted, &chunk);
    if (selector & 0x80) net.clear_pending(c);
    net.parse_chunk(c, chunk, int(n));
    check_state(net, local);
    check_extensions(net);
  }
  for (int s = 0; s < WIRE_SLOTS; ++s) {
    net.speaks_match_said[s] = -1;
    net.talks_said[s] = -1;
  }
  return 0;
}
