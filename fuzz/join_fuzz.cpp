// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary answers from a host to join: the host's connection is one end
// of a socket pair that already holds the input and is ended after it. The
// joiner also connects to whatever players the answers list, at a port
// where nothing listens; in the private network nothing but loopback
// exists, so each of those connects fails at once.
//
// Input: byte 0 = the host's slot (low 3 bits), as the search found it;
// the rest is everything the host sends.
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/net_fuzz_support.h"

namespace {

// The game port the answers' players are looked for at.
constexpr uint16_t NOBODY_LISTENS = 1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  isolate_network();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  InputCursor in{data, size, 0};
  const uint8_t host = in.byte() & 7;
  const uint8_t *answers;
  const size_t n = in.take(in.left(), &answers);

  NetState &net = shared_state();
  renew(net);
  net.host_slot = host;
  const int peer = attach_peer(net, host);
  if (peer < 0) abort();
  net.game_server()->connection(host)->mark_connected();
  send_now_and_end(peer, answers, n);
  const uint16_t before = net.local_slot;
  if (net.join_through_host(NOBODY_LISTENS, "fuzzer")) {
    check_state(net, net.local_slot);
    if (net.local_slot >= net.max_players) __builtin_trap();
    net.pump();
    check_state(net, net.local_slot);
  } else {
    // A refused join may have taken no slot it was not given.
    if (net.local_slot != before && net.local_slot >= net.max_players) __builtin_trap();
  }
  close(peer);
  renew(net);  // closes this run's connections
  return 0;
}
