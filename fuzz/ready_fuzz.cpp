// SPDX-License-Identifier: GPL-2.0-or-later
// "ZRXREADY", a player's word on the match held: the reader on the bytes
// as they come (an accepted word builds back to the same bytes), then the
// per-frame parser with them on one connection, which takes a word only
// from a slot bound there and keeps it in range.
//
// Input: byte 0 = local slot (low 3 bits) and host slot (next 3 bits);
// byte 1 = which slots hold remote players, each bound to the connection
// entry of its own number; byte 2 = the connection the rest comes on
// (0-7, or 8 and on: an entry nobody is bound to); the rest, parsed in
// one chunk.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/net_fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  isolate_network();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  InputCursor in{data, size, 0};
  NetState &net = shared_state();
  renew(net);
  const uint8_t roles = in.byte();
  const uint8_t remote = in.byte();
  const uint8_t selector = in.byte();
  take_roles(net, roles, remote);
  const uint8_t *rest;
  const size_t n = in.take(in.left() < NET_CHUNK ? in.left() : NET_CHUNK, &rest);

  WireReady r;
  if (reads_back_the_same(WIRE_XREADY, rest, n, wire_read_xready, wire_build_xready, r) && (r.ready > 1)) __builtin_trap();

  const int c = selector < 8 ? selector : -1;
  const int bound = c >= 0 ? net.slot_of_connection(c) : -1;
  net.parse_chunk(c, rest, int(n));
  check_state(net, net.local_slot);
  for (int s = 0; s < WIRE_SLOTS; ++s) {
    if (net.ready_said[s] && s != bound) __builtin_trap();
    if (net.ready_heard[s].ready > 1) __builtin_trap();
  }
  return 0;
}
