// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the network fuzz targets share: a private network with nothing but
// loopback, peers made of socket pairs, and the checks every run ends with.

#include <arpa/inet.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/net_state.h"

// Peer input names addresses the game connects to. The targets therefore
// run in a network namespace of their own whose only interface is loopback:
// whatever an input says, no byte can leave the machine. A target that
// cannot get one refuses to run rather than risk it.
inline void isolate_network() {
  if (unshare(CLONE_NEWNET) != 0) {
    perror("fuzz: unshare(CLONE_NEWNET) (run as root, or under 'unshare -rn')");
    abort();
  }
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  ifreq ifr;
  memset(&ifr, 0, sizeof ifr);
  strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
  if (s < 0 || ioctl(s, SIOCGIFFLAGS, &ifr) != 0) abort();
  ifr.ifr_flags = short(ifr.ifr_flags | IFF_UP);
  if (ioctl(s, SIOCSIFFLAGS, &ifr) != 0) abort();
  close(s);
  // This namespace's own settings: thousands of short connections a second
  // must not run out of ports while their closed ends wait out TIME_WAIT.
  auto set = [](const char *path, const char *value) {
    FILE *f = fopen(path, "w");
    if (f) {
      fputs(value, f);
      fclose(f);
    }
  };
  set("/proc/sys/net/ipv4/tcp_tw_reuse", "1");
  set("/proc/sys/net/ipv4/ip_local_port_range", "1024 65000");
}

// Reads fuzz input front to back; past its end every read gives zero.
struct InputCursor {
  const uint8_t *data;
  size_t size;
  size_t at;

  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint16_t u16() { return uint16_t(byte() | byte() << 8); }
  size_t left() const { return size - at; }
  // Up to n of the next bytes; returns how many there are.
  size_t take(size_t n, const uint8_t **out) {
    if (n > left()) n = left();
    *out = data + at;
    at += n;
    return n;
  }
};

inline sockaddr_in loopback_peer(uint16_t port) {
  sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

// Puts one end of a fresh socket pair into connection entry c as if the
// listener had accepted it; returns the other end (the peer's), or -1.
inline int attach_peer(NetState &net, int c) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return -1;
  NetEndpoint *e = net.game_server()->connection(c);
  if (!e) {
    close(pair[0]);
    close(pair[1]);
    return -1;
  }
  e->attach(pair[0], loopback_peer(uint16_t(40000 + c)));
  return pair[1];
}

// One table for the whole process: building one opens a dozen sockets and
// allocates its queues, which costs far more than a run. renew brings it
// back to a fresh table's contents (every connection closed) before each
// run; own_address is the one resolved at construction.
inline NetState &shared_state() {
  static NetState *shared = new NetState(8);
  return *shared;
}

inline void renew(NetState &net) {
  static char resolved[sizeof net.own_address];
  static bool saved = false;
  if (!saved) {
    memcpy(resolved, net.own_address, sizeof resolved);
    saved = true;
  }
  NetServer *server = net.game_server();
  for (int c = 0; c < server->count; ++c) server->connection(c)->close();
  for (int s = 0; s < net.max_players; ++s) {
    net.slots[s].state = SlotState::Free;
    net.slots[s].connection = -1;
    net.reset_slot(s);
    net.clear_pending(s);
  }
  for (int i = 0; i < NET_CHAT_LINES; ++i) {
    net.chat_lines[i][0] = '\0';
    net.chat_senders[i] = uint16_t(net.max_players + 1);
  }
  memset(net.obstacles, 0, sizeof net.obstacles);
  net.hit_received = 0;
  net.powerup_taken = 0;
  net.powerup_kind = NET_POWERUP_NONE;
  net.powerup_x = net.powerup_y = 0;
  net.host_slot = net.local_slot = uint16_t(net.max_players + 1);
  net.server_address[0] = '\0';
  net.game_port = 0;
  memcpy(net.own_address, resolved, sizeof resolved);
  net.quiet_limit_ms = NET_QUIET_LIMIT_MS;
  net.joining_limit_ms = NET_JOINING_LIMIT_MS;
  net.welcome_delay_ms = NET_WELCOME_DELAY_MS;
  net.query_arrived_on = 0;
}

// The roles an input gives: this copy's slot (bits 0-2) and the host's
// (bits 3-5); each slot whose bit is set in remote is another copy's, its
// connection the entry of its own number.
inline void take_roles(NetState &net, uint8_t roles, uint8_t remote) {
  net.local_slot = roles & 7;
  net.host_slot = (roles >> 3) & 7;
  net.slots[net.local_slot].state = SlotState::Local;
  for (int s = 0; s < 8; ++s) {
    if (s == net.local_slot || !(remote >> s & 1)) continue;
    net.slots[s].state = SlotState::Remote;
    net.slots[s].connection = s;
  }
}

// A stream to port on loopback, or an abort: closed with a reset, so that
// hundreds of thousands of runs leave no ports waiting out TIME_WAIT, and
// from an address of its own each time (loopback is a whole /8), so that
// a millionth connection still finds its ports free. libFuzzer's timer
// signal may cut a connect short; it goes on, and the next call tells
// when it is done (bounded: loopback answers at once).
inline int connect_fresh(uint16_t port, const char *who) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) abort();
  const linger reset{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  static uint32_t run = 0;
  sockaddr_in from = loopback_peer(0);
  from.sin_addr.s_addr = htonl(0x7F000000u | (1u + run++ % 0xFFFFF0u));
  if (bind(fd, reinterpret_cast<const sockaddr *>(&from), sizeof from) != 0) abort();
  const sockaddr_in to = loopback_peer(port);
  for (int tries = 0; connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0; ++tries) {
    if (errno == EISCONN) break;
    if ((errno != EINTR && errno != EALREADY) || tries > 100000) {
      perror(who);
      abort();
    }
  }
  return fd;
}

// A message the reader accepts builds back to the same bytes after its
// tag (traps otherwise); returns whether the reader accepted it, with the
// fields in out for the caller's own range checks.
template <class Fields>
inline bool reads_back_the_same(const WireMessage &m, const uint8_t *in, size_t n,
                                bool (*read)(const uint8_t *, Fields &), int (*build)(uint8_t *, const Fields &),
                                Fields &out) {
  if (n < size_t(m.length) || !read(in, out)) return false;
  uint8_t back[WIRE_LONGEST];
  build(back, out);
  if (memcmp(back + m.tag_length, in + m.tag_length, size_t(m.length - m.tag_length)) != 0) __builtin_trap();
  return true;
}

// Writes what the other end's buffer takes at once (all of any input
// libFuzzer makes by default), then ends the stream, so that a reader
// waiting for more sees the end at once instead of waiting out its time
// limit, and a writer with nobody reading yet never blocks.
inline void send_now_and_end(int fd, const uint8_t *data, size_t n) {
  while (n > 0) {
    ssize_t w = send(fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w <= 0) break;
    data += w;
    n -= size_t(w);
  }
  shutdown(fd, SHUT_WR);
}

// What must hold after any input: this copy keeps its own slot, the table
// stays consistent, and every name and chat line is terminated.
inline void check_state(const NetState &net, uint16_t local_slot) {
  if (net.local_slot != local_slot) __builtin_trap();
  if (local_slot < net.max_players && net.slots[local_slot].state != SlotState::Local) __builtin_trap();
  for (int s = 0; s < net.max_players; ++s) {
    const PlayerSlot &p = net.slots[s];
    if (strnlen(p.name, sizeof p.name) >= sizeof p.name) __builtin_trap();
    if (p.state != SlotState::Free && p.state != SlotState::Remote && p.state != SlotState::Local) __builtin_trap();
    if (p.state == SlotState::Remote && p.connection >= 0) {
      for (int t = s + 1; t < net.max_players; ++t)
        if (net.slots[t].state == SlotState::Remote && net.slots[t].connection == p.connection) __builtin_trap();
    }
  }
  for (int i = 0; i < NET_CHAT_LINES; ++i) {
    if (strnlen(net.chat_lines[i], WIRE_TEXT_WIDTH + 1) > WIRE_TEXT_WIDTH) __builtin_trap();
    uint16_t sender = net.chat_senders[i];
    if (sender != uint16_t(net.max_players + 1) && sender >= net.max_players) __builtin_trap();
  }
}
