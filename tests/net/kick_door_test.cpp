// SPDX-License-Identifier: GPL-2.0-or-later
// The kick extension on a copy: whose "ZRXKICK" it takes (the host's, or
// any player's in a private game) and what follows (the slot freed, the
// address kept out, this copy's own removal due); votes only in the
// sender's name; and the host's door, which closes a removed copy
// (telling it for how long when it named "kick") until the ban is lifted.
#include <gtest/gtest.h>

#include "tests/net/net_peers.h"

namespace {

constexpr uint32_t TARGET = 0xC6120014u;

Bytes xkick(const WireKick &k) {
  uint8_t m[WIRE_LONGEST];
  return as_bytes(m, wire_build_xkick(m, k));
}

TEST(KickDoor, AKickCountsFromTheHostOrInAPrivateGame) {
  const struct {
    const char *what;
    int from;
    bool private_game;
    WireKick kick;
    bool target_freed, removal_due, refused;
  } cases[] = {
      {"the host's kick", 0, false, {WireKickKind::Kick, 3, TARGET, 60}, true, false, false},
      {"the host's ban", 0, false, {WireKickKind::Ban, 3, TARGET, 600}, true, false, false},
      {"another player's", 2, false, {WireKickKind::Kick, 3, TARGET, 60}, false, false, true},
      {"another player's in a private game", 2, true, {WireKickKind::Kick, 3, TARGET, 60}, true, false, false},
      {"a vote's end from a player, private or not", 2, true, {WireKickKind::Voted, 3, TARGET, 60}, false, false, true},
      {"this copy removed", 0, false, {WireKickKind::Ban, 1, 0x7F000001u, 300}, false, true, false},
      {"a door's refusal in play means nothing", 0, false, {WireKickKind::Refused, 3, TARGET, 60}, false, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    NetState net(8);
    net.local_slot = 1;
    net.host_slot = 0;
    net.joined_private = c.private_game;
    net.slots[1].state = SlotState::Local;
    for (int s : {0, 2, 3}) {
      net.slots[s].state = SlotState::Remote;
      net.slots[s].connection = s;
    }
    std::snprintf(net.slots[3].name, sizeof net.slots[3].name, "%s", "Tess");
    const Bytes b = xkick(c.kick);
    net.parse_chunk(c.from, b.data(), int(b.size()));
    EXPECT_EQ(!net.is_remote_slot(3), c.target_freed);
    EXPECT_EQ(net.bans.banned(TARGET, net.watch_clock()), c.target_freed);
    EXPECT_EQ(net.removal_due, c.removal_due);
    EXPECT_EQ(net.door_log.refused, c.refused ? 1u : 0u);
    if (c.target_freed) {
      ASSERT_EQ(net.kick_news_written, 1u);
      EXPECT_STREQ(net.kick_news[0].name, "Tess");
      EXPECT_EQ(net.kick_news[0].by, c.from);
    }
    if (c.removal_due) {
      // The frame's move carries it out: a game of this copy's own.
      EXPECT_FALSE(net.move_to_heard_game("Mo"));
      EXPECT_EQ(net.local_slot, 0);
      EXPECT_EQ(net.used_slot_count(), 1);
      EXPECT_TRUE(net.removed);
      EXPECT_EQ(net.removed_seconds, 300u);
    }
  }
}

TEST(KickDoor, AVoteCountsOnlyInItsSendersName) {
  NetState net(8);
  net.local_slot = 0;
  net.host_slot = 0;
  net.slots[0].state = SlotState::Local;
  net.slots[2].state = SlotState::Remote;
  net.slots[2].connection = 2;
  uint8_t m[WIRE_LONGEST];
  net.parse_chunk(2, m, wire_build_xvote(m, WireVote{2, 3, 1}));
  net.parse_chunk(2, m, wire_build_xvote(m, WireVote{4, 3, 1}));
  net.parse_chunk(5, m, wire_build_xvote(m, WireVote{5, 3, 1}));  // nobody's connection
  ASSERT_EQ(net.votes_heard_written, 1u);
  EXPECT_EQ(net.votes_heard[0].voter, 2);
  EXPECT_EQ(net.door_log.refused, 1u);
}

// The host's door for a removed copy at 127.0.0.1 (every copy here).
TEST(KickDoor, TheHostRemovesAndKeepsOut) {
  Host h;
  auto first = admitted_newcomer(h);
  uint8_t m[WIRE_LONGEST];
  first->send_bytes(as_bytes(m, wire_build_xv(m)) + as_bytes(m, wire_build_xtalk(m, WIRE_TALKS)));
  ASSERT_TRUE(wait_until([&] { return h.net.slot_talks(1, TALK_KICK); }, [&] { h.net.pump(); }));
  ASSERT_TRUE(h.net.order_kick(1, 60, false));
  EXPECT_FALSE(h.net.is_remote_slot(1));
  // The removed copy hears why, then the connection closes.
  Bytes heard = first->read(4096, 300);
  bool told = false;
  for (size_t i = 0; i + WIRE_XKICK.length <= heard.size(); ++i) {
    WireKick k{};
    if (begins(heard, i, WIRE_XKICK) && wire_read_xkick(&heard[i], k))
      told = k.kind == WireKickKind::Kick && k.slot == 1 && k.address == 0x7F000001u && k.seconds == 60;
  }
  EXPECT_TRUE(told);
  EXPECT_TRUE(first->closed_by_peer());

  // Back at once: told for how long, closed, no slot. One of the original
  // protocol, which cannot hear it, is only closed.
  for (bool speaks : {true, false}) {
    SCOPED_TRACE(speaks);
    RawPeer again;
    ASSERT_TRUE(again.connect_to("127.0.0.1", h.port));
    Bytes greeting = tag(WIRE_CR) + pn("Nia");
    if (speaks) greeting = greeting + as_bytes(m, wire_build_xv(m)) + as_bytes(m, wire_build_xtalk(m, WIRE_TALKS));
    again.send_bytes(greeting);
    Bytes answer;
    wait_until([&] { return again.closed_by_peer(1); },
               [&] {
                 h.net.pump();
                 Bytes piece = again.read(64, 2);
                 answer.insert(answer.end(), piece.begin(), piece.end());
               },
               3000);
    WireKick k{};
    const bool refused = answer.size() >= size_t(WIRE_XKICK.length) && begins(answer, 0, WIRE_XKICK) &&
                         wire_read_xkick(answer.data(), k) && k.kind == WireKickKind::Refused;
    EXPECT_EQ(refused, speaks);
    if (speaks) {
      EXPECT_TRUE(k.seconds >= 1 && k.seconds <= 60) << k.seconds;  // what is left of the while
    }
    EXPECT_EQ(h.net.used_slot_count(), 1);
  }
  EXPECT_GE(h.net.door_log.refused, 2u);

  // Lifted: the next one comes in.
  EXPECT_EQ(h.net.order_unban(0), 1);
  auto back = admitted_newcomer(h);
  EXPECT_TRUE(h.net.is_remote_slot(1));
}

}  // namespace

namespace {

TEST(KickDoor, TheHostAndEveryPlayerOfAPrivateGameMayRemove) {
  const struct {
    bool hosting, password, joined_private, may;
  } cases[] = {
      {true, false, false, true},
      {true, true, false, true},
      {false, false, false, false},
      {false, true, false, false},  // a password of its own, in a game that asked for none
      {false, false, true, true},
  };
  for (const auto &c : cases) {
    NetState net(8);
    net.local_slot = c.hosting ? 0 : 1;
    net.host_slot = 0;
    net.slots[net.local_slot].state = SlotState::Local;
    net.password.set = c.password;
    net.joined_private = c.joined_private;
    EXPECT_EQ(net.may_order_kicks(), c.may) << c.hosting << c.password << c.joined_private;
    // Nobody in slot 3 (or this copy's own slot) is removed by anyone.
    EXPECT_FALSE(net.order_kick(3, 60, false));
    EXPECT_FALSE(net.order_kick(net.local_slot, 60, false));
  }
}

}  // namespace
