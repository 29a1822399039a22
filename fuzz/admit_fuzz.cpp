// SPDX-License-Identifier: GPL-2.0-or-later
// A newcomer's bytes through admit_connection, on the host (which assigns
// the slot and then reads the newcomer like any player) and on a member
// (which learns the newcomer's slot from its first message), followed by
// two frames of the per-frame exchange.
//
// Input: byte 0 = local slot (low 3 bits), host slot (next 3 bits), and
// bit 6 set for the host's side (the host slot is then the local one);
// byte 1 = which slots already hold remote players; byte 2 = the connection
// entry the newcomer arrives on; the rest is what the newcomer sends.
//
// Every peer is one end of a socket pair, and one table serves every run
// (renewed before each), so a run costs no connection set-up.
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
  const uint8_t roles = in.byte();
  const uint8_t remote = in.byte();
  const uint8_t entry = in.byte();

  NetState &net = shared_state();
  renew(net);
  // The host's answers after "ZRCAN" go out on the next frame, so that the
  // two frames below see them too.
  net.welcome_delay_ms = 0;
  net.local_slot = roles & 7;
  net.host_slot = roles & 0x40 ? net.local_slot : (roles >> 3) & 7;
  net.slots[net.local_slot].state = SlotState::Local;
  int peers[8];
  for (int s = 0; s < 8; ++s) {
    peers[s] = -1;
    if (s == net.local_slot || !(remote >> s & 1)) continue;
    peers[s] = attach_peer(net, s);
    net.game_server()->connection(s)->mark_connected();
    net.slots[s].state = SlotState::Remote;
    net.slots[s].connection = s;
  }
  // The newcomer comes in on an entry no player holds (the listener only
  // ever fills a closed one).
  int c = -1;
  for (int k = 0; k < 8 && c < 0; ++k) {
    int candidate = (entry + k) % 8;
    if (peers[candidate] < 0 && candidate != net.local_slot) c = candidate;
  }
  if (c < 0) c = net.local_slot;  // every other entry holds a player
  const uint16_t local = net.local_slot;

  const int newcomer = attach_peer(net, c);
  if (newcomer < 0) abort();
  peers[c] = newcomer;
  const uint8_t *rest;
  const size_t n = in.take(in.left(), &rest);
  send_now_and_end(newcomer, rest, n);

  net.admit_connection(c);
  check_state(net, local);
  net.pump();
  check_state(net, local);
  net.pump();
  check_state(net, local);

  // No newcomer can take over a slot another player holds: each keeps its
  // connection unless it was dropped (which frees the slot).
  for (int s = 0; s < 8; ++s) {
    if (s == c || peers[s] < 0) continue;
    const PlayerSlot &p = net.slots[s];
    if (p.state != SlotState::Free && !(p.state == SlotState::Remote && p.connection == s)) __builtin_trap();
  }

  for (int fd : peers)
    if (fd >= 0) close(fd);
  renew(net);  // closes this run's connections
  return 0;
}
