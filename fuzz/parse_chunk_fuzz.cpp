// SPDX-License-Identifier: GPL-2.0-or-later
// Peer bytes through the per-frame parser, in arbitrary chunks, on
// connections bound to a player slot and on ones that are not (a newcomer
// not yet admitted, or an entry number out of range).
//
// Input: byte 0 = local slot (low 3 bits) and host slot (next 3 bits);
// byte 1 = which slots hold remote players, each bound to the connection
// entry of its own number; then chunks, each a connection selector byte,
// a 16-bit length and that many bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/net_fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  isolate_network();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  InputCursor in{data, size, 0};
  // One table for the whole process (building one opens a dozen sockets),
  // brought back to a fresh table's contents before every run.
  static NetState *shared = new NetState(8);
  NetState &net = *shared;
  for (int s = 0; s < net.max_players; ++s) {
    net.reset_slot(s);
    net.slots[s].state = SlotState::Free;
    net.slots[s].connection = -1;
    net.clear_pending(s);
  }
  for (int i = 0; i < NET_CHAT_LINES; ++i) {
    net.chat_lines[i][0] = '\0';
    net.chat_senders[i] = uint16_t(net.max_players + 1);
  }
  net.hit_received = 0;
  net.powerup_taken = 0;
  net.powerup_kind = NET_POWERUP_NONE;
  net.powerup_x = net.powerup_y = 0;
  const uint8_t roles = in.byte();
  const uint8_t remote = in.byte();
  take_roles(net, roles, remote);
  const uint16_t local = net.local_slot;
  while (in.left() > 0) {
    const uint8_t selector = in.byte();
    // 0-7: the entries; 8: none (-1); 9: one past the table.
    const int c = selector % 10 < 8 ? selector % 10 : selector % 10 == 8 ? -1 : net.max_players;
    const size_t wanted = in.u16() % (2 * NET_CHUNK + 2);
    const uint8_t *chunk;
    const size_t n = in.take(wanted, &chunk);
    if (selector & 0x80) net.clear_pending(c);
    net.parse_chunk(c, chunk, int(n));
    check_state(net, local);
  }
  return 0;
}
