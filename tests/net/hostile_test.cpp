// SPDX-License-Identifier: GPL-2.0-or-later
// Hostile peers: a flood of connections, and a player that sends garbage,
// cut messages and lies about slots and speakers before it leaves. The
// copy keeps its own slot, keeps answering searches and gets back all the
// peer held.
#include <string>
#include <vector>

#include "tests/net/net_peers.h"

namespace {

// A searcher on its own port, with the copy's replies aimed at it (on one
// machine they would otherwise land on the copy's own receiver).
struct Searcher {
  RawPeer socket{SOCK_DGRAM};
  uint16_t query_port;
  explicit Searcher(NetState &net) : query_port(net.broadcast_port) {
    uint16_t reply_port = free_port(NET_DATAGRAM);
    sockaddr_in at = loopback("127.0.0.1", reply_port);
    EXPECT_EQ(bind(socket.fd, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);
    net.broadcast_port = reply_port;
  }
  // Sends one query while the copy pumps; true when a reply came.
  bool answered(NetState &net) {
    sockaddr_in to = loopback("127.0.0.1", query_port);
    sendto(socket.fd, "ZRFS", 4, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    Bytes reply;
    wait_until([&] { return !reply.empty(); },
               [&] {
                 net.pump();
                 reply = socket.read(WIRE_MSI.length, 5);
               });
    return reply.size() == size_t(WIRE_MSI.length) && begins(reply, 0, WIRE_MSI);
  }
};

std::vector<std::unique_ptr<RawPeer>> flood(uint16_t port, int count) {
  std::vector<std::unique_ptr<RawPeer>> peers;
  for (int i = 0; i < count; ++i) {
    peers.push_back(std::make_unique<RawPeer>());
    EXPECT_TRUE(peers.back()->connect_to("127.0.0.1", port));
  }
  return peers;
}

TEST(hostile, FloodOfSilentConnectionsOnTheHostFreesEverySlotItTook) {
  Host h;
  h.net.quiet_limit_ms = 400;
  Searcher searcher(h.net);
  auto peers = flood(h.port, 12);
  // The flood fills the game; a full game stays silent to searches.
  EXPECT_TRUE(h.pump_until_used(8));
  EXPECT_FALSE(searcher.answered(h.net));
  // Silent newcomers are given up; every slot comes back and the host
  // answers again.
  EXPECT_TRUE(wait_until([&] { return h.net.used_slot_count() == 1; }, [&] { h.net.pump(); }, 5000));
  EXPECT_EQ(h.net.slots[0].state, SlotState::Local);
  EXPECT_EQ(h.net.local_slot, 0);
  EXPECT_TRUE(searcher.answered(h.net));
  for (auto &p : peers) EXPECT_TRUE(p->closed_by_peer(3000));
  // A real newcomer still gets in.
  auto newcomer = admitted_newcomer(h);
  EXPECT_EQ(h.net.used_slot_count(), 2);
}

TEST(hostile, FloodOfSilentConnectionsOnAMemberLeavesNoEntryTaken) {
  Member m;
  m.net.quiet_limit_ms = 300;
  Searcher searcher(m.net);
  auto peers = flood(m.port, 12);
  // The member never waits for them, keeps answering searches, and closes
  // every one that does not name a slot.
  EXPECT_TRUE(searcher.answered(m.net));
  wait_until([] { return false; }, [&] { m.net.pump(); }, 2000);
  for (auto &p : peers) EXPECT_TRUE(p->closed_by_peer(100));
  EXPECT_EQ(m.net.used_slot_count(), 1);
  // A newcomer that introduces itself is then bound.
  RawPeer newcomer;
  ASSERT_TRUE(newcomer.connect_to("127.0.0.1", m.port));
  m.announce(4);
  uint8_t mn[WIRE_MN.length];
  newcomer.send_bytes(as_bytes(mn, wire_build_mn(mn, 4, wire_address_from_text("127.0.0.1"))));
  EXPECT_TRUE(wait_until([&] { return m.net.is_remote_slot(4); }, [&] { m.net.pump(); }, 3000));
}

TEST(hostile, PlayerSendingGarbageAndLiesChangesOnlyItsOwnSlotAndLeavesNothingBehind) {
  Host h;
  auto peer = admitted_newcomer(h);
  ASSERT_TRUE(h.net.is_remote_slot(1));
  uint8_t m[WIRE_LONGEST];
  Bytes junk;
  for (int i = 0; i < 3000; ++i) junk.push_back(static_cast<uint8_t>((i * 131 + 7) % 256));
  Bytes lies = junk + as_bytes(m, wire_build_pm(m, 0, "I am the host")) +       // chat in slot 0's name
               as_bytes(m, wire_build_pm(m, 900, "out of range")) +            // and in no slot's
               as_bytes(m, wire_build_mn(m, 0, 0x7f000001)) +                  // slot 0, mid-game
               as_bytes(m, wire_build_puu(m, 0x7fff, 1, 2)) +                  // not the host
               as_bytes(m, wire_build_piu(m, "Nia", 1, 2)) + Bytes{'Z', 'R', 'P', 'M', 0};  // cut off
  peer->send_bytes(lies);
  wait_until([&] { return h.net.slots[1].shots == 1; }, [&] { h.net.pump(); });
  EXPECT_EQ(h.net.slots[0].state, SlotState::Local);
  EXPECT_EQ(h.net.local_slot, 0);
  EXPECT_EQ(h.net.host_slot, 0);
  EXPECT_EQ(h.net.powerup_kind, NET_POWERUP_NONE);
  char text[WIRE_TEXT_WIDTH + 1];
  uint16_t sender = 0;
  for (int i = 0; i < 2; ++i) {
    h.net.get_chat_line(i, sender, text);
    EXPECT_EQ(sender, 1) << text;  // every line under the sender's own slot
  }
  h.net.get_chat_line(2, sender, text);
  EXPECT_STREQ(text, "");
  // It leaves with half a message sent: its slot is freed and the next
  // player on that entry starts clean.
  peer.reset();
  EXPECT_TRUE(wait_until([&] { return !h.net.is_remote_slot(1); }, [&] { h.net.pump(); }));
  auto next = admitted_newcomer(h);
  ASSERT_TRUE(h.net.is_remote_slot(1));
  next->send_bytes(as_bytes(m, wire_build_pm(m, 1, "hello")));
  wait_until([&] {
    h.net.get_chat_line(0, sender, text);
    return std::string(text) == "hello";
  }, [&] { h.net.pump(); });
  EXPECT_STREQ(text, "hello");
  EXPECT_EQ(sender, 1);
}

}  // namespace
