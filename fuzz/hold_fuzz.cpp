// SPDX-License-Identifier: GPL-2.0-or-later
// "ZRXHOLD", the keeper's hold of a match: the reader on the bytes as
// they come (an accepted hold builds back to the same bytes), then the
// per-frame parser with them on one connection, which takes a hold only
// from the match's keeper and keeps it in range.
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
  net.hold = WireHold{};
  net.hold_heard = 0;
  const uint8_t roles = in.byte();
  const uint8_t remote = in.byte();
  const uint8_t selector = in.byte();
  take_roles(net, roles, remote);
  const uint8_t *rest;
  const size_t n = in.take(in.left() < NET_CHUNK ? in.left() : NET_CHUNK, &rest);

  WireHold h;
  if (reads_back_the_same(WIRE_XHOLD, rest, n, wire_read_xhold, wire_build_xhold, h) && (h.mode > 1 || h.phase > 2)) __builtin_trap();

  const int c = selector < 8 ? selector : -1;
  const int bound = c >= 0 ? net.slot_of_connection(c) : -1;
  net.parse_chunk(c, rest, int(n));
  check_state(net, net.local_slot);
  // Only the keeper holds a match; what it holds is in range. A "ZRXVER"
  // in the same chunk may make the sender the keeper, or, coming after the
  // hold, unmake it: then only the connection's binding is checked.
  const bool announces = memmem(rest, n, "ZRXVER", 6) != nullptr;
  if (net.hold_heard && (bound < 0 || (!announces && bound != net.match_keeper()))) __builtin_trap();
  if (net.hold.mode > 1 || net.hold.phase > 2) __builtin_trap();
  return 0;
}
