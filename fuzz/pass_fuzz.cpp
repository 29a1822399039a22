// SPDX-License-Identifier: GPL-2.0-or-later
// A private game's door, both ways: on the host, a newcomer's bytes
// through admit_connection and three pump frames, where no input can earn
// a slot (the challenge is random, the answer an HMAC under a key the
// input does not know); on a joiner with a password, join_through_host
// over the host's answers, which may begin with a "ZRXPASS".
//
// Input: byte 0 bit 0 set for the host's side; the rest is what the
// newcomer sends, or the host's answers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/net_fuzz_support.h"
#include "net/password.h"

namespace {

constexpr uint16_t NOBODY_LISTENS = 1;

// Derived once: each derivation is thousands of hashes.
const PasswordKey &fuzz_key() {
  static PasswordKey key;
  if (!key.set) key.make("fuzzing");
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  isolate_network();
  fuzz_key();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  InputCursor in{data, size, 0};
  const bool host_side = in.byte() & 1;
  const uint8_t *rest;
  const size_t n = in.take(in.left(), &rest);

  NetState &net = shared_state();
  renew(net);
  net.password = fuzz_key();
  if (host_side) {
    net.welcome_delay_ms = 0;
    net.proof_wait_ms = 0;  // the second frame's wait is over
    net.local_slot = 0;
    net.host_slot = 0;
    net.slots[0].state = SlotState::Local;
    const int newcomer = attach_peer(net, 1);
    if (newcomer < 0) abort();
    send_now_and_end(newcomer, rest, n);
    net.admit_connection(1);
    for (int frame = 0; frame < 3; ++frame) {
      net.pump();
      check_state(net, 0);
    }
    for (int s = 1; s < 8; ++s)
      if (net.slots[s].state != SlotState::Free) __builtin_trap();
    close(newcomer);
  } else {
    const uint8_t host = 1;
    net.host_slot = host;
    const int peer = attach_peer(net, host);
    if (peer < 0) abort();
    net.game_server()->connection(host)->mark_connected();
    send_now_and_end(peer, rest, n);
    const uint16_t before = net.local_slot;
    if (net.join_through_host(NOBODY_LISTENS, "fuzzer")) {
      check_state(net, net.local_slot);
      if (net.local_slot >= net.max_players) __builtin_trap();
    } else if (net.local_slot != before && net.local_slot >= net.max_players) {
      __builtin_trap();
    }
    close(peer);
  }
  renew(net);  // closes this run's connections
  return 0;
}
