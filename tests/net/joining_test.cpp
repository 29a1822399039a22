// SPDX-License-Identifier: GPL-2.0-or-later
// A game must not split while someone joins: the host and the players
// already reached keep a slow joiner, a joiner that reads the host's
// answers with exactly two receives still gets the obstacle layout, and a
// player bound in a frame hears the whole state in that frame.
#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/net/net_peers.h"

namespace {

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

// One receive, as a joiner that treats each read on its own makes it.
Bytes receive_once(int fd) {
  uint8_t buffer[NET_CHUNK];
  ssize_t n = recv(fd, buffer, sizeof buffer, 0);
  return n > 0 ? Bytes(buffer, buffer + n) : Bytes();
}

// A listed player that silently drops connection attempts: it listens at
// address:port, but its accept queue is full and nobody takes from it.
struct SilentMember {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  std::vector<std::unique_ptr<RawPeer>> fillers;
  SilentMember(const char *address, uint16_t port) {
    int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = loopback(address, port);
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    EXPECT_EQ(listen(listener, 0), 0);
    for (int i = 0; i < 4; ++i) {
      fillers.push_back(std::make_unique<RawPeer>());
      int flags = fcntl(fillers.back()->fd, F_GETFL);
      fcntl(fillers.back()->fd, F_SETFL, flags | O_NONBLOCK);
      fillers.back()->connect_to(address, port);
    }
  }
  ~SilentMember() { close(listener); }
};

// A player of the host's game that connected from the given address.
std::unique_ptr<RawPeer> player_from(const char *address, NetState &host, uint16_t port) {
  auto peer = std::make_unique<RawPeer>();
  sockaddr_in from = loopback(address, 0);
  EXPECT_EQ(bind(peer->fd, reinterpret_cast<sockaddr *>(&from), sizeof from), 0);
  EXPECT_TRUE(peer->connect_to("127.0.0.1", port));
  peer->send_bytes(tag(WIRE_CR) + pn("Pat"));
  int before = host.used_slot_count();
  EXPECT_TRUE(wait_until([&] { return host.used_slot_count() > before; }, [&] { host.pump(); }));
  return peer;
}

TEST(Joining, HostKeepsAJoinerWhoseListedPlayersDropItsConnects) {
  // The host listens on 127.0.0.1 alone, so that the two listed players
  // can hold the same port on 127.0.0.2 and 127.0.0.3.
  uint16_t port = free_port(NET_STREAM);
  NetState host(8);
  host.set_obstacle(3, 1, 2, 250, 260);
  host.host_new_game(port);
  host.set_local_info("Hank", 0, 0);
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in at = loopback("127.0.0.1", port);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);
  ASSERT_EQ(listen(fd, 20), 0);
  NetEndpoint *listener = host.game_server()->listener;
  listener->handle.close();
  listener->handle.sock = fd;
  listener->state = EndpointState::Listening;

  auto first = player_from("127.0.0.2", host, port);
  auto second = player_from("127.0.0.3", host, port);
  SilentMember silent_first("127.0.0.2", port), silent_second("127.0.0.3", port);
  pause_ms(100);  // the fillers' handshakes are done

  // The host plays on while the joiner joins; its two players keep
  // sending updates, as players do.
  std::atomic<bool> joined{false};
  std::thread frames([&] {
    uint8_t tpu[WIRE_TPU.length];
    wire_build_tpu(tpu, 1, 2);
    for (int i = 0; i < 20000 && !joined; ++i) {
      host.pump();
      if (i % 50 == 0) {
        first->send_bytes(as_bytes(tpu, sizeof tpu));
        second->send_bytes(as_bytes(tpu, sizeof tpu));
      }
      pause_ms(2);
    }
  });
  NetState joiner(8);
  joiner.host_slot = 0;
  const auto begun = std::chrono::steady_clock::now();
  bool ok = joiner.join("127.0.0.1", port, "Joe");
  const auto took = std::chrono::steady_clock::now() - begun;
  joined = true;
  frames.join();

  ASSERT_TRUE(ok);
  // The two silent players cost the join one connect limit between them,
  // not one each; the join reads no clock this test could set, so its own
  // limit is that one plus a margin for the rest of the join.
  EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), NET_CONNECT_WAIT_MS + 2000);
  ASSERT_EQ(joiner.local_slot, 3);
  EXPECT_FALSE(joiner.is_remote_slot(1));  // not reached: Free here
  EXPECT_FALSE(joiner.is_remote_slot(2));
  uint8_t present, sprite;
  uint16_t x, y;
  joiner.get_obstacle(3, present, sprite, x, y);
  EXPECT_EQ(x, 250);
  // The host kept the joiner's slot, and the joiner's first frames reach
  // it: one game, not two.
  EXPECT_TRUE(host.is_remote_slot(3));
  joiner.set_local_position(300, 301);
  EXPECT_TRUE(wait_until([&] { return host.slots[3].x == 300; },
                         [&] {
                           joiner.pump();
                           host.pump();
                         }));
  EXPECT_EQ(joiner.host_slot, 0);
  EXPECT_TRUE(joiner.is_remote_slot(0));
}

// Signals arriving all through a join (an operator asking a computer
// player for its report) cut its waits short but must not end them: it
// joins with the slot the host gives it and the host's arena.
TEST(Joining, SignalsDuringTheJoinDoNotBreakIt) {
  Host h;
  std::atomic<bool> joined{false};
  // A host slower to answer than the signals come, so that every wait of
  // the join is cut short several times.
  std::thread frames([&] {
    for (int i = 0; i < 500 && !joined; ++i) {
      h.net.pump();
      pause_ms(20);
    }
  });
  NetState joiner(8);
  joiner.host_slot = 0;
  bool ok;
  int sent;
  {
    SignalStorm storm(3);
    ok = joiner.join("127.0.0.1", h.port, "Joe");
    sent = storm.sent;
  }
  joined = true;
  frames.join();
  EXPECT_GT(sent, 10);
  ASSERT_TRUE(ok);
  EXPECT_EQ(joiner.local_slot, 1);
  uint8_t present, sprite;
  uint16_t x, y;
  ASSERT_TRUE(joiner.get_obstacle(14, present, sprite, x, y));
  EXPECT_EQ(x, 500);
}

// The silence clock held by the test: the pump sees held_ms, whatever the
// real clock does.
uint32_t held_ms = 1000;
uint32_t held_clock() { return held_ms; }

// Connections that never send a byte must not keep a game full: a game
// that is full answers no search, and everyone searching meanwhile would
// host a game of their own.
TEST(Joining, SilentConnectionsFreeTheirSlotsWithinTheQuietLimit) {
  Host h;
  h.net.watch_clock = held_clock;
  held_ms = 1000;
  std::vector<std::unique_ptr<RawPeer>> silent;
  for (int i = 0; i < 7; ++i) {
    silent.push_back(std::make_unique<RawPeer>());
    ASSERT_TRUE(silent.back()->connect_to("127.0.0.1", h.port));
  }
  ASSERT_TRUE(h.pump_until_used(8));
  h.net.pump();  // every one watched from now on
  held_ms += NET_QUIET_LIMIT_MS;
  h.net.pump();
  EXPECT_EQ(h.net.used_slot_count(), 1);
  for (auto &p : silent) EXPECT_TRUE(p->closed_by_peer(1000));
  // A real newcomer after them is admitted.
  h.net.watch_clock = timeGetTime;
  auto newcomer = admitted_newcomer(h);
  EXPECT_TRUE(h.net.is_remote_slot(1));
}

// A connection that names a free slot and then says nothing holds that
// slot on a member only as long as a real join could take; then the
// newcomer the host gives that slot is let in.
TEST(Joining, SquatterOnAMemberHoldsItsSlotNoLongerThanAJoinTakes) {
  Member m;
  m.net.watch_clock = held_clock;
  held_ms = 1000;
  uint8_t mn[WIRE_MN.length];
  Bytes claim = as_bytes(mn, wire_build_mn(mn, 4, wire_address_from_text("127.0.0.1")));
  RawPeer squatter;
  ASSERT_TRUE(squatter.connect_to("127.0.0.1", m.port));
  m.announce(4);
  squatter.send_bytes(claim);
  ASSERT_TRUE(wait_until([&] { return m.net.is_remote_slot(4); }, [&] { m.net.pump(); }));
  // A joiner may take this long to meet everyone and read the host's answers.
  held_ms += NET_CONNECT_WAIT_MS + NET_ANSWER_WAIT_MS;
  m.net.pump();
  EXPECT_TRUE(m.net.is_remote_slot(4));
  held_ms = 1000 + 15000;
  m.net.pump();
  EXPECT_FALSE(m.net.is_remote_slot(4));
  EXPECT_TRUE(squatter.closed_by_peer(1000));
  RawPeer newcomer;
  ASSERT_TRUE(newcomer.connect_to("127.0.0.1", m.port));
  m.announce(4);
  newcomer.send_bytes(claim + pn("Nia"));
  EXPECT_TRUE(wait_until([&] { return m.net.is_remote_slot(4); }, [&] { m.net.pump(); }));
  EXPECT_FALSE(newcomer.closed_by_peer(100));
}

TEST(Joining, SilenceAndABacklogCountOnlyAfterTheFirstUpdate) {
  Host h;
  h.net.quiet_limit_ms = 300;
  // Small buffers both ways, so that what the joiner does not read yet
  // soon waits in the host's backlog.
  int small = 4096;
  auto peer = std::make_unique<RawPeer>();
  setsockopt(peer->fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ASSERT_TRUE(peer->connect_to("127.0.0.1", h.port));
  peer->send_bytes(tag(WIRE_CR) + pn("Nia"));
  ASSERT_TRUE(h.pump_until_used(2));
  int c = h.net.slot_connection(1);
  NetEndpoint *e = h.net.game_server()->connection(c);
  e->stall_limit_ms = 300;
  setsockopt(e->handle.sock, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);

  // The joiner is still meeting the other players: it neither sends nor
  // reads, for longer than both limits, while the host's tank moves.
  uint16_t step = 0;
  auto frames_for = [&](int ms) {
    wait_until([] { return false; },
               [&] {
                 h.net.set_local_position(++step, 7);
                 h.net.send_chat_line("still here");
                 h.net.pump();
               },
               ms);
  };
  frames_for(800);
  EXPECT_TRUE(h.net.is_remote_slot(1));
  EXPECT_EQ(e->state, EndpointState::Connected);
  EXPECT_GT(e->backlog_length(), 0);

  // Its first update: from now on it plays, and a player that then takes
  // nothing and says nothing is given up.
  uint8_t tpu[WIRE_TPU.length];
  peer->send_bytes(as_bytes(tpu, wire_build_tpu(tpu, 5, 6)));
  EXPECT_TRUE(wait_until([&] { return !h.net.is_remote_slot(1); },
                         [&] {
                           h.net.set_local_position(++step, 7);
                           h.net.pump();
                           pause_ms(1);
                         },
                         3000));
  EXPECT_EQ(h.net.slots[0].state, SlotState::Local);
}

TEST(Joining, JoinerReadingTheAnswersWithTwoReceivesGetsTheObstacles) {
  // One joiner, or two arriving back to back (the second's admission must
  // not put anything ahead of the first's "ZROP").
  for (int count : {1, 2}) {
    SCOPED_TRACE(count);
    Host h;
    struct Joiner {
      RawPeer socket;
      int reads = 0;
      Bytes first, second;
    };
    std::vector<std::unique_ptr<Joiner>> joiners;
    auto arrive = [&] {
      joiners.push_back(std::make_unique<Joiner>());
      ASSERT_TRUE(joiners.back()->socket.connect_to("127.0.0.1", h.port));
      joiners.back()->socket.send_bytes(tag(WIRE_CR) + pn("Joe"));
    };
    arrive();
    // Frame by frame; after each one every joiner whose answer is there
    // makes its next receive.
    wait_until(
        [&] {
          if (int(joiners.size()) < count) return false;
          for (auto &j : joiners)
            if (j->reads < 2) return false;
          return true;
        },
        [&] {
          h.net.pump();
          // A joiner gets to its receive a little after the first bytes
          // came (the host makes no frame meanwhile), so the receive holds
          // everything the host sent in that frame.
          bool any = false;
          for (auto &j : joiners) any = any || (j->reads < 2 && readable(j->socket.fd));
          if (any) pause_ms(5);
          for (auto &j : joiners) {
            if (j->reads >= 2 || !readable(j->socket.fd)) continue;
            (j->reads == 0 ? j->first : j->second) = receive_once(j->socket.fd);
            ++j->reads;
          }
          if (int(joiners.size()) < count && joiners.back()->reads == 1) arrive();
        },
        3000);
    ASSERT_EQ(int(joiners.size()), count);
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      const Joiner &j = *joiners[i];
      ASSERT_GE(j.first.size(), size_t(WIRE_CAN.length));
      EXPECT_TRUE(begins(j.first, 0, WIRE_CAN));
      EXPECT_EQ(wire_get_u16(&j.first[WIRE_CAN_SLOT]), i + 1);
      ASSERT_GE(j.second.size(), size_t(WIRE_OP.length));
      ASSERT_TRUE(begins(j.second, 0, WIRE_OP));
      EXPECT_EQ(j.second[WIRE_OP_SPRITE + 14 * WIRE_OP_STRIDE], 9);
      EXPECT_EQ(wire_get_u16(&j.second[WIRE_OP_X + 14 * WIRE_OP_STRIDE]), 500);
      // The host's name follows "ZROP" (its state update is sent in the
      // same frame, but may come with a later receive).
      ASSERT_GE(j.second.size(), size_t(WIRE_OP.length + WIRE_PN.length));
      EXPECT_TRUE(begins(j.second, WIRE_OP.length, WIRE_PN));
    }
  }
}

// The watch clock of the welcome test: it moves only when the test says.
uint32_t welcome_ms = 1000;
uint32_t welcome_clock() { return welcome_ms; }

TEST(Joining, RestOfTheWelcomeWaitsTwentyMillisecondsAtLeast) {
  // A joiner woken at once by "ZRCAN" needs 20 ms to get to its second
  // receive; until then the host sends it nothing more, however many
  // frames it makes.
  Host h;
  h.net.watch_clock = welcome_clock;
  RawPeer joiner;
  ASSERT_TRUE(joiner.connect_to("127.0.0.1", h.port));
  joiner.send_bytes(tag(WIRE_CR) + pn("Joe"));
  ASSERT_TRUE(wait_until([&] { return readable(joiner.fd); }, [&] { h.net.pump(); }));
  Bytes can = joiner.read(WIRE_CAN.length);
  ASSERT_TRUE(begins(can, 0, WIRE_CAN));
  welcome_ms += 19;
  for (int frame = 0; frame < 20; ++frame) {
    h.net.pump();
    pause_ms(1);
  }
  EXPECT_FALSE(readable(joiner.fd)) << "more than \"ZRCAN\" went out 19 ms after it";
  welcome_ms += h.net.welcome_delay_ms - 19;
  h.net.pump();
  Bytes op = joiner.read(WIRE_OP.length);
  EXPECT_TRUE(begins(op, 0, WIRE_OP)) << "no \"ZROP\" once the welcome delay has passed";
}

TEST(Joining, ConnectionBoundInAFrameGetsTheWholeStateInThatFrame) {
  struct Case {
    const char *what;
    int pieces;  // "ZRMN" in this many sends, one per frame; 0: with the connection
  } cases[] = {{"with the connection", 0}, {"on a later frame", 1}, {"in two pieces", 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Member m;
    m.net.set_local_position(40, 50);
    m.net.pump();  // the own state is old news before the newcomer comes
    RawPeer newcomer;
    ASSERT_TRUE(newcomer.connect_to("127.0.0.1", m.port));
    m.announce(4);
    uint8_t mn[WIRE_MN.length];
    Bytes all = as_bytes(mn, wire_build_mn(mn, 4, wire_address_from_text("127.0.0.1"))) + pn("Nia");
    std::vector<Bytes> pieces;
    if (c.pieces == 0) {
      newcomer.send_bytes(all);
    } else if (c.pieces == 1) {
      pieces = {all};
    } else {
      pieces = {Bytes(all.begin(), all.begin() + 5), Bytes(all.begin() + 5, all.end())};
    }
    NetEndpoint *e = m.net.game_server()->connection(0);
    // Admitted with what is there; then one piece per frame until bound.
    ASSERT_TRUE(wait_until([&] { return e->state == EndpointState::Connected; }, [&] { m.net.pump(); }));
    size_t next = 0;
    wait_until([&] { return m.net.is_remote_slot(4); },
               [&] {
                 if (next < pieces.size()) {
                   newcomer.send_bytes(pieces[next++]);
                   pause_ms(5);
                 }
                 m.net.pump();
               });
    ASSERT_TRUE(m.net.is_remote_slot(4));
    // No more frames: what the newcomer gets was sent in the binding frame.
    const int update = WIRE_PN.length + WIRE_XV.length;  // the name, then the announcement
    Bytes got = newcomer.read(update + WIRE_UPDATE_LENGTH, 300);
    ASSERT_EQ(got.size(), size_t(update + WIRE_UPDATE_LENGTH));
    EXPECT_TRUE(begins(got, 0, WIRE_PN));
    EXPECT_TRUE(begins(got, WIRE_PN.length, WIRE_XV));
    ASSERT_TRUE(begins(got, update + WIRE_UPDATE_TPU, WIRE_TPU));
    EXPECT_EQ(wire_get_u16(&got[update + WIRE_UPDATE_TPU + WIRE_TPU_X]), 40);
  }
}

// Binding stamps the connection with the clock, and the silence test that
// follows in the same frame must never see that stamp as lying ahead of
// it: one tick of the millisecond clock between the two once made a
// member drop the newcomer it had just bound. Here the clock ticks on
// every reading.
uint32_t ticking_clock() {
  static uint32_t ms = 1000;
  return ++ms;
}

TEST(Joining, NewcomerJustBoundIsNeverTakenForSilent) {
  Member m;
  m.net.watch_clock = ticking_clock;
  RawPeer newcomer;
  ASSERT_TRUE(newcomer.connect_to("127.0.0.1", m.port));
  NetEndpoint *e = m.net.game_server()->connection(0);
  ASSERT_TRUE(wait_until([&] { return e->state == EndpointState::Connected; }, [&] { m.net.pump(); }));
  m.announce(4);
  uint8_t mn[WIRE_MN.length];
  newcomer.send_bytes(as_bytes(mn, wire_build_mn(mn, 4, wire_address_from_text("127.0.0.1"))) + pn("Nia"));
  wait_until([&] { return m.net.is_remote_slot(4) || e->state != EndpointState::Connected; }, [&] { m.net.pump(); });
  EXPECT_TRUE(m.net.is_remote_slot(4));
  EXPECT_EQ(e->state, EndpointState::Connected);
}

}  // namespace
