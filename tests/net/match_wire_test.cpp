// SPDX-License-Identifier: GPL-2.0-or-later
// The match extension on the wire: what goes in comes out, and a copy of
// the original protocol, which skips unknown bytes one at a time, finds no
// tag of its own anywhere inside.
#include <gtest/gtest.h>

#include <cstring>

#include "net/wire.h"

namespace {

// Every tag a copy of the original protocol knows.
const WireMessage *const ORIGINAL[] = {&WIRE_FS,  &WIRE_MSI, &WIRE_CR,  &WIRE_PN,  &WIRE_CAN, &WIRE_OP,
                                       &WIRE_NCN, &WIRE_MN,  &WIRE_PIU, &WIRE_PPU, &WIRE_TIU, &WIRE_TPU,
                                       &WIRE_PUU, &WIRE_HIT, &WIRE_PUTAKEN, &WIRE_PM};

// Values chosen to make the worst bytes a binary field could hold: "ZR"
// (0x5A, 0x52) and the letters after it.
WireMatch nasty_match(uint16_t v) {
  WireMatch m{};
  m.number = v;
  m.phase = 1;
  m.score_limit = v;
  m.time_limit = v;
  m.time_left_ms = 0x5A525A52u;
  m.played_ms = 0xFFFFFFFFu;
  m.ended_at = 0x54504955u;
  for (int k = 0; k < WIRE_SLOTS; ++k) {
    m.hits[k] = static_cast<uint16_t>(v + k);
    m.shots[k] = v;
  }
  return m;
}

TEST(MatchWire, RoundTrip) {
  uint8_t out[WIRE_LONGEST];
  for (uint16_t v : {uint16_t(0), uint16_t(0x525A), uint16_t(0xFFFF)}) {
    const WireMatch m = nasty_match(v);
    ASSERT_EQ(wire_build_xmatch(out, m), WIRE_XMATCH.length);
    WireMatch back{};
    ASSERT_TRUE(wire_read_xmatch(out, back));
    EXPECT_EQ(std::memcmp(&back, &m, sizeof m), 0) << v;

    NetObstacle arena[WIRE_OBSTACLES];
    for (int i = 0; i < WIRE_OBSTACLES; ++i)
      arena[i] = NetObstacle{static_cast<uint8_t>(i & 1), static_cast<uint8_t>(v), static_cast<uint16_t>(v + i),
                             static_cast<uint16_t>(v ^ i)};
    ASSERT_EQ(wire_build_xarena(out, v, arena), WIRE_XARENA.length);
    NetObstacle got[WIRE_OBSTACLES];
    uint16_t number = 0;
    ASSERT_TRUE(wire_read_xarena(out, number, got));
    EXPECT_EQ(number, v);
    for (int i = 0; i < WIRE_OBSTACLES; ++i) {
      EXPECT_EQ(got[i].present, arena[i].present);
      EXPECT_EQ(got[i].sprite, arena[i].sprite);
      EXPECT_EQ(got[i].x, arena[i].x);
      EXPECT_EQ(got[i].y, arena[i].y);
    }
  }
  ASSERT_EQ(wire_build_xv(out), WIRE_XV.length);
  EXPECT_TRUE(wire_xv_speaks(out, "match"));
  EXPECT_FALSE(wire_xv_speaks(out, "mat"));
  EXPECT_EQ(std::memcmp(out + WIRE_XV_VERSION, "0.6.1\0", 6), 0);
  // A field that is not hex is not a match message.
  wire_build_xmatch(out, nasty_match(1));
  out[WIRE_XMATCH_TIME_LEFT] = 'Z';
  WireMatch back{};
  EXPECT_FALSE(wire_read_xmatch(out, back));
}

TEST(MatchWire, NoByteRunInsideReadsAsAnOriginalTag) {
  uint8_t out[WIRE_LONGEST];
  NetObstacle arena[WIRE_OBSTACLES];
  for (int i = 0; i < WIRE_OBSTACLES; ++i) arena[i] = NetObstacle{1, 0x5A, 0x525A, 0x5A52};
  struct Built {
    const char *what;
    int length;
    uint8_t bytes[WIRE_LONGEST];
  } built[4] = {};
  built[0].what = "announcement";
  built[0].length = wire_build_xv(built[0].bytes);
  built[1].what = "match 0x525A";
  built[1].length = wire_build_xmatch(built[1].bytes, nasty_match(0x525A));
  built[2].what = "match 0x5A52";
  built[2].length = wire_build_xmatch(built[2].bytes, nasty_match(0x5A52));
  built[3].what = "arena";
  built[3].length = wire_build_xarena(built[3].bytes, 0x5A52, arena);
  (void)out;
  for (const Built &b : built) {
    for (int at = 0; at < b.length; ++at) {
      // The message's own tag may begin "ZR", but nothing inside may even
      // begin one: a "Z" anywhere but at the start could start a tag.
      if (at > 0) {
        EXPECT_NE(b.bytes[at], 'Z') << b.what << " byte " << at;
      }
      for (const WireMessage *m : ORIGINAL) {
        const int left = b.length - at;
        const int letters = left < m->tag_length ? left : m->tag_length;
        EXPECT_FALSE(letters >= 2 && std::memcmp(b.bytes + at, m->layout, size_t(letters)) == 0 &&
                     letters == m->tag_length)
            << b.what << " reads as " << m->layout << " at " << at;
      }
    }
  }
}

}  // namespace

TEST(TalkWire, NamesGoOutAndComeBackAsBits) {
  uint8_t out[WIRE_XTALK.length];
  ASSERT_EQ(wire_build_xtalk(out, TALK_WATCH | TALK_SEAT), WIRE_XTALK.length);
  EXPECT_EQ(std::memcmp(out + WIRE_XTALK_EXTENSIONS, "watch,seat\0", 11), 0);
  EXPECT_EQ(wire_read_xtalk(out), TALK_WATCH | TALK_SEAT);
  EXPECT_EQ(wire_build_xtalk(out, 0), WIRE_XTALK.length);
  EXPECT_EQ(wire_read_xtalk(out), 0u);
  // Names this copy does not know, and parts of names, are no extensions.
  wire_put_text(out + WIRE_XTALK_EXTENSIONS, "teams,fly,team,wat", WIRE_XTALK_EXTENSIONS_WIDTH);
  EXPECT_EQ(wire_read_xtalk(out), uint32_t(TALK_TEAM));
  // Every name stays clear of the original tags' first letter.
  for (const char *name : WIRE_TALK_NAMES) EXPECT_EQ(std::strchr(name, 'Z'), nullptr) << name;
}
