// SPDX-License-Identifier: GPL-2.0-or-later
// "ZRXKICK" and "ZRXVOTE" there and back: hex digits only after the tag,
// every field out of range or not hex refused, and "kick" named in
// "ZRXTALK".
#include <gtest/gtest.h>

#include <cstring>

#include "net/wire.h"

namespace {

bool all_hex(const uint8_t *b, int from, int to) {
  for (int at = from; at < to; ++at)
    if (!((b[at] >= '0' && b[at] <= '9') || (b[at] >= 'A' && b[at] <= 'F'))) return false;
  return true;
}

TEST(KickWire, KicksGoOutAndComeBack) {
  const WireKick cases[] = {
      {WireKickKind::Kick, 3, 0xC612000Du, 60},
      {WireKickKind::Ban, 7, 0x0A000001u, 1440u * 60u},
      {WireKickKind::Unban, 0xF, 0, 0},
      {WireKickKind::Refused, 0xF, 0xFFFFFFFFu, WIRE_XKICK_SECONDS_MAX},
      {WireKickKind::Voted, 0, 0xC6120010u, 60},
  };
  for (const WireKick &k : cases) {
    SCOPED_TRACE(static_cast<int>(k.kind));
    uint8_t b[WIRE_XKICK.length];
    ASSERT_EQ(wire_build_xkick(b, k), WIRE_XKICK.length);
    EXPECT_EQ(std::memcmp(b, "ZRXKICK", 7), 0);
    EXPECT_TRUE(all_hex(b, WIRE_XKICK.tag_length, WIRE_XKICK.length));
    WireKick back{};
    ASSERT_TRUE(wire_read_xkick(b, back));
    EXPECT_EQ(back.kind, k.kind);
    EXPECT_EQ(back.slot, k.slot);
    EXPECT_EQ(back.address, k.address);
    EXPECT_EQ(back.seconds, k.seconds);
  }
  // More than the field holds goes as its most; a slot beyond the table as none.
  uint8_t b[WIRE_XKICK.length];
  wire_build_xkick(b, WireKick{WireKickKind::Ban, 12, 1, 0xFFFFFFFFu});
  WireKick back{};
  ASSERT_TRUE(wire_read_xkick(b, back));
  EXPECT_EQ(back.seconds, WIRE_XKICK_SECONDS_MAX);
  EXPECT_EQ(back.slot, 0xF);
}

TEST(KickWire, BadFieldsAreRefused) {
  uint8_t good[WIRE_XKICK.length];
  wire_build_xkick(good, WireKick{WireKickKind::Kick, 2, 0x01020304u, 60});
  const struct {
    int at;
    uint8_t byte;
  } cases[] = {
      {WIRE_XKICK_KIND, '5'},        // no such kind
      {WIRE_XKICK_SLOT, '8'},        // beyond the table and not F
      {WIRE_XKICK_ADDRESS, 'a'},     // lower case is not the wire's
      {WIRE_XKICK_SECONDS + 5, 'Z'}, // no "Z" inside a message
      {WIRE_XKICK_SECONDS, 0},
  };
  for (const auto &c : cases) {
    uint8_t b[WIRE_XKICK.length];
    std::memcpy(b, good, sizeof b);
    b[c.at] = c.byte;
    WireKick back{};
    EXPECT_FALSE(wire_read_xkick(b, back)) << c.at;
  }

  uint8_t vote[WIRE_XVOTE.length];
  ASSERT_EQ(wire_build_xvote(vote, WireVote{1, 6, 1}), WIRE_XVOTE.length);
  EXPECT_EQ(std::memcmp(vote, "ZRXVOTE", 7), 0);
  EXPECT_TRUE(all_hex(vote, WIRE_XVOTE.tag_length, WIRE_XVOTE.length));
  WireVote v{};
  ASSERT_TRUE(wire_read_xvote(vote, v));
  EXPECT_EQ(v.voter, 1);
  EXPECT_EQ(v.target, 6);
  EXPECT_EQ(v.yes, 1);
  wire_build_xvote(vote, WireVote{0, 7, 0});
  ASSERT_TRUE(wire_read_xvote(vote, v));
  EXPECT_EQ(v.yes, 0);
  const int bad[] = {WIRE_XVOTE_VOTER, WIRE_XVOTE_TARGET, WIRE_XVOTE_YES};
  for (int at : bad) {
    uint8_t b[WIRE_XVOTE.length];
    std::memcpy(b, vote, sizeof b);
    b[at] = '8';  // a slot beyond the table, a yes neither 0 nor 1
    EXPECT_FALSE(wire_read_xvote(b, v)) << at;
  }
}

TEST(KickWire, TheTalkNamesKick) {
  EXPECT_TRUE(WIRE_TALKS & TALK_KICK) << "this copy says it takes kicks";
  uint8_t talk[WIRE_XTALK.length];
  wire_build_xtalk(talk, TALK_KICK | TALK_PASS);
  char list[WIRE_XTALK_EXTENSIONS_WIDTH + 1];
  wire_get_text(list, talk + WIRE_XTALK_EXTENSIONS, WIRE_XTALK_EXTENSIONS_WIDTH);
  EXPECT_STREQ(list, "pass,kick");
  EXPECT_EQ(wire_read_xtalk(talk), TALK_KICK | TALK_PASS);
}

}  // namespace
