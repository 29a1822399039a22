// SPDX-License-Identifier: GPL-2.0-or-later
// The extensions' datagrams on the search port: a game's "ZRXASK" and the
// "ZRXGAME" answers to its own (NetState::note_room_datagram), a watcher's
// "ZRXWASK" (answer_watch_ask), and the members' "ZRXWHO" answers as a
// watcher reads them (WatchClient::poll_offers) and picks among them.
//
// Input: byte 0 = this copy's slot (low 3 bits) and the host's (next 3);
// then datagrams, each a selector byte (low 2 bits: 0 to the game's
// search answers, 1 a watcher's question, 2 a member's answer to the
// watcher, 3 the source address of the datagrams to the game from here on), a length byte and that many bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <sys/time.h>

#include "fuzz/net_fuzz_support.h"
#include "net/watch.h"

namespace {

constexpr uint16_t GAME_PORT = 31000;
constexpr uint16_t SEARCH_PORT = 31100;

WatchClient &shared_watcher() {
  static WatchClient *watcher = new WatchClient();
  return *watcher;
}

// A socket standing for the members: the watcher's question comes to it
// (which tells the watcher's port), and the input's answers leave from it.
struct Members {
  int fd = -1;
  uint16_t watcher_port = 0;
};

Members &members() {
  static Members m;
  if (m.fd >= 0) return m;
  m.fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in here = loopback_peer(SEARCH_PORT);
  if (m.fd < 0 || bind(m.fd, reinterpret_cast<sockaddr *>(&here), sizeof here) != 0) abort();
  timeval wait{1, 0};
  setsockopt(m.fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  shared_watcher().ask(SEARCH_PORT, "127.0.0.1");
  uint8_t question[64];
  for (int i = 0; i < 4 && m.watcher_port == 0; ++i) {
    const ssize_t n = recv(m.fd, question, sizeof question, 0);
    if (n >= WIRE_XWASK.length && wire_begins(question, int(n), WIRE_XWASK))
      wire_read_xwask(question, m.watcher_port);
  }
  if (m.watcher_port == 0) abort();
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  isolate_network();
  members();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  InputCursor in{data, size, 0};
  NetState &net = shared_state();
  renew(net);
  const uint8_t roles = in.byte();
  net.local_slot = roles & 7;
  net.host_slot = (roles >> 3) & 7;
  net.slots[net.local_slot].state = SlotState::Local;
  if (net.host_slot != net.local_slot) {
    net.slots[net.host_slot].state = SlotState::Remote;
    net.slots[net.host_slot].connection = net.host_slot;
  }
  net.game_port = GAME_PORT;
  net.watch_port = GAME_PORT + WATCH_PORT_OFFSET;
  std::strcpy(net.query_source, "127.0.0.1");
  std::strcpy(net.server_address, "127.0.0.1");
  net.room_replies_until = 1;
  net.heard_room_count = 0;
  WatchClient &watcher = shared_watcher();
  watcher.offer_count = 0;
  uint32_t source = 0x7F000002u;
  while (in.left() > 0) {
    const uint8_t selector = in.byte();
    const uint8_t *datagram;
    const int n = int(in.take(in.byte(), &datagram));
    switch (selector & 3) {
      case 0:
        net.note_room_datagram(datagram, n, source);
        break;
      case 1:
        net.answer_watch_ask(datagram, n);
        break;
      case 2: {
        const sockaddr_in to = loopback_peer(members().watcher_port);
        sendto(members().fd, datagram, size_t(n), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        const int count = watcher.poll_offers();
        if (count < 0 || count > 32) __builtin_trap();
        break;
      }
      default:
        source = n >= 4 ? wire_get_address(datagram) : source;
        break;
    }
    check_state(net, net.local_slot);
    if (net.heard_room_count < 0 || net.heard_room_count > ROOM_GAMES) __builtin_trap();
    for (int i = 0; i < net.heard_room_count; ++i)
      if (net.heard_rooms[i].port != GAME_PORT || net.heard_rooms[i].host_slot >= net.max_players) __builtin_trap();
  }
  const int count = watcher.offer_count;
  const int picks[] = {pick_watch_server(watcher.offers, count), pick_line_keeper(watcher.offers, count),
                       full_game_offer(watcher.offers, count)};
  for (int p : picks)
    if (p < -1 || p >= count) __builtin_trap();
  // What the watcher's own question and the members' answers to a watcher
  // left on the members' socket is read away, so that it never fills.
  uint8_t drain[512];
  while (recv(members().fd, drain, sizeof drain, MSG_DONTWAIT) > 0) {
  }
  net.room_replies_until = 0;
  net.watch_port = 0;
  return 0;
}
