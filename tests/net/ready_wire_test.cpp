// SPDX-License-Identifier: GPL-2.0-or-later
// Ready mode's two messages: there and back, only hex digits inside, a
// field out of range refused; the parser takes a player's word only for
// the slot bound to its connection, and a hold only from the match's
// keeper.
#include <gtest/gtest.h>

#include <cstring>

#include "net/net_state.h"
#include "net/wire.h"
#include "tests/test_bytes.h"

namespace {

bool hex_only(const uint8_t *m, int from, int to) {
  for (int at = from; at < to; ++at)
    if (!((m[at] >= '0' && m[at] <= '9') || (m[at] >= 'A' && m[at] <= 'F'))) return false;
  return true;
}

TEST(ReadyWire, WordsAndHoldsGoOutAndComeBackAndNothingInsideReadsAsATag) {
  const WireReady words[] = {{1, 0}, {1, 1}, {0xFFFF, 1}};
  for (const WireReady &w : words) {
    uint8_t out[WIRE_XREADY.length];
    ASSERT_EQ(wire_build_xready(out, w), WIRE_XREADY.length);
    EXPECT_EQ(std::memcmp(out, "ZRXREADY", 8), 0);
    EXPECT_TRUE(hex_only(out, WIRE_XREADY.tag_length, WIRE_XREADY.length)) << w.number;
    WireReady back{};
    ASSERT_TRUE(wire_read_xready(out, back));
    EXPECT_EQ(back.number, w.number);
    EXPECT_EQ(back.ready, w.ready);
  }
  const WireHold holds[] = {
      {0, 0, 1, 0, 0, 0},                 // ready mode off: nothing held
      {1, 1, 2, 0x0F, 0x05, 0},           // waiting, two of four ready
      {1, 2, 0x5A52, 0xFF, 0xFF, 5000},   // counting down
      {1, 2, 7, 0x81, 0x81, 0xFFFF},
  };
  for (const WireHold &h : holds) {
    uint8_t out[WIRE_XHOLD.length];
    ASSERT_EQ(wire_build_xhold(out, h), WIRE_XHOLD.length);
    EXPECT_EQ(std::memcmp(out, "ZRXHOLD", 7), 0);
    EXPECT_TRUE(hex_only(out, WIRE_XHOLD.tag_length, WIRE_XHOLD.length)) << h.number;
    WireHold back{};
    ASSERT_TRUE(wire_read_xhold(out, back));
    EXPECT_EQ(std::memcmp(&back, &h, sizeof back), 0) << h.number;
  }
  // A digit out of range, or a field that is not hex.
  const struct {
    bool hold;
    int at;
    uint8_t byte;
  } bad[] = {{false, WIRE_XREADY_READY, '2'}, {false, WIRE_XREADY_NUMBER + 1, 'Z'}, {true, WIRE_XHOLD_MODE, '2'},
             {true, WIRE_XHOLD_PHASE, '3'},   {true, WIRE_XHOLD_READY, 'a'},          {true, WIRE_XHOLD_LEFT + 3, 0}};
  for (const auto &b : bad) {
    uint8_t out[WIRE_LONGEST];
    WireReady r{};
    WireHold h{};
    if (b.hold) {
      wire_build_xhold(out, holds[2]);
      out[b.at] = b.byte;
      EXPECT_FALSE(wire_read_xhold(out, h)) << b.at;
    } else {
      wire_build_xready(out, words[1]);
      out[b.at] = b.byte;
      EXPECT_FALSE(wire_read_xready(out, r)) << b.at;
    }
  }
  // Named in "ZRXTALK" and read back as its bit.
  EXPECT_TRUE(WIRE_TALKS & TALK_READY) << "this copy says it speaks ready mode";
  uint8_t talk[WIRE_XTALK.length];
  wire_build_xtalk(talk, TALK_READY);
  EXPECT_EQ(wire_read_xtalk(talk), uint32_t(TALK_READY));
}

// This copy in slot 1; the host, which keeps the match, in slot 3 on
// connection 3; another player in slot 4 on connection 4.
struct Members {
  NetState net{8};
  Members() {
    net.local_slot = 1;
    net.host_slot = 3;
    net.slots[1].state = SlotState::Local;
    for (int k : {3, 4}) {
      net.slots[k].state = SlotState::Remote;
      net.slots[k].connection = k;
      net.speaks_match_said[k] = 1;
    }
  }
  void feed(int c, const uint8_t *m, int n) { net.parse_chunk(c, m, n); }
};

TEST(ReadyWire, TheParserTakesAWordForItsSendersSlotAndAHoldFromTheKeeperOnly) {
  Members m;
  uint8_t out[WIRE_LONGEST];
  const int word = wire_build_xready(out, WireReady{2, 1});
  m.feed(4, out, word);
  EXPECT_TRUE(m.net.ready_said[4]);
  EXPECT_EQ(m.net.ready_heard[4].number, 2);
  EXPECT_FALSE(m.net.ready_said[3]);
  // From a connection no slot is bound to: nobody's word.
  m.feed(6, out, word);
  EXPECT_FALSE(m.net.ready_said[6]);

  const int hold = wire_build_xhold(out, WireHold{1, 1, 2, 0x1A, 0x08, 0});
  m.feed(4, out, hold);
  EXPECT_FALSE(m.net.hold_heard) << "a player that does not keep the match holds nothing";
  m.feed(3, out, hold);
  ASSERT_TRUE(m.net.hold_heard);
  EXPECT_EQ(m.net.hold.players, 0x1A);
  EXPECT_EQ(m.net.hold.ready, 0x08);

  // A slot freed and taken by another player starts with no word.
  m.net.reset_slot(4);
  EXPECT_FALSE(m.net.ready_said[4]);
}

}  // namespace
