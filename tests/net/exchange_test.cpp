// SPDX-License-Identifier: GPL-2.0-or-later
// Admission, join, the per-frame exchange and discovery, over loopback with
// real NetStates and small scripted peers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/net_state.h"
#include "tests/net/net_peers.h"

namespace {

TEST(Join, WithNoGameThisCopyHosts) {
  NetState net(8);
  EXPECT_TRUE(net.join("0.0.0.0", 17501, "Solo"));
  EXPECT_EQ(net.local_slot, 0);
  EXPECT_EQ(net.host_slot, 0);
  EXPECT_STREQ(net.server_address, net.own_address);
  EXPECT_EQ(net.slots[0].state, SlotState::Local);
  EXPECT_EQ(net.game_server()->connection(0)->state, EndpointState::Closed);
}

TEST(Admission, NewcomerGetsSlotListObstaclesNameThenAnUpdate) {
  Host h;
  Bytes got;
  auto peer = admitted_newcomer(h, &got);
  ASSERT_EQ(got.size(), size_t(47 + 94 + 19 + 30 + 67));
  ASSERT_TRUE(begins(got, 0, WIRE_CAN));
  EXPECT_EQ(wire_get_u16(&got[WIRE_CAN_SLOT]), 1);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(wire_get_address(&got[WIRE_CAN_ADDRESS + 5 * k]), 0u);
  ASSERT_TRUE(begins(got, 47, WIRE_OP));
  EXPECT_EQ(got[47 + 4 + 6 * 14 + 1], 9);
  EXPECT_EQ(wire_get_u16(&got[47 + 4 + 6 * 14 + 2]), 500);
  ASSERT_TRUE(begins(got, 141, WIRE_PN));
  EXPECT_EQ(std::string(reinterpret_cast<char *>(&got[145])), "Hank");
  // Right after its name, the host says what it speaks.
  ASSERT_TRUE(begins(got, 160, WIRE_XV));
  EXPECT_TRUE(wire_xv_speaks(&got[160], "match"));
  ASSERT_TRUE(begins(got, 190, WIRE_PIU));
  EXPECT_TRUE(begins(got, 190 + WIRE_UPDATE_TPU, WIRE_TPU));
  EXPECT_EQ(got[190 + WIRE_UPDATE_END], 0);
  EXPECT_TRUE(h.net.is_remote_slot(1));

  // The name that followed "ZRCR" is read by the parser on a later frame.
  EXPECT_TRUE(wait_until([&] { return std::strcmp(h.net.slots[1].name, "Nia") == 0; },
                         [&] { h.net.pump(); }));
}

TEST(Admission, SecondNewcomerSeesTheFirstAndTheFirstHearsOfIt) {
  Host h;
  auto first = admitted_newcomer(h);
  Bytes got;
  auto second = admitted_newcomer(h, &got);
  EXPECT_EQ(wire_get_u16(&got[WIRE_CAN_SLOT]), 2);
  EXPECT_EQ(wire_get_address(&got[WIRE_CAN_ADDRESS + 5 * 1]), 0x7F000001u);
  EXPECT_EQ(wire_get_address(&got[WIRE_CAN_ADDRESS + 5 * 0]), 0u);  // the host's own slot
  // The first one's stream: a keep-alive or two, then "ZRNCN" somewhere.
  Bytes stream = first->read(4096, 300);
  bool told = false;
  for (size_t i = 0; i + WIRE_NCN.length <= stream.size(); ++i)
    if (begins(stream, i, WIRE_NCN) && wire_get_u16(&stream[i + WIRE_NCN_SLOT]) == 2) told = true;
  EXPECT_TRUE(told);
}

TEST(Admission, FullGameClosesTheNewcomerWithoutChangingSlots) {
  Host h;
  for (int s = 1; s < 8; ++s) h.net.slots[s].state = SlotState::Remote;  // seven players
  RawPeer peer;
  ASSERT_TRUE(peer.connect_to("127.0.0.1", h.port));
  // Frames until one has accepted the connection and closed it at once.
  wait_until([&] {
    pollfd p{peer.fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  }, [&] { h.net.pump(); });
  EXPECT_TRUE(peer.closed_by_peer());
  EXPECT_EQ(h.net.used_slot_count(), 8);
  for (int s = 1; s < 8; ++s) EXPECT_EQ(h.net.slots[s].connection, -1);
}

TEST(Admission, MemberBindsTheSlotTheNewcomerNames) {
  struct Case {
    const char *what;
    uint16_t slot;
    const char *reported;  // the address the newcomer says it reached
    int pieces;            // "ZRMN" sent in this many writes
    bool bound;
  } cases[] = {
      {"whole", 2, "127.0.0.1", 1, true},
      {"split", 2, "127.0.0.1", 3, true},
      {"another address reported", 2, "10.1.2.3", 1, true},
      {"own slot", 1, "127.0.0.1", 1, false},
      {"out of range", 8, "127.0.0.1", 1, false},
      {"slot in use", 3, "127.0.0.1", 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Member m;
    m.net.slots[3].state = SlotState::Remote;  // held by a player with no connection here
    m.announce(c.slot);
    std::snprintf(m.net.own_address, sizeof m.net.own_address, "192.0.2.2");
    RawPeer peer;
    ASSERT_TRUE(peer.connect_to("127.0.0.1", m.port));
    uint8_t mn[WIRE_MN.length];
    wire_build_mn(mn, c.slot, wire_address_from_text(c.reported));
    Bytes all = as_bytes(mn, sizeof mn) + pn("Nia");
    if (c.pieces == 1) {
      peer.send_bytes(all);
    } else {
      std::thread writer([&] {
        peer.send_bytes(Bytes(all.begin(), all.begin() + 3));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        peer.send_bytes(Bytes(all.begin() + 3, all.begin() + 8));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        peer.send_bytes(Bytes(all.begin() + 8, all.end()));
      });
      // The member does not wait for the pieces: its frames go on.
      wait_until([&] { return m.net.game_server()->connection(0)->state == EndpointState::Connected; },
                 [&] { m.net.pump(); });
      writer.join();
    }
    NetEndpoint *e = m.net.game_server()->connection(0);
    int pumps = 0;
    wait_until([&] { return pumps > 0 && (m.net.is_remote_slot(2) || e->state == EndpointState::Closed); },
               [&] {
                 m.net.pump();
                 ++pumps;
               });
    EXPECT_EQ(m.net.is_remote_slot(2), c.bound);
    EXPECT_EQ(m.net.slots[1].state, SlotState::Local);
    EXPECT_EQ(m.net.slots[3].state, SlotState::Remote);
    EXPECT_EQ(m.net.slots[3].connection, -1);
    if (c.bound) {
      // Only an address this end of the connection confirms becomes the own one.
      EXPECT_STREQ(m.net.own_address, std::strcmp(c.reported, "127.0.0.1") == 0 ? "127.0.0.1" : "192.0.2.2");
      wait_until([&] { return m.net.slots[2].name[0] != 0; }, [&] { m.net.pump(); });
      EXPECT_STREQ(m.net.slots[2].name, "Nia");  // what followed "ZRMN" is kept
      Bytes got = peer.read(WIRE_PN.length);
      ASSERT_TRUE(begins(got, 0, WIRE_PN));
      EXPECT_EQ(std::string(reinterpret_cast<char *>(&got[4])), "Mo");
    } else {
      // A newcomer that does not introduce itself properly is sent away.
      EXPECT_EQ(e->state, EndpointState::Closed);
      EXPECT_TRUE(peer.closed_by_peer());
      EXPECT_STREQ(m.net.own_address, "192.0.2.2");
    }
  }
}

// An update at time t on every connection (the whole state marked
// changed), read off the given peers.
void update_everyone_at(Host &h, HeldClock &clock, uint32_t t, std::initializer_list<RawPeer *> peers) {
  clock.set(t);
  h.net.mark_local_changed();
  h.net.pump();
  for (RawPeer *p : peers) EXPECT_EQ(p->read(WIRE_UPDATE_LENGTH).size(), size_t(WIRE_UPDATE_LENGTH));
}

TEST(Exchange, CadenceEventsAndChat) {
  HeldClock clock;
  Host h;
  auto peer = admitted_newcomer(h);
  update_everyone_at(h, clock, 50000, {peer.get()});
  // Nothing changed and less than 100 ms passed: no update.
  for (uint32_t t : {50000u, 50001u, 50099u}) {
    clock.set(t);
    h.net.pump();
    EXPECT_TRUE(peer->read(1, 30).empty()) << t;
  }
  // A change goes out on the next frame, and a keep-alive 100 ms after it.
  h.net.set_local_position(77, 88);
  clock.set(50099);
  h.net.pump();
  Bytes update = peer->read(WIRE_UPDATE_LENGTH);
  ASSERT_TRUE(begins(update, WIRE_UPDATE_TPU, WIRE_TPU));
  EXPECT_EQ(wire_get_u16(&update[WIRE_UPDATE_TPU + WIRE_TPU_X]), 77);
  clock.set(50198);
  h.net.pump();
  EXPECT_TRUE(peer->read(1, 30).empty());
  clock.set(50199);
  h.net.pump();
  EXPECT_EQ(peer->read(WIRE_UPDATE_LENGTH).size(), size_t(WIRE_UPDATE_LENGTH));
  // So does the host's power-up, placed or taken away: the players must
  // not go on picking up one that is gone.
  for (int16_t kind : {int16_t(0x010), int16_t(0x010), int16_t(NET_POWERUP_NONE)}) {
    const bool changed = kind != h.net.powerup_kind;
    h.net.set_powerup(kind, 30, 40);
    h.net.pump();
    update = peer->read(WIRE_UPDATE_LENGTH, changed ? 2000 : 30);
    ASSERT_EQ(update.size(), changed ? size_t(WIRE_UPDATE_LENGTH) : 0u) << kind;
    if (changed) {
      EXPECT_EQ(wire_get_u16(&update[WIRE_UPDATE_PUU + WIRE_PUU_KIND]), uint16_t(kind));
    }
  }

  h.net.send_hit(1);
  h.net.send_hit(5);  // nobody there
  h.net.send_powerup_taken();
  h.net.send_chat_line("hi all");
  Bytes events = peer->read(5 + 9 + 106);
  ASSERT_EQ(events.size(), size_t(120));
  EXPECT_TRUE(begins(events, 0, WIRE_HIT));
  EXPECT_TRUE(begins(events, 5, WIRE_PUTAKEN));
  ASSERT_TRUE(begins(events, 14, WIRE_PM));
  EXPECT_EQ(wire_get_u16(&events[14 + WIRE_PM_SLOT]), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(&events[14 + WIRE_PM_TEXT])), "hi all");
  uint16_t sender;
  char line[101];
  h.net.get_chat_line(0, sender, line);
  EXPECT_STREQ(line, "hi all");
  EXPECT_EQ(sender, 0);

  // A hit on this copy shows until the next pump.
  peer->send_bytes(tag(WIRE_HIT));
  EXPECT_TRUE(wait_until([&] { return h.net.hit_received == 1; }, [&] { h.net.pump(); }));
  h.net.pump();
  EXPECT_EQ(h.net.hit_received, 0);
}

// One decision per frame for all connections: a change reaches every
// player in the same frame, not only the first one served.
TEST(Exchange, AChangeGoesToEveryConnectionInTheSameFrame) {
  HeldClock clock;
  Host h;
  auto a = admitted_newcomer(h);
  auto b = admitted_newcomer(h);
  a->read(4096, 100);  // the admission of b: "ZRNCN" and updates
  b->read(4096, 30);
  update_everyone_at(h, clock, 70000, {a.get(), b.get()});
  h.net.set_local_position(321, 123);
  clock.set(70010);  // far from the next keep-alive
  h.net.pump();
  for (RawPeer *p : {a.get(), b.get()}) {
    Bytes update = p->read(WIRE_UPDATE_LENGTH);
    ASSERT_EQ(update.size(), size_t(WIRE_UPDATE_LENGTH));
    ASSERT_TRUE(begins(update, WIRE_UPDATE_TPU, WIRE_TPU));
    EXPECT_EQ(wire_get_u16(&update[WIRE_UPDATE_TPU + WIRE_TPU_X]), 321);
    EXPECT_EQ(wire_get_u16(&update[WIRE_UPDATE_TPU + WIRE_TPU_Y]), 123);
  }
}

// The frame in two parts: a change made between the receiving part and
// the sending part (the frame's own steps) leaves in that frame's send, on
// every connection, once; a frame that changed nothing sends nothing.
TEST(Exchange, AChangeMadeInTheFrameLeavesInItsOwnSend) {
  const int8_t kWest = 2;  // as the game's DIR_WEST
  HeldClock clock;
  Host h;
  auto a = admitted_newcomer(h);
  auto b = admitted_newcomer(h);
  a->read(4096, 100);
  b->read(4096, 30);
  update_everyone_at(h, clock, 80000, {a.get(), b.get()});
  clock.set(80010);
  h.net.pump_receive();
  h.net.set_local_tank_info(kWest, kWest, 1);  // a key read in this frame
  for (RawPeer *p : {a.get(), b.get()}) EXPECT_TRUE(p->read(1, 30).empty()) << "sent before the frame's steps";
  clock.set(80010);  // the same frame still, however long the reads above took
  h.net.pump_send();
  for (RawPeer *p : {a.get(), b.get()}) {
    Bytes update = p->read(WIRE_UPDATE_LENGTH);
    ASSERT_EQ(update.size(), size_t(WIRE_UPDATE_LENGTH));
    ASSERT_TRUE(begins(update, WIRE_UPDATE_TIU, WIRE_TIU));
    EXPECT_EQ(update[WIRE_UPDATE_TIU + WIRE_TIU_DIR], kWest);
    EXPECT_TRUE(p->read(1, 30).empty()) << "one update per frame";
  }
  clock.set(80020);
  h.net.pump_receive();
  h.net.set_local_tank_info(kWest, kWest, 1);  // the same again
  h.net.pump_send();
  for (RawPeer *p : {a.get(), b.get()}) EXPECT_TRUE(p->read(1, 30).empty());
}

// The state update as it leaves, byte for byte. Literal bytes, not the
// offsets of net/wire.h, so that a field moved in the header (x and y
// swapped, say) shows here even though every reader built on the header
// would still agree with it.
TEST(Exchange, StateUpdateBytesOnTheWire) {
  HeldClock clock;
  Host h;
  auto peer = admitted_newcomer(h);
  h.net.set_local_info("Hank", 0x0201, 0x0403);
  h.net.set_local_projectile(0xFFFD, 0x0708, 4, 2);  // a shot left of the field, at x -3
  h.net.set_local_tank_info(3, 2, 0x0121);
  h.net.set_local_position(0x0123, 0x01C8);
  h.net.set_powerup(0x10, 0x012C, 0x00FA);
  clock.set(90000);
  h.net.pump();
  const uint8_t want[WIRE_UPDATE_LENGTH] = {
      'Z', 'R', 'P', 'I', 'U', 'H', 'a', 'n', 'k', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'S', 0x01, 0x02, 'H', 0x03, 0x04,
      'Z', 'R', 'P', 'P', 'U', 0xFD, 0xFF, 0x08, 0x07, 4, 2,
      'Z', 'R', 'T', 'I', 'U', 3, 2, 0x21, 0x01,
      'Z', 'R', 'T', 'P', 'U', 0x23, 0x01, 0xC8, 0x01,
      'Z', 'R', 'P', 'U', 'U', 0x10, 0x00, 0x2C, 0x01, 0xFA, 0x00,
      0};
  Bytes got = peer->read(WIRE_UPDATE_LENGTH);
  ASSERT_EQ(got.size(), sizeof want);
  for (size_t i = 0; i < sizeof want; ++i) EXPECT_EQ(got[i], want[i]) << "byte " << i;
}

TEST(Exchange, PlayerWhoLeavesFreesTheSlotAndTheHostStays) {
  Host h;
  auto a = admitted_newcomer(h);
  auto b = admitted_newcomer(h);
  int entry = h.net.slot_connection(1);
  a.reset();
  EXPECT_TRUE(wait_until([&] { return !h.net.is_remote_slot(1); }, [&] { h.net.pump(); }));
  EXPECT_TRUE(h.net.is_remote_slot(2));
  EXPECT_EQ(h.net.host_slot, 0);
  EXPECT_EQ(h.net.game_server()->connection(entry)->state, EndpointState::Closed);
}

TEST(HostRole, MembersAgreeOnTheLowestRemainingSlot) {
  // Slots 0 (host), 2 and 5, seen from slot 2 and from slot 5.
  for (int me : {2, 5}) {
    SCOPED_TRACE(me);
    NetState net(8);
    net.local_slot = static_cast<uint16_t>(me);
    net.host_slot = 0;
    std::strcpy(net.server_address, "10.0.0.1");
    for (int s : {0, 2, 5}) {
      net.slots[s].state = s == me ? SlotState::Local : SlotState::Remote;
      net.slots[s].connection = s == me ? -1 : s;
    }
    net.game_server()->connection(2)->address = loopback("10.0.0.2", 17501);
    net.drop_connection(0);
    EXPECT_EQ(net.host_slot, 2);
    EXPECT_FALSE(net.is_remote_slot(0));
    EXPECT_STREQ(net.server_address, me == 2 ? net.own_address : "10.0.0.2");
  }
}

// A scripted host on 127.0.0.1 and a listed member on 127.0.0.2, both on the
// game port; 127.0.0.3 is listed too but nobody listens there.
struct ScriptedGame {
  uint16_t port = free_port(NET_STREAM);
  int host_listener = socket(AF_INET, SOCK_STREAM, 0);
  int member_listener = socket(AF_INET, SOCK_STREAM, 0);
  ScriptedGame() {
    int one = 1;
    for (int fd : {host_listener, member_listener}) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in h = loopback("127.0.0.1", port), m = loopback("127.0.0.2", port);
    EXPECT_EQ(bind(host_listener, reinterpret_cast<sockaddr *>(&h), sizeof h), 0);
    EXPECT_EQ(bind(member_listener, reinterpret_cast<sockaddr *>(&m), sizeof m), 0);
    listen(host_listener, 4);
    listen(member_listener, 4);
  }
  ~ScriptedGame() {
    close(host_listener);
    close(member_listener);
  }
  static int accept_within(int listener, int wait_ms) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return -1;
    return accept(listener, nullptr, nullptr);
  }
  Bytes answers(uint16_t slot) {
    uint32_t addresses[WIRE_SLOTS] = {};
    addresses[2] = wire_address_from_text("127.0.0.2");
    addresses[4] = wire_address_from_text("127.0.0.3");
    NetObstacle obstacles[WIRE_OBSTACLES] = {};
    obstacles[7] = NetObstacle{1, 5, 222, 333};
    uint8_t can[WIRE_CAN.length], op[WIRE_OP.length], tpu[WIRE_TPU.length];
    wire_build_can(can, slot, addresses);
    wire_build_op(op, obstacles);
    wire_build_tpu(tpu, 42, 43);
    return as_bytes(can, sizeof can) + as_bytes(op, sizeof op) + pn("Hank") + as_bytes(tpu, sizeof tpu);
  }
};

TEST(Join, ReadsTheHostsAnswersAsAStreamAndMeetsTheListedPlayers) {
  for (int pieces : {1, 4}) {
    SCOPED_TRACE(pieces);
    ScriptedGame game;
    Bytes from_joiner, at_member;
    std::thread host([&] {
      RawPeer joiner(ScriptedGame::accept_within(game.host_listener, 3000), true);
      from_joiner = joiner.read(WIRE_CR.length + WIRE_PN.length);
      Bytes all = game.answers(3);
      size_t step = (all.size() + pieces - 1) / pieces;
      for (size_t at = 0; at < all.size(); at += step) {
        joiner.send_bytes(Bytes(all.begin() + at, all.begin() + std::min(all.size(), at + step)));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      RawPeer member(ScriptedGame::accept_within(game.member_listener, 3000), true);
      at_member = member.read(WIRE_MN.length + WIRE_PN.length);
    });
    NetState net(8);
    net.host_slot = 0;  // as discovery reported it
    bool joined = net.join("127.0.0.1", game.port, "Joe");
    host.join();
    EXPECT_TRUE(joined);
    EXPECT_EQ(net.local_slot, 3);
    EXPECT_EQ(net.slots[3].state, SlotState::Local);
    EXPECT_TRUE(net.is_remote_slot(0));
    EXPECT_TRUE(net.is_remote_slot(2));
    EXPECT_FALSE(net.is_remote_slot(4));  // unreachable, and the join went on
    uint8_t present, sprite;
    uint16_t x, y;
    net.get_obstacle(7, present, sprite, x, y);
    EXPECT_EQ(sprite, 5);
    EXPECT_EQ(y, 333);
    EXPECT_STREQ(net.slots[0].name, "Hank");  // what followed "ZROP" was parsed
    EXPECT_EQ(net.slots[0].x, 42);

    ASSERT_TRUE(begins(from_joiner, 0, WIRE_CR));
    ASSERT_TRUE(begins(from_joiner, 4, WIRE_PN));
    ASSERT_TRUE(begins(at_member, 0, WIRE_MN));
    EXPECT_EQ(wire_get_u16(&at_member[WIRE_MN_SLOT]), 3);
    EXPECT_EQ(wire_get_address(&at_member[WIRE_MN_ADDRESS]), wire_address_from_text("127.0.0.2"));
    EXPECT_TRUE(begins(at_member, WIRE_MN.length, WIRE_PN));
  }
}

TEST(Join, FailsCleanlyOnABadOrMissingAnswer) {
  struct Case {
    const char *what;
    uint16_t slot;
    bool close_at_once;
  } cases[] = {{"slot out of range", 8, false}, {"the host's own slot", 0, false}, {"game full", 0, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedGame game;
    std::thread host([&] {
      RawPeer joiner(ScriptedGame::accept_within(game.host_listener, 3000), true);
      if (c.close_at_once) return;
      joiner.read(WIRE_CR.length + WIRE_PN.length);
      Bytes all = game.answers(c.slot);
      joiner.send_bytes(all);
      joiner.read(1, 500);
    });
    NetState net(8);
    net.host_slot = 0;
    EXPECT_FALSE(net.join("127.0.0.1", game.port, "Joe"));
    host.join();
    EXPECT_EQ(net.local_slot, 9);
    EXPECT_EQ(net.used_slot_count(), 1);  // the host's connection stays
  }
  NetState net(8);
  net.host_slot = 9;
  EXPECT_FALSE(net.join("127.0.0.1", 17501, "Joe"));
}

TEST(Join, JoinerAndRealHostExchangeStateAndTheJoinerTakesOverWhenTheHostLeaves) {
  Host h;
  auto net = std::make_unique<NetState>(8);
  net->host_slot = 0;
  std::atomic<bool> joined{false};
  std::thread host([&] {
    for (int i = 0; i < 5000 && !joined; ++i) {
      h.net.pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  bool ok = net->join("127.0.0.1", h.port, "Joe");
  joined = true;
  host.join();
  ASSERT_TRUE(ok);
  EXPECT_EQ(net->local_slot, 1);
  uint8_t present, sprite;
  uint16_t x, y;
  net->get_obstacle(14, present, sprite, x, y);
  EXPECT_EQ(x, 500);

  net->set_local_position(300, 301);
  net->pump();
  EXPECT_TRUE(wait_until([&] { return h.net.slots[1].x == 300; }, [&] { h.net.pump(); }));
  EXPECT_STREQ(h.net.slots[1].name, "Joe");
  EXPECT_TRUE(wait_until([&] { return std::strcmp(net->slots[0].name, "Hank") == 0; },
                         [&] { net->pump(); }));

  h.net.game_server()->connection(h.net.slot_connection(1))->close();  // the host quits
  EXPECT_TRUE(wait_until([&] { return net->host_slot == 1; }, [&] { net->pump(); }));
  EXPECT_STREQ(net->server_address, net->own_address);
}

TEST(Discovery, MembersAnswerQueriesUntilTheGameIsFull) {
  Host h;
  ASSERT_EQ(h.net.discovery_receiver()->state, EndpointState::Bound);
  uint16_t query_port = h.net.broadcast_port;
  // On one machine the reply would land on the host's own receiver; aim it
  // at the scripted searcher's port instead.
  RawPeer searcher(SOCK_DGRAM);
  uint16_t reply_port = free_port(NET_DATAGRAM);
  sockaddr_in at = loopback("127.0.0.1", reply_port);
  ASSERT_EQ(bind(searcher.fd, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);
  h.net.broadcast_port = reply_port;
  struct Case {
    bool full;
    const char *asked_at;  // the host's address the searcher knows
  } cases[] = {{false, "127.0.0.1"}, {false, "127.0.0.2"}, {true, "127.0.0.1"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.asked_at);
    SCOPED_TRACE(c.full);
    for (int s = 1; s < 8; ++s) h.net.slots[s].state = c.full ? SlotState::Remote : SlotState::Free;
    sockaddr_in to = loopback(c.asked_at, query_port);
    sendto(searcher.fd, "ZRFS", 4, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    ASSERT_TRUE(h.net.discovery_receiver()->wait_readable(2000));
    h.net.pump();
    Bytes reply = searcher.read(WIRE_MSI.length, c.full ? 100 : 2000);
    if (c.full) {
      EXPECT_TRUE(reply.empty());
      continue;
    }
    ASSERT_EQ(reply.size(), size_t(WIRE_MSI.length));
    EXPECT_TRUE(begins(reply, 0, WIRE_MSI));
    // The host names itself by the address the query reached it at, which
    // the searcher reaches whatever other networks the host is on.
    EXPECT_EQ(wire_get_address(&reply[WIRE_MSI_ADDRESS]), wire_address_from_text(c.asked_at));
    EXPECT_EQ(wire_get_u16(&reply[WIRE_MSI_PORT]), h.port);
    EXPECT_EQ(wire_get_u16(&reply[WIRE_MSI_SLOT]), 0);
  }
}

TEST(Discovery, DirectedSearchTakesTheFirstReply) {
  uint16_t port = free_port(NET_DATAGRAM);
  NetState net(8);
  ASSERT_TRUE(net.start_directed_search("127.0.0.1", port));
  char address[1024] = "0.0.0.0";
  int16_t game_port = 0;
  EXPECT_FALSE(net.poll_directed_search(address, 1023, game_port));  // only its own query so far

  RawPeer member(SOCK_DGRAM);
  sockaddr_in to = loopback("127.0.0.1", port);
  uint8_t reply[WIRE_MSI.length];
  wire_build_msi(reply, wire_address_from_text("198.18.0.7"), 17601, 2);
  sendto(member.fd, "ZRMSx", 5, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
  sendto(member.fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
  EXPECT_TRUE(wait_until([&] { return net.discovery_receiver()->is_readable(); }, [] {}));
  bool found = false;
  wait_until([&] { return found; }, [&] { found = net.poll_directed_search(address, 1023, game_port); });
  EXPECT_TRUE(found);
  EXPECT_STREQ(address, "198.18.0.7");
  EXPECT_STREQ(net.server_address, "198.18.0.7");
  EXPECT_EQ(game_port, 17601);
  EXPECT_EQ(net.game_port, 17601);
  EXPECT_EQ(net.host_slot, 2);
  net.stop_search();
  EXPECT_EQ(net.discovery_receiver()->state, EndpointState::Closed);
  EXPECT_EQ(net.discovery_sender()->handle.sock, -1);
}

}  // namespace

namespace {

bool holds(const Bytes &stream, const WireMessage &w) {
  for (size_t i = 0; i + w.length <= stream.size(); ++i)
    if (begins(stream, i, w)) return true;
  return false;
}

}  // namespace

TEST(Talk, OnlyACopyThatAnnouncedHearsTheFurtherExtensions) {
  Host h;
  auto original = admitted_newcomer(h);  // the original protocol: no "ZRXVER"
  auto peer = std::make_unique<RawPeer>();
  ASSERT_TRUE(peer->connect_to("127.0.0.1", h.port));
  uint8_t xv[WIRE_XV.length], xtalk[WIRE_XTALK.length];
  wire_build_xv(xv);
  wire_build_xtalk(xtalk, TALK_TEAM);
  peer->send_bytes(tag(WIRE_CR) + pn("Ora") + as_bytes(xv, WIRE_XV.length) + as_bytes(xtalk, WIRE_XTALK.length));
  ASSERT_TRUE(h.pump_until_used(3));
  Bytes heard, heard_by_original;
  wait_until([&] { return holds(heard, WIRE_XTALK) && h.net.slot_talks(2, TALK_TEAM); },
             [&] {
               h.net.pump();
               Bytes piece = peer->read(4096, 2);
               heard.insert(heard.end(), piece.begin(), piece.end());
               piece = original->read(4096, 2);
               heard_by_original.insert(heard_by_original.end(), piece.begin(), piece.end());
             });
  EXPECT_TRUE(holds(heard, WIRE_XTALK));
  EXPECT_TRUE(h.net.slot_talks(2, TALK_TEAM));
  EXPECT_FALSE(h.net.slot_talks(2, TALK_WATCH));
  EXPECT_FALSE(h.net.slot_talks(1, TALK_TEAM));
  EXPECT_FALSE(h.net.all_talk(TALK_TEAM));
  EXPECT_FALSE(holds(heard_by_original, WIRE_XTALK));
}
