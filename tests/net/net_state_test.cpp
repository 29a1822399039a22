// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/net_state.h"
#include "tests/test_bytes.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A copy in slot 0 with the player of slot 3 bound to connection entry 3.
struct Table {
  // Slots are numbered 0 to 7. The value 9, outside that range, marks a local or host slot not yet
  // taken.
  NetState net{8};
  // Slot 3 is bound by hand, without a join or a socket behind it, so a test can pass bytes
  // straight to the parser and know which player they belong to.
  Table() {
    net.host_new_game(17501);
    net.slots[3].state = SlotState::Remote;
    net.slots[3].connection = 3;
  }
  // Hands the bytes to the parser as if they had just arrived on entry c. Each call is one chunk,
  // so a test chooses where a message is cut by splitting it over two calls.
  void feed(const Bytes &bytes, int c = 3) {
    net.parse_chunk(c, bytes.data(), static_cast<int>(bytes.size()));
  }
  // Looks at the four change flags of the local slot together. pump() clears them, so a test pumps
  // first and then sees only what its own calls raised.
  bool local_flags_raised() const {
    const PlayerSlot &p = net.slots[net.local_slot];
    return p.position_changed || p.tank_info_changed || p.shot_changed || p.info_changed;
  }
};

// Lays the five messages at their fixed offsets in one update. The buffer starts zeroed, so a byte
// that no builder writes goes out as 0. Only the name and the position vary; the tests compare the
// other fields with the constants given here.
Bytes state_update(const char *name, uint16_t x, uint16_t y) {
  uint8_t u[WIRE_UPDATE_LENGTH] = {};
  wire_build_piu(u + WIRE_UPDATE_PIU, name, 4, 2);
  wire_build_ppu(u + WIRE_UPDATE_PPU, 50, 60, 3, 1);
  wire_build_tiu(u + WIRE_UPDATE_TIU, 2, 2, 0x21);
  wire_build_tpu(u + WIRE_UPDATE_TPU, x, y);
  wire_build_puu(u + WIRE_UPDATE_PUU, 0x10, 70, 80);
  return as_bytes(u, WIRE_UPDATE_LENGTH);
}

// Nine bytes: five tag letters, then x and y at two bytes each.
Bytes tpu(uint16_t x, uint16_t y) {
  uint8_t m[9];
  return as_bytes(m, wire_build_tpu(m, x, y));
}

Bytes text(const char *t) { return as_bytes(t); }

TEST(NetState, StartsEmpty) {
  NetState net(8);
  EXPECT_EQ(net.local_slot, 9);
  EXPECT_EQ(net.host_slot, 9);
  EXPECT_EQ(net.game_port, 0);
  EXPECT_EQ(net.powerup_kind, 4);
  EXPECT_EQ(net.used_slot_count(), 0);
  EXPECT_EQ(net.first_free_slot(), 0);
  EXPECT_EQ(net.first_used_slot(), -1);
  EXPECT_EQ(net.slots[5].facing, 1);
  // -1 means bound to no connection. The local player keeps this value too, since nobody reaches
  // it over a socket.
  EXPECT_EQ(net.slots[5].connection, -1);
  // No slot yet: the setters do nothing.
  net.set_local_position(10, 10);
  EXPECT_EQ(net.slots[0].x, 0);
}

TEST(NetState, HostNewGameTakesSlotZero) {
  NetState net(8);
  net.host_new_game(17501);
  EXPECT_EQ(net.local_slot, 0);
  EXPECT_EQ(net.host_slot, 0);
  EXPECT_EQ(net.game_port, 17501);
  EXPECT_STREQ(net.server_address, net.own_address);
  EXPECT_EQ(net.slots[0].state, SlotState::Local);
  EXPECT_EQ(net.slots[0].connection, -1);
  EXPECT_EQ(net.used_slot_count(), 1);
}

TEST(NetState, OwnAddressIsReachableFromOtherMachines) {
  NetState net(8);
  bool other_interface = false;
  ifaddrs *list = nullptr;
  if (getifaddrs(&list) == 0) {
    // An interface may have no address at all, so ifa_addr is checked for null before its family
    // is read.
    for (ifaddrs *i = list; i; i = i->ifa_next)
      if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET && (i->ifa_flags & IFF_UP) &&
          !(i->ifa_flags & IFF_LOOPBACK))
        other_interface = true;
    freeifaddrs(list);
  }
  // inet_addr gives INADDR_NONE for text it can't parse, so this holds the address to dotted IPv4
  // form.
  EXPECT_NE(inet_addr(net.own_address), INADDR_NONE);
  // On a machine with nothing but loopback up, a 127 address is all there is to offer, so the
  // stricter check applies only when another IPv4 interface exists.
  if (other_interface) {
    // rfind from position 0 can match only at the very start, so a result of 0 means the address
    // begins with "127.".
    EXPECT_NE(std::string(net.own_address).rfind("127.", 0), 0u) << net.own_address;
  }
}

TEST(NetState, SetterRaisesItsFlagOnceForTheSameValues) {
  Table t;
  t.net.pump();  // clears the flags host_new_game left from reset_slot
  ASSERT_FALSE(t.local_flags_raised());
  PlayerSlot &me = t.net.slots[0];
  t.net.set_local_position(100, 200);
  EXPECT_TRUE(me.position_changed);
  // Lowered by hand, without a pump, so the repeated call below would show if equal values raised
  // it again.
  me.position_changed = 0;
  t.net.set_local_position(100, 200);
  EXPECT_FALSE(me.position_changed);
  t.net.set_local_tank_info(1, 1, 1);
  t.net.set_local_projectile(3, 4, 2, 1);
  t.net.set_local_info("Ann", 1, 0);
  EXPECT_TRUE(me.tank_info_changed && me.shot_changed && me.info_changed);
  t.net.pump();
  t.net.set_local_position(100, 200);
  t.net.set_local_tank_info(1, 1, 1);
  t.net.set_local_projectile(3, 4, 2, 1);
  t.net.set_local_info("Ann", 1, 0);
  EXPECT_FALSE(t.local_flags_raised());
}

TEST(NetState, NameDifferingOnlyAfterFifteenCharactersChangesNothing) {
  Table t;
  t.net.set_local_info("ABCDEFGHIJKLMNOP", 0, 0);
  // The name keeps 15 characters and a terminator, so the sixteenth letter, P, is dropped.
  EXPECT_STREQ(t.net.slots[0].name, "ABCDEFGHIJKLMNO");
  t.net.pump();
  // The first 15 letters equal the stored name. The comparison has to be made on the shortened
  // name; on the full text, a long name would count as a change at every call.
  t.net.set_local_info("ABCDEFGHIJKLMNOXYZ", 0, 0);
  EXPECT_FALSE(t.net.slots[0].info_changed);
  EXPECT_STREQ(t.net.slots[0].name, "ABCDEFGHIJKLMNO");
}

TEST(NetState, PowerupIsSetOnlyByTheHost) {
  Table t;
  t.net.set_powerup(0x20, 30, 40);
  int16_t kind;
  uint16_t x, y;
  t.net.get_powerup(kind, x, y);
  EXPECT_EQ(kind, 0x20);
  // Slot 0 is still the local player but no longer the host, so the next set_powerup must leave
  // kind, x and y as they were.
  t.net.host_slot = 3;
  t.net.set_powerup(0x40, 1, 1);
  t.net.get_powerup(kind, x, y);
  EXPECT_EQ(kind, 0x20);
  EXPECT_EQ(x, 30);
}

TEST(NetState, GettersServeOnlyTheirSlots) {
  Table t;
  t.net.set_local_info("Me", 5, 6);
  t.net.set_local_position(7, 8);
  char name[16] = "unchanged";
  uint16_t a = 99, b = 99;
  // Position is served for remote slots only, and a refused call leaves the outputs untouched,
  // hence the 99. Player info is served for the local slot as well.
  EXPECT_FALSE(t.net.get_tank_position(0, a, b));
  EXPECT_EQ(a, 99);
  EXPECT_TRUE(t.net.get_player_info(0, name, a, b));
  EXPECT_STREQ(name, "Me");
  EXPECT_EQ(a, 5);
  EXPECT_TRUE(t.net.get_tank_position(3, a, b));
  int8_t d, f;
  uint8_t k;
  uint16_t flags;
  // -1, 8 and 1000 lie outside the table, with 8 the first past its end; 1 is inside it but free.
  // All four must be refused alike.
  for (int slot : {-1, 1, 8, 1000}) {
    EXPECT_FALSE(t.net.get_player_info(slot, name, a, b));
    EXPECT_FALSE(t.net.get_tank_info(slot, d, f, flags));
    EXPECT_FALSE(t.net.get_projectile(slot, a, b, d, k));
    EXPECT_EQ(t.net.player_slot(slot), nullptr);
    EXPECT_FALSE(t.net.is_remote_slot(slot));
    EXPECT_EQ(t.net.slot_connection(slot), -1);
  }
  EXPECT_TRUE(t.net.is_remote_slot(3));
  EXPECT_EQ(t.net.slot_of_connection(3), 3);
  // The local slot holds -1 as its connection, so a plain search for -1 would find slot 0. The
  // unbound mark must never name a player.
  EXPECT_EQ(t.net.slot_of_connection(-1), -1);
  uint8_t present, sprite;
  // Obstacles run from 0 to 14, so 15 is the first index past the end.
  EXPECT_FALSE(t.net.get_obstacle(15, present, sprite, a, b));
  t.net.set_obstacle(-1, 1, 1, 1, 1);  // ignored
  t.net.set_obstacle(14, 1, 9, 300, 400);
  EXPECT_TRUE(t.net.get_obstacle(14, present, sprite, a, b));
  EXPECT_EQ(sprite, 9);
  EXPECT_EQ(b, 400);
}

TEST(NetState, ChatHistoryKeepsTenLines) {
  NetState net(8);
  char line[101];
  uint16_t sender;
  net.get_chat_line(10, sender, line);
  EXPECT_STREQ(line, "");
  EXPECT_EQ(sender, 9);
  for (int i = 1; i <= 11; ++i) net.push_chat_line(("line " + std::to_string(i)).c_str(), static_cast<uint16_t>(i % 8));
  net.get_chat_line(0, sender, line);
  EXPECT_STREQ(line, "line 11");
  EXPECT_EQ(sender, 3);
  net.get_chat_line(9, sender, line);
  EXPECT_STREQ(line, "line 2");
  std::string long_line(150, 'y');
  net.push_chat_line(long_line.c_str(), 1);
  net.get_chat_line(0, sender, line);
  // 150 characters are cut to 100, which with the terminator just fills the caller's 101 bytes.
  EXPECT_EQ(std::strlen(line), 100u);
}

TEST(Parser, StateUpdateThenHitSetsTheFiveGroupsAndTheHit) {
  Table t;
  t.net.host_slot = 3;  // the sender is the host, so its power-up counts
  t.net.pump();
  uint8_t hit[5];
  t.feed(state_update("Bob", 120, 130) + as_bytes(hit, wire_build_tag(hit, WIRE_HIT)));
  const PlayerSlot &p = t.net.slots[3];
  EXPECT_STREQ(p.name, "Bob");
  EXPECT_EQ(p.shots, 4);
  EXPECT_EQ(p.hits, 2);
  EXPECT_EQ(p.shot_x, 50);
  EXPECT_EQ(p.shot_y, 60);
  EXPECT_EQ(p.shot_dir, 3);
  EXPECT_EQ(p.shot_kind, 1);
  EXPECT_EQ(p.move_dir, 2);
  EXPECT_EQ(p.flags, 0x21);
  EXPECT_EQ(p.x, 120);
  EXPECT_EQ(p.y, 130);
  EXPECT_EQ(t.net.powerup_kind, 0x10);
  EXPECT_EQ(t.net.powerup_y, 80);
  EXPECT_EQ(t.net.hit_received, 1);
  EXPECT_EQ(t.net.powerup_taken, 0);
  // What a remote player sends is stored in that player's slot and must not mark the local one as
  // changed.
  EXPECT_FALSE(t.local_flags_raised());
  uint16_t sender;
  char line[101];
  t.net.get_chat_line(0, sender, line);
  EXPECT_STREQ(line, "");
}

// The receiving side of the same literal bytes: the position part of a
// state update is x first, then y, each least significant byte first.
TEST(Parser, StateUpdateFromLiteralBytes) {
  Table t;
  t.net.host_slot = 3;
  const uint8_t update[WIRE_UPDATE_LENGTH] = {
      'Z', 'R', 'P', 'I', 'U', 'B', 'o', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'S', 0x01, 0x02, 'H', 0x03, 0x04,
      'Z', 'R', 'P', 'P', 'U', 0xFD, 0xFF, 0x08, 0x07, 4, 2,
      'Z', 'R', 'T', 'I', 'U', 3, 2, 0x21, 0x01,
      'Z', 'R', 'T', 'P', 'U', 0x23, 0x01, 0xC8, 0x01,
      'Z', 'R', 'P', 'U', 'U', 0x10, 0x00, 0x2C, 0x01, 0xFA, 0x00,
      0};
  t.feed(as_bytes(update, WIRE_UPDATE_LENGTH));
  const PlayerSlot &p = t.net.slots[3];
  EXPECT_STREQ(p.name, "Bo");
  EXPECT_EQ(p.shots, 0x0201);
  EXPECT_EQ(p.hits, 0x0403);
  // The bytes FD FF stay 65533 because the field is unsigned; a signed field would hold -3 and
  // fail here.
  EXPECT_EQ(p.shot_x, 0xFFFD);
  EXPECT_EQ(p.shot_y, 0x0708);
  EXPECT_EQ(p.shot_dir, 4);
  EXPECT_EQ(p.shot_kind, 2);
  EXPECT_EQ(p.move_dir, 3);
  EXPECT_EQ(p.facing, 2);
  EXPECT_EQ(p.flags, 0x0121);
  EXPECT_EQ(p.x, 0x0123);
  EXPECT_EQ(p.y, 0x01C8);
  EXPECT_EQ(t.net.powerup_kind, 0x10);
  EXPECT_EQ(t.net.powerup_x, 0x012C);
  EXPECT_EQ(t.net.powerup_y, 0x00FA);
}

TEST(Parser, PowerupFromANonHostChangesNothing) {
  Table t;
  uint8_t m[11];
  t.feed(as_bytes(m, wire_build_puu(m, 0x20, 5, 5)) + tpu(9, 9));
  EXPECT_EQ(t.net.powerup_kind, 4);
  EXPECT_EQ(t.net.slots[3].x, 9);  // consumed, and what follows is read
}

TEST(Parser, MessageCutBetweenChunksIsCompletedByTheNextOne) {
  Table t;
  Bytes m = tpu(321, 123);
  // The cut falls inside x: 321 is 0x0141, so the first six bytes end with the low byte 0x41 and
  // the high byte 0x01 comes in the next chunk.
  t.feed(Bytes(m.begin(), m.begin() + 6));
  EXPECT_EQ(t.net.slots[3].x, 0);
  t.feed(Bytes(m.begin() + 6, m.end()) + tpu(5, 6));
  EXPECT_EQ(t.net.slots[3].x, 5);  // both applied, in order
  t.feed(Bytes(m.begin(), m.begin() + 6));
  t.net.clear_pending(3);  // a dropped connection forgets its tail
  // Without the forgotten head these three bytes carry no tag and are skipped, so x stays 5. Had
  // the tail survived, x would become 321 again.
  t.feed(Bytes(m.begin() + 6, m.end()));
  EXPECT_EQ(t.net.slots[3].x, 5);
}

TEST(Parser, GarbageAndJoinMessagesAreSkipped) {
  Table t;
  uint8_t m[WIRE_LONGEST];
  uint32_t none[WIRE_SLOTS] = {};
  NetObstacle obstacles[WIRE_OBSTACLES] = {};
  // False starts: a lone "ZR", then "ZRTP" lacking its last letter, running straight into a real
  // tag. The parser must not swallow the start of the next message when a tag fails to match.
  Bytes chunk = text("xZRZRTP");
  chunk = chunk + as_bytes(m, wire_build_tag(m, WIRE_CR));
  chunk = chunk + as_bytes(m, wire_build_can(m, 2, none));
  chunk = chunk + as_bytes(m, wire_build_op(m, obstacles));
  chunk = chunk + as_bytes(m, wire_build_ncn(m, 2, 0x01020304));
  chunk = chunk + as_bytes(m, wire_build_mn(m, 2, 0x01020304)) + Bytes{0, 'Z', 'Z'};
  // "ZRTIX" differs from a known tag only in its fifth letter. It must be passed over without
  // touching move_dir, and the position after it still read.
  chunk = chunk + tpu(44, 55) + text("ZRTIX") + tpu(66, 77);
  t.feed(chunk);
  EXPECT_EQ(t.net.slots[3].x, 66);
  EXPECT_EQ(t.net.slots[3].y, 77);
  EXPECT_EQ(t.net.slots[3].move_dir, 0);
  EXPECT_EQ(t.net.hit_received, 0);
  // Still slots 0 and 3: join messages arriving through the parser add no player.
  EXPECT_EQ(t.net.used_slot_count(), 2);
}

TEST(Parser, ChatSpeakerIsTheSlotOfTheConnection) {
  Table t;
  uint8_t m[WIRE_LONGEST];
  t.feed(as_bytes(m, wire_build_pm(m, 0, "hello")));  // claims to be the local player
  uint16_t sender;
  char line[101];
  t.net.get_chat_line(0, sender, line);
  EXPECT_STREQ(line, "hello");
  EXPECT_EQ(sender, 3);
  t.feed(as_bytes(m, wire_build_pm(m, 3, "who am I")), 6);  // entry 6 is bound to no slot
  t.net.get_chat_line(0, sender, line);
  EXPECT_STREQ(line, "hello");
}

// After a host of the original protocol took over, the match is kept by
// the lowest slot whose copy speaks it, and only its word is taken.
TEST(Parser, TheMatchComesFromTheCopyThatKeepsIt) {
  Table t;
  NetState &net = t.net;
  // Moves the local player to slot 6, which frees slot 0 to act as a remote host. Slots 0, 3 and 5
  // are then remote, each on the entry of the same number.
  net.slots[6] = net.slots[0];
  net.local_slot = 6;
  for (int k : {0, 5}) {
    net.slots[k].state = SlotState::Remote;
    net.slots[k].connection = k;
  }
  net.host_slot = 0;  // never announced anything
  uint8_t xv[WIRE_LONGEST];
  const Bytes announcement = as_bytes(xv, wire_build_xv(xv));
  t.feed(announcement, 3);
  t.feed(announcement, 5);
  EXPECT_EQ(net.match_keeper(), 3);
  WireMatch m{};
  m.number = 7;
  uint8_t out[WIRE_LONGEST];
  const Bytes xmatch = as_bytes(out, wire_build_xmatch(out, m));
  // Entry 0 is the host but has announced nothing; entry 5 has announced, but slot 3 is lower.
  // Neither one's match may be taken.
  for (int c : {0, 5}) {
    t.feed(xmatch, c);
    EXPECT_EQ(net.match_heard, 0) << "taken from connection " << c;
  }
  t.feed(xmatch, 3);
  EXPECT_EQ(net.match_heard, 1);
  EXPECT_EQ(net.match.number, 7);
  // A host that speaks the match keeps it.
  t.feed(announcement, 0);
  EXPECT_EQ(net.match_keeper(), 0);
}

TEST(Parser, UnboundOrOutOfRangeConnectionsTouchNoSlot) {
  Table t;
  Bytes u = state_update("Eve", 1, 2);
  // -1 and 8 lie just outside the entries, 1 << 20 far outside, and 6 is a valid entry that no
  // slot is bound to.
  for (int c : {-1, 6, 8, 1 << 20}) t.feed(u, c);
  for (int s = 0; s < 8; ++s) EXPECT_EQ(t.net.slots[s].name[0], 0) << s;
  EXPECT_EQ(t.net.slots[3].x, 0);
  EXPECT_EQ(t.net.powerup_kind, 4);
  // Events count only from a player in the game.
  uint8_t m[9];
  Bytes events = as_bytes(m, wire_build_tag(m, WIRE_PUTAKEN)) + as_bytes(m, wire_build_tag(m, WIRE_HIT));
  t.feed(events, 6);
  EXPECT_EQ(t.net.powerup_taken, 0);
  EXPECT_EQ(t.net.hit_received, 0);
  // The same bytes from the bound entry count once each, which shows that it was the sender, not
  // the content, that had them ignored before.
  t.feed(events, 3);
  EXPECT_EQ(t.net.powerup_taken, 1);
  EXPECT_EQ(t.net.hit_received, 1);
}

}  // namespace
