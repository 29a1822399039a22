// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Scripted peers for the networking tests: a raw socket the test drives
// byte for byte, a copy hosting a game and a member of one. All traffic
// stays on loopback; every read is bounded.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "net/net_state.h"
#include "support/timer.h"
#include "support/clock.h"
#include "support/services.h"
#include "tests/net/net_test_util.h"
#include "tests/test_bytes.h"

inline sockaddr_in loopback(const char *address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = inet_addr(address);
  return a;
}

// One end of a TCP connection or a UDP socket that the test drives byte for
// byte. Every read is bounded.
struct RawPeer {
  int fd = -1;
  explicit RawPeer(int type = SOCK_STREAM) : fd(socket(AF_INET, type, 0)) {}
  explicit RawPeer(int adopted, bool) : fd(adopted) {}
  ~RawPeer() {
    if (fd >= 0) close(fd);
  }
  bool connect_to(const char *address, uint16_t port) {
    sockaddr_in a = loopback(address, port);
    return connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  }
  void send_bytes(const Bytes &b) { ::send(fd, b.data(), b.size(), MSG_NOSIGNAL); }
  // Up to n bytes, waiting at most wait_ms for each piece.
  Bytes read(size_t n, int wait_ms = 2000) {
    Bytes out;
    while (out.size() < n) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, wait_ms) <= 0) break;
      uint8_t buffer[4096];
      ssize_t r = recv(fd, buffer, std::min(sizeof buffer, n - out.size()), 0);
      if (r <= 0) break;
      out.insert(out.end(), buffer, buffer + r);
    }
    return out;
  }
  // Whether the other end closed, reading past whatever it sent before.
  bool closed_by_peer(int wait_ms = 2000) {
    for (int i = 0; i < 10000; ++i) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, wait_ms) <= 0) return false;
      uint8_t buffer[4096];
      ssize_t r = recv(fd, buffer, sizeof buffer, 0);
      if (r == 0 || (r < 0 && errno == ECONNRESET)) return true;
      if (r < 0) return false;
    }
    return false;
  }
};

inline Bytes pn(const char *name) {
  uint8_t m[WIRE_LONGEST];
  return as_bytes(m, wire_build_pn(m, name));
}
inline Bytes tag(const WireMessage &w) {
  uint8_t m[WIRE_LONGEST];
  return as_bytes(m, wire_build_tag(m, w));
}
inline bool begins(const Bytes &b, size_t at, const WireMessage &w) {
  return b.size() >= at + w.length && wire_begins(b.data() + at, w.length, w);
}

// The clock the pump reads, held by the test: set(t) makes the next pump
// see t milliseconds, whatever the real clock did meanwhile, so a test
// decides when 100 ms have passed. Puts the previous clock back at the end.
struct HeldClock {
  Clock clock;
  Clock *saved = g_clock;
  HeldClock() { g_clock = &clock; }
  ~HeldClock() { g_clock = saved; }
  void set(uint32_t ms) {
    clock.held = true;
    clock.held_at = ms;
  }
};

// A copy hosting a game on a free loopback port, its discovery on another.
struct Host {
  uint16_t port = free_port(NET_STREAM);
  NetState net{8};
  explicit Host(const char *name = "Hank") {
    net.broadcast_port = free_port(NET_DATAGRAM);
    net.set_obstacle(0, 1, 3, 100, 110);
    net.set_obstacle(14, 1, 9, 500, 400);
    net.host_new_game(port);
    net.start_listening(port);
    net.set_local_info(name, 0, 0);
  }
  // Pumps until a newcomer holds a slot (or the wait runs out).
  bool pump_until_used(int count) {
    return wait_until([&] { return net.used_slot_count() >= count; }, [&] { net.pump(); });
  }
};

// A scripted newcomer admitted by the host; returns the connection.
inline std::unique_ptr<RawPeer> admitted_newcomer(Host &h, Bytes *admission = nullptr) {
  auto peer = std::make_unique<RawPeer>();
  EXPECT_TRUE(peer->connect_to("127.0.0.1", h.port));
  peer->send_bytes(tag(WIRE_CR) + pn("Nia"));
  int before = h.net.used_slot_count();
  EXPECT_TRUE(h.pump_until_used(before + 1));
  // The host answers "ZRCAN" at once and the rest (obstacles, its name and
  // announcement, its update) on a later frame.
  const size_t want = WIRE_CAN.length + WIRE_OP.length + WIRE_PN.length + WIRE_XV.length + WIRE_UPDATE_LENGTH;
  Bytes got;
  wait_until([&] { return got.size() >= want; },
             [&] {
               h.net.pump();
               Bytes piece = peer->read(want - got.size(), 2);
               got.insert(got.end(), piece.begin(), piece.end());
             });
  if (admission) *admission = got;
  return peer;
}

// A member (slot 1 of a game hosted by slot 0) admitting a newcomer.
struct Member {
  uint16_t port = free_port(NET_STREAM);
  NetState net{8};
  Member() {
    net.local_slot = 1;
    net.host_slot = 0;
    net.slots[1].state = SlotState::Local;
    net.set_local_info("Mo", 0, 0);
    net.game_port = port;
    net.broadcast_port = free_port(NET_DATAGRAM);
    net.start_listening(port);
  }
  // The host's word ("ZRNCN") that the newcomer from 127.0.0.1 has slot s.
  void announce(int s) { net.note_newcomer_announced(s, 0x7F000001u); }
};

