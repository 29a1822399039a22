// SPDX-License-Identifier: GPL-2.0-or-later
// Lost, frozen and slow peers, and ports another program holds: a frame
// never waits on a peer, a peer that stops taking data or goes silent is
// given up, a short pause is not.
#include <fcntl.h>
#include <netinet/tcp.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/net/net_peers.h"

namespace {

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A game connection on entry 0 whose far end (peer) the test reads, or not.
struct Link {
  uint16_t port = free_port(NET_STREAM);
  NetServer server{1, 0, NET_STREAM};
  RawPeer peer;
  NetEndpoint *e = nullptr;
  Link() {
    server.listen(port);
    // Small buffers on the far end, so that a peer that stops reading
    // fills them quickly.
    int small = 4096;
    setsockopt(peer.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    EXPECT_TRUE(peer.connect_to("127.0.0.1", port));
    wait_until([&] { return server.connection(0)->state == EndpointState::Accepted; },
               [&] { server.poll(); });
    e = server.connection(0);
    e->mark_connected();
    setsockopt(e->handle.sock, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  }
  // Queues and flushes numbered 100-byte messages until the socket holds
  // some back (at most `most` of them); returns how many were sent.
  int send_until_held_back(int first, int most) {
    int n = 0;
    while (n < most && e->backlog_length() == 0) send_numbered(first + n++);
    return n;
  }
  void send_numbered(int number) {
    uint8_t m[100];
    std::memset(m, 'a' + number % 26, sizeof m);
    std::snprintf(reinterpret_cast<char *>(m), sizeof m, "#%07d", number);
    e->queue_send(m, sizeof m);
    e->flush();
  }
};

TEST(faults, SendsToAPeerThatStopsReadingNeverWaitAndArriveWholeAndInOrder) {
  Link link;
  // Without the backlog this loop would block in send once the peer's
  // buffers are full.
  int sent = link.send_until_held_back(0, 100000);
  ASSERT_GT(link.e->backlog_length(), 0);
  for (int i = 0; i < 500; ++i) link.send_numbered(sent + i);  // more than the backlog holds
  sent += 500;
  EXPECT_EQ(link.e->state, EndpointState::Connected);

  // The peer reads again: every message that arrives is whole, and they
  // come in order (the ones that found the backlog full are missing whole).
  Bytes got;
  wait_until([&] { return link.e->backlog_length() == 0; },
             [&] {
               Bytes piece = link.peer.read(65536, 20);
               got.insert(got.end(), piece.begin(), piece.end());
               link.e->flush();
             },
             5000);
  Bytes rest = link.peer.read(1 << 20, 100);
  got.insert(got.end(), rest.begin(), rest.end());
  ASSERT_EQ(got.size() % 100, 0u);
  int previous = -1;
  for (size_t at = 0; at < got.size(); at += 100) {
    ASSERT_EQ(got[at], '#') << at;
    int number = std::stoi(std::string(reinterpret_cast<char *>(&got[at + 1]), 7));
    ASSERT_GT(number, previous);
    ASSERT_LT(number, sent);
    previous = number;
  }
  EXPECT_GT(got.size() / 100, 100u);
  EXPECT_EQ(link.e->state, EndpointState::Connected);
}

TEST(faults, PeerThatLeavesDataWaitingForTheStallLimitFailsOneThatCatchesUpDoesNot) {
  Link link;
  link.e->stall_limit_ms = 600;
  int sent = link.send_until_held_back(0, 100000);
  ASSERT_GT(link.e->backlog_length(), 0);
  // A short pause, then the peer reads: the limit starts again.
  pause_ms(300);
  link.peer.read(1 << 20, 50);
  link.e->flush();
  pause_ms(400);
  link.e->flush();
  EXPECT_EQ(link.e->state, EndpointState::Connected);
  // Now it reads nothing for longer than the limit while updates keep
  // coming, as they do in a game.
  int next = sent + link.send_until_held_back(sent, 100000);
  wait_until([&] { return link.e->state == EndpointState::Failed; },
             [&] {
               link.send_numbered(next++);
               link.server.poll();
               pause_ms(5);
             },
             3000);
  EXPECT_EQ(link.e->state, EndpointState::Failed);
}

TEST(faults, GameConnectionsProbeTheirPeer) {
  Link link;
  NetEndpoint client(NET_STREAM);
  ASSERT_TRUE(client.connect_to("127.0.0.1", link.port));
  for (int sock : {link.e->handle.sock, client.handle.sock}) {
    int keepalive = 0;
    unsigned user_timeout = 0;
    socklen_t n = sizeof keepalive;
    getsockopt(sock, SOL_SOCKET, SO_KEEPALIVE, &keepalive, &n);
    n = sizeof user_timeout;
    getsockopt(sock, IPPROTO_TCP, TCP_USER_TIMEOUT, &user_timeout, &n);
    EXPECT_EQ(keepalive, 1);
    EXPECT_GT(user_timeout, 0u);
    EXPECT_LE(user_timeout, 15000u);
  }
}

TEST(faults, ConnectGivesUpOnAnAddressThatDoesNotAnswer) {
  // A listener whose accept queue is full drops further connection
  // attempts unanswered, like a machine that is gone.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback("127.0.0.1", 0);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  socklen_t length = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr *>(&a), &length);
  ASSERT_EQ(listen(listener, 0), 0);
  uint16_t port = ntohs(a.sin_port);
  std::vector<std::unique_ptr<RawPeer>> fillers;
  for (int i = 0; i < 4; ++i) {
    fillers.push_back(std::make_unique<RawPeer>());
    int flags = fcntl(fillers.back()->fd, F_GETFL);
    fcntl(fillers.back()->fd, F_SETFL, flags | O_NONBLOCK);
    fillers.back()->connect_to("127.0.0.1", port);
  }
  pause_ms(100);
  NetEndpoint e(NET_STREAM);
  EXPECT_FALSE(e.connect_to("127.0.0.1", port));
  EXPECT_EQ(e.state, EndpointState::Closed);
  close(listener);
}

TEST(faults, PumpDropsASilentPlayerButNotAShortPause) {
  Host h;
  // The pauses below are an eighth of the limit: a loaded machine that
  // stalls this process for a second still keeps them short of it.
  h.net.quiet_limit_ms = 2500;
  auto peer = admitted_newcomer(h);
  ASSERT_TRUE(h.net.is_remote_slot(1));
  // Quiet for less than the limit, twice, with an update between.
  auto pump_for = [&](int ms) { wait_until([] { return false; }, [&] { h.net.pump(); }, ms); };
  pump_for(300);
  uint8_t tpu[WIRE_TPU.length];
  peer->send_bytes(as_bytes(tpu, wire_build_tpu(tpu, 10, 20)));
  pump_for(300);
  EXPECT_TRUE(h.net.is_remote_slot(1));
  EXPECT_EQ(h.net.slots[1].x, 10);
  // Then silent for good: the slot is freed and the connection closed.
  EXPECT_TRUE(wait_until([&] { return !h.net.is_remote_slot(1); }, [&] { h.net.pump(); }, 15000));
  EXPECT_EQ(h.net.game_server()->connection(1)->state, EndpointState::Closed);
  EXPECT_EQ(h.net.slots[0].state, SlotState::Local);
  EXPECT_TRUE(peer->closed_by_peer());
}

TEST(faults, TakenPortsAreNamedOnStderrAndTheGameStillStarts) {
  uint16_t game_port = free_port(NET_STREAM);
  uint16_t search_port = free_port(NET_DATAGRAM);
  RawPeer tcp, udp(SOCK_DGRAM);
  sockaddr_in a = loopback("0.0.0.0", game_port);
  ASSERT_EQ(bind(tcp.fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  ASSERT_EQ(listen(tcp.fd, 1), 0);
  a = loopback("0.0.0.0", search_port);
  ASSERT_EQ(bind(udp.fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);

  NetState net(8);
  net.broadcast_port = search_port;
  testing::internal::CaptureStderr();
  net.start_listening(game_port);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("armorlink: TCP port " + std::to_string(game_port) + " is in use by another program"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("armorlink: UDP port " + std::to_string(search_port) + " is in use by another program"),
            std::string::npos)
      << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2);
  EXPECT_TRUE(net.join("0.0.0.0", game_port, "Solo"));
  net.pump();
  EXPECT_EQ(net.slots[0].state, SlotState::Local);

  // With free ports nothing is said.
  NetState other(8);
  other.broadcast_port = free_port(NET_DATAGRAM);
  testing::internal::CaptureStderr();
  other.start_listening(free_port(NET_STREAM));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
