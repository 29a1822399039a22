// SPDX-License-Identifier: GPL-2.0-or-later
// The merge extension on the wire: its messages read back what went in, a
// copy of the original protocol finds no tag of its own inside them, the
// announcement says whether a copy stays, and a host gives a player who
// comes back the slot it had.
#include <gtest/gtest.h>

#include <cstring>

#include "net/net_state.h"
#include "net/wire.h"

namespace {

const WireMessage *const ORIGINAL[] = {&WIRE_FS,  &WIRE_MSI, &WIRE_CR,  &WIRE_PN,  &WIRE_CAN, &WIRE_OP,
                                       &WIRE_NCN, &WIRE_MN,  &WIRE_PIU, &WIRE_PPU, &WIRE_TIU, &WIRE_TPU,
                                       &WIRE_PUU, &WIRE_HIT, &WIRE_PUTAKEN, &WIRE_PM};

TEST(MergeWire, WhatGoesInComesOut) {
  uint8_t out[WIRE_LONGEST];
  const WireRoom room{0x5A525A52u, 0x5A52, 8, WIRE_XGAME_ANCHORED | WIRE_XGAME_RESULTS, 7};
  ASSERT_EQ(wire_build_xgame(out, room), WIRE_XGAME.length);
  WireRoom back{};
  ASSERT_TRUE(wire_read_xgame(out, back));
  EXPECT_EQ(back.host, room.host);
  EXPECT_EQ(back.port, room.port);
  EXPECT_EQ(back.players, room.players);
  EXPECT_EQ(back.flags, room.flags);
  EXPECT_EQ(back.host_slot, room.host_slot);
  out[WIRE_XGAME_PLAYERS] = 'Z';
  EXPECT_FALSE(wire_read_xgame(out, back));

  ASSERT_EQ(wire_build_xmove(out, 0xC612000Bu, 17501, 3), WIRE_XMOVE.length);
  uint32_t host = 0;
  uint16_t port = 0;
  uint8_t slot = 0;
  ASSERT_TRUE(wire_read_xmove(out, host, port, slot));
  EXPECT_EQ(host, 0xC612000Bu);
  EXPECT_EQ(port, 17501);
  EXPECT_EQ(slot, 3);
}

TEST(MergeWire, NoByteRunInsideReadsAsAnOriginalTag) {
  struct Built {
    const char *what;
    int length;
    uint8_t bytes[WIRE_LONGEST];
  } built[4] = {};
  built[0].what = "ask";
  built[0].length = wire_build_tag(built[0].bytes, WIRE_XASK);
  built[1].what = "game";
  built[1].length = wire_build_xgame(built[1].bytes, WireRoom{0x5A525A52u, 0x525A, 8, 7, 7});
  built[2].what = "move";
  built[2].length = wire_build_xmove(built[2].bytes, 0x5A525A52u, 0x5A52, 7);
  built[3].what = "staying announcement";
  built[3].length = wire_build_xv(built[3].bytes, true);
  for (const Built &b : built) {
    for (int at = 1; at < b.length; ++at) EXPECT_NE(b.bytes[at], 'Z') << b.what << " byte " << at;
    // Neither datagram reads as a search or its answer.
    EXPECT_FALSE(wire_begins(b.bytes, b.length, WIRE_FS)) << b.what;
    EXPECT_FALSE(wire_begins(b.bytes, b.length, WIRE_MSI)) << b.what;
    for (const WireMessage *m : ORIGINAL) EXPECT_FALSE(wire_begins(b.bytes, b.length, *m)) << b.what;
  }
}

TEST(MergeWire, TheAnnouncementSaysWhetherACopyStays) {
  uint8_t out[WIRE_XV.length];
  wire_build_xv(out);
  EXPECT_TRUE(wire_xv_speaks(out, "match"));
  EXPECT_TRUE(wire_xv_speaks(out, "merge"));
  EXPECT_FALSE(wire_xv_speaks(out, "stay"));
  wire_build_xv(out, true);
  EXPECT_TRUE(wire_xv_speaks(out, "match"));
  EXPECT_TRUE(wire_xv_speaks(out, "merge"));
  EXPECT_TRUE(wire_xv_speaks(out, "stay"));
}

TEST(MergeWire, APlayerWhoComesBackGetsItsOldSlotWhenFree) {
  NetState net{8};
  net.host_new_game(0);
  // Slots 1-3 taken; slot 4 was 198.18.0.15's and is free, 5 free too.
  for (int s = 1; s <= 3; ++s) net.slots[s].state = SlotState::Remote;
  net.slot_address[4] = 0xC612000Fu;
  net.slot_address[5] = 0xC6120010u;
  EXPECT_EQ(net.slot_for_newcomer(0xC612000Fu), 4) << "its old slot, though 4 is also the first free one";
  EXPECT_EQ(net.slot_for_newcomer(0xC6120010u), 5) << "its old slot, not the first free one";
  EXPECT_EQ(net.slot_for_newcomer(0xC6120020u), 4) << "a newcomer: the first free slot";
  net.slots[5].state = SlotState::Remote;
  EXPECT_EQ(net.slot_for_newcomer(0xC6120010u), 4) << "its old slot taken: any free one";
  for (int s = 4; s < 8; ++s) net.slots[s].state = SlotState::Remote;
  EXPECT_EQ(net.slot_for_newcomer(0xC6120010u), -1) << "full";
}

TEST(MergeWire, ACopySentToAnAddressStaysUntilItIsDropped) {
  NetState net{8};
  EXPECT_TRUE(net.staying());
  EXPECT_TRUE(net.game_anchored());
  net.asks_when_alone = true;  // a broadcast search, or a drop
  EXPECT_FALSE(net.staying());
  net.host_new_game(0);
  EXPECT_FALSE(net.game_anchored());
  EXPECT_EQ(net.merge_keeper(), 0);
}

}  // namespace
