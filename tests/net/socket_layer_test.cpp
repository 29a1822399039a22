// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/socket_layer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#include "tests/net/net_test_util.h"

namespace {

// The ports the kernel hands out as source ports of outgoing connections.
void outgoing_port_range(int &low, int &high) {
  low = 32768;
  high = 60999;
  if (FILE *f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
    if (std::fscanf(f, "%d %d", &low, &high) != 2) {
      low = 32768;
      high = 60999;
    }
    std::fclose(f);
  }
}

// Binds a loopback socket to port (0: any) and gives the port it got, or 0.
uint16_t try_bind(int type, uint16_t port) {
  int s = socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  socklen_t len = sizeof a;
  const bool bound = bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
                     getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) == 0;
  close(s);
  return bound ? ntohs(a.sin_port) : 0;
}

}  // namespace

// A port found free inside the kernel's range for outgoing connections
// could become another test's source port before this test listens on it;
// outside that range only another test choosing the same port can
// collide, and each process starts its choice elsewhere.
uint16_t free_port(int type) {
  int low, high;
  outgoing_port_range(low, high);
  int first = 10000, count = low - first;
  if (count < 2000) {
    first = high + 1;
    count = 65536 - first;
  }
  if (count < 2000) return try_bind(type, 0);  // no room outside it
  static std::mt19937 pick(std::random_device{}() ^ static_cast<unsigned>(getpid()));
  for (int tries = 0; tries < 500; ++tries) {
    const uint16_t port = try_bind(type, static_cast<uint16_t>(first + pick() % count));
    if (port != 0) return port;
  }
  return 0;
}

bool wait_until(const std::function<bool()> &done, const std::function<void()> &step, int max_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  while (!done() && std::chrono::steady_clock::now() < end) {
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

namespace {

void ignore_signal(int) {}

}  // namespace

SignalStorm::SignalStorm(int interval_ms) : sent(0), target_(pthread_self()), stop_(false) {
  struct sigaction action = {};
  action.sa_handler = ignore_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the wait sees EINTR
  sigaction(SIGUSR1, &action, &old_action_);
  sender_ = std::thread([this, interval_ms] {
    for (int i = 0; i < 2000 && !stop_; ++i) {
      pthread_kill(target_, SIGUSR1);
      ++sent;
      std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms));
    }
  });
}

SignalStorm::~SignalStorm() {
  stop_ = true;
  sender_.join();
  sigaction(SIGUSR1, &old_action_, nullptr);
}

namespace {

// A listening server with one client connected and admitted on entry 0.
struct StreamPair {
  uint16_t port = free_port(NET_STREAM);
  NetServer server{2, 0, NET_STREAM};
  NetEndpoint client{NET_STREAM};

  StreamPair() {
    EXPECT_TRUE(server.listen(port));
    EXPECT_TRUE(client.connect_to("127.0.0.1", port));
    EXPECT_TRUE(wait_until([&] { return server.connection(0)->state == EndpointState::Accepted; },
                           [&] { server.poll(); }));
    server.connection(0)->mark_connected();
  }
  NetEndpoint *accepted() { return server.connection(0); }
};

// Everything that arrives on e within a short bounded wait.
int drain(NetEndpoint *e, uint8_t *out, int capacity, int expect) {
  int have = 0;
  for (int i = 0; i < 200 && have < capacity; ++i) {
    if (!e->wait_readable(have >= expect ? 50 : 500)) break;
    if (e->receive() <= 0) break;
    have += e->pop_received(out + have, capacity - have);
  }
  return have;
}

TEST(SocketLayer, LongSendIsCutToOneBuffer) {
  StreamPair p;
  static uint8_t data[3000], got[4096];
  for (int i = 0; i < 3000; ++i) data[i] = static_cast<uint8_t>(i * 7);
  EXPECT_EQ(p.client.queue_send(data, 3000), NET_CHUNK);
  EXPECT_EQ(p.client.flush(), 1);
  ASSERT_EQ(drain(p.accepted(), got, sizeof got, NET_CHUNK), NET_CHUNK);
  EXPECT_EQ(std::memcmp(got, data, NET_CHUNK), 0);
}

TEST(SocketLayer, EleventhQueuedSendIsDropped) {
  StreamPair p;
  for (int i = 0; i < NET_QUEUE; ++i) {
    uint8_t b = static_cast<uint8_t>('a' + i);
    EXPECT_EQ(p.client.queue_send(&b, 1), 1);
  }
  uint8_t extra = 'X';
  EXPECT_EQ(p.client.queue_send(&extra, 1), 0);
  EXPECT_EQ(p.client.flush(), NET_QUEUE);
  uint8_t got[64];
  ASSERT_EQ(drain(p.accepted(), got, sizeof got, NET_QUEUE), NET_QUEUE);
  EXPECT_EQ(std::memcmp(got, "abcdefghij", NET_QUEUE), 0);
}

TEST(SocketLayer, ShortPopDropsTheRestOfItsChunkOnly) {
  StreamPair p;
  NetEndpoint *e = p.accepted();
  p.client.queue_send("abcdef", 6);
  p.client.flush();
  ASSERT_TRUE(e->wait_readable(2000));
  ASSERT_EQ(e->receive(), 6);
  p.client.queue_send("xyz", 3);
  p.client.flush();
  ASSERT_TRUE(e->wait_readable(2000));
  ASSERT_EQ(e->receive(), 3);
  char out[16] = {};
  EXPECT_EQ(e->pop_received(out, 3), 3);
  EXPECT_EQ(std::string(out, 3), "abc");
  EXPECT_EQ(e->pop_received(out, sizeof out), 3);
  EXPECT_EQ(std::string(out, 3), "xyz");
}

// Signals that cut the wait short are no answer: the wait goes on for the
// time that is left and sees the data that comes later.
TEST(SocketLayer, WaitCutShortBySignalsGoesOnForTheTimeLeft) {
  StreamPair p;
  NetEndpoint *e = p.accepted();
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    p.client.queue_send("late", 4);
    p.client.flush();
  });
  bool readable;
  int sent;
  {
    SignalStorm storm(5);
    readable = e->wait_readable(3000);
    sent = storm.sent;
  }
  late.join();
  EXPECT_GT(sent, 5);
  EXPECT_TRUE(readable);
  // And a wait with nothing to read still ends when its time is up.
  ASSERT_EQ(e->receive(), 4);
  const auto begun = std::chrono::steady_clock::now();
  {
    SignalStorm storm(5);
    EXPECT_FALSE(e->wait_readable(100));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(2));
}

TEST(SocketLayer, EmptyPopLeavesAnEmptyString) {
  NetEndpoint e(NET_STREAM);
  char out[4] = {'q', 'q', 'q', 0};
  EXPECT_EQ(e.pop_received(out, sizeof out), 0);
  EXPECT_EQ(out[0], '\0');
}

TEST(SocketLayer, PollAcceptsNothingWhileEveryEntryIsInUse) {
  uint16_t port = free_port(NET_STREAM);
  NetServer server(1, 0, NET_STREAM);
  server.listen(port);
  NetEndpoint first(NET_STREAM), second(NET_STREAM);
  ASSERT_TRUE(first.connect_to("127.0.0.1", port));
  ASSERT_TRUE(wait_until([&] { return server.connection(0)->state == EndpointState::Accepted; },
                         [&] { server.poll(); }));
  uint16_t first_peer = ntohs(server.connection(0)->address.sin_port);
  ASSERT_TRUE(second.connect_to("127.0.0.1", port));  // waits in the backlog
  for (int i = 0; i < 5; ++i) server.poll();
  EXPECT_EQ(ntohs(server.connection(0)->address.sin_port), first_peer);
  EXPECT_EQ(server.connection(0)->state, EndpointState::Accepted);

  server.connection(0)->close();
  ASSERT_TRUE(wait_until([&] { return server.connection(0)->state == EndpointState::Accepted; },
                         [&] { server.poll(); }));
  EXPECT_NE(ntohs(server.connection(0)->address.sin_port), first_peer);
}

TEST(SocketLayer, ConnectWhereNobodyListensFails) {
  NetEndpoint e(NET_STREAM);
  EXPECT_FALSE(e.connect_to("127.0.0.1", free_port(NET_STREAM)));
  EXPECT_EQ(e.state, EndpointState::Closed);
}

TEST(SocketLayer, PeerThatClosesMakesTheEndpointFailed) {
  StreamPair p;
  p.client.close();
  EXPECT_TRUE(wait_until([&] { return p.accepted()->state == EndpointState::Failed; },
                         [&] { p.server.poll(); }));
}

TEST(SocketLayer, SendingToAClosedPeerFailsWithoutKillingTheProcess) {
  StreamPair p;
  p.accepted()->close();
  uint8_t data[512] = {};
  for (int i = 0; i < 50 && p.client.state != EndpointState::Failed; ++i) {
    p.client.queue_send(data, sizeof data);
    p.client.flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(p.client.state, EndpointState::Failed);
}

TEST(SocketLayer, ListenerGetsItsPortBackRightAfterAGame) {
  uint16_t port;
  {
    StreamPair p;  // the accepting side closes first and keeps TIME_WAIT
    port = p.port;
    p.accepted()->close();
    p.server.listener->close();
  }
  NetServer again(1, 0, NET_STREAM);
  again.listen(port);
  NetEndpoint client(NET_STREAM);
  EXPECT_TRUE(client.connect_to("127.0.0.1", port));
}

TEST(SocketLayer, OversizedDatagramIsDroppedAndTheReceiverGoesOn) {
  uint16_t port = free_port(NET_DATAGRAM);
  NetEndpoint receiver(NET_DATAGRAM), sender(NET_DATAGRAM);
  ASSERT_TRUE(receiver.bind_to(port));
  static uint8_t big[3000] = {};
  sender.set_destination("127.0.0.1", port);
  sender.queue_send_open(big, sizeof big);  // cut to 2048: fits
  sender.flush_to();
  // Too long for a buffer: sent straight past the queue.
  ASSERT_EQ(sender.send_datagram_to(big, sizeof big, 0x7F000001u, port), 3000);
  sender.send_datagram_to("", 0, 0x7F000001u, port);
  sender.send_datagram_to("ZRFS", 4, 0x7F000001u, port);

  int sizes[3] = {-1, -1, -1};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(receiver.wait_readable(2000));
    receiver.receive_from();
    char text[50];
    sizes[i] = receiver.pop_received_from_text(big, sizeof big, text, sizeof text);
    if (sizes[i] > 0) {
      EXPECT_STREQ(text, "127.0.0.1");
    }
  }
  // The 2048-byte one arrives; the long and the empty one leave nothing.
  EXPECT_EQ(sizes[0], NET_CHUNK);
  EXPECT_EQ(sizes[1], 0);
  EXPECT_EQ(sizes[2], 0);
  ASSERT_TRUE(receiver.wait_readable(2000));
  receiver.receive_from();
  EXPECT_EQ(receiver.pop_received(big, sizeof big), 4);
  EXPECT_EQ(receiver.state, EndpointState::Bound);
}

TEST(SocketLayer, SystemGrowsByOneAndChecksIndices) {
  NetSystem sys;
  EXPECT_EQ(sys.add_endpoint(NET_DATAGRAM), 0);
  EXPECT_EQ(sys.add_endpoint(NET_DATAGRAM), 1);
  EXPECT_EQ(sys.add_server(8, 17501, NET_STREAM), 0);
  EXPECT_NE(sys.endpoint(1), nullptr);
  EXPECT_EQ(sys.endpoint(2), nullptr);
  EXPECT_EQ(sys.endpoint(-1), nullptr);
  EXPECT_EQ(sys.server(1), nullptr);
  EXPECT_EQ(sys.server(0)->connection(8), nullptr);
  EXPECT_EQ(sys.server(0)->count, 8);
}

}  // namespace

// The interface list the search broadcasts on: loopback is there as
// 127.0.0.1 (in host order), up and without a broadcast address, and
// every directed broadcast covers its own interface's address.
TEST(SocketLayer, InterfacesListLoopbackAndTheirBroadcasts) {
  NetInterface list[NET_INTERFACES];
  const int count = net_local_interfaces(list, NET_INTERFACES);
  ASSERT_GE(count, 1);
  ASSERT_LE(count, NET_INTERFACES);
  bool loopback = false;
  for (int i = 0; i < count; ++i) {
    const NetInterface &n = list[i];
    if (n.address == INADDR_LOOPBACK) {
      loopback = true;
      EXPECT_TRUE(n.loopback);
      EXPECT_TRUE(n.up);
      EXPECT_EQ(n.broadcast, 0u);
    }
    if (n.broadcast != 0) {
      EXPECT_EQ(n.address | n.broadcast, n.broadcast) << std::hex << n.address << " " << n.broadcast;
      EXPECT_NE(n.address, n.broadcast);
    }
  }
  EXPECT_TRUE(loopback);
}

// A shorter list than the machine has fills no more than it was given.
TEST(SocketLayer, InterfacesStopAtTheRoomGiven) {
  NetInterface list[2];
  std::memset(list, 0xAB, sizeof list);
  EXPECT_EQ(net_local_interfaces(list, 1), 1);
  const unsigned char *spare = reinterpret_cast<const unsigned char *>(&list[1]);
  for (size_t i = 0; i < sizeof list[1]; ++i) ASSERT_EQ(spare[i], 0xAB);
  EXPECT_EQ(net_local_interfaces(list, 0), 0);
}
