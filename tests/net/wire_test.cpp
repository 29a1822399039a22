// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/wire.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {


// Pins the byte layout of the network messages: it builds them into local buffers and compares
// lengths, tags and single bytes with literal values. The first test walks a table of messages,
// the next ones look at particular fields, and the last feeds doubles to the conversion that makes
// 16-bit coordinates. The tests share no state, but within a test one buffer is often built over
// again, so a check on its bytes has to follow its own build.
TEST(Wire, EveryMessageHasItsTagLengthAndMarkers) {
  uint8_t out[WIRE_LONGEST];
  uint32_t none[WIRE_SLOTS] = {};
  NetObstacle obstacles[WIRE_OBSTACLES] = {};
  struct Case {
    const WireMessage &message;
    const char *tag;
    int length;
    int built;
  } cases[] = {
      {WIRE_FS, "ZRFS", 4, wire_build_tag(out, WIRE_FS)},
      {WIRE_MSI, "ZRMSI", 15, wire_build_msi(out, 0, 0, 0)},
      {WIRE_CR, "ZRCR", 4, wire_build_tag(out, WIRE_CR)},
      {WIRE_PN, "ZRPN", 19, wire_build_pn(out, "")},
      {WIRE_CAN, "ZRCAN", 47, wire_build_can(out, 0, none)},
      {WIRE_OP, "ZROP", 94, wire_build_op(out, obstacles)},
      {WIRE_NCN, "ZRNCN", 12, wire_build_ncn(out, 0, 0)},
      {WIRE_MN, "ZRMN", 11, wire_build_mn(out, 0, 0)},
      {WIRE_PIU, "ZRPIU", 26, wire_build_piu(out, "", 0, 0)},
      {WIRE_PPU, "ZRPPU", 11, wire_build_ppu(out, 0, 0, 0, 0)},
      {WIRE_TIU, "ZRTIU", 9, wire_build_tiu(out, 0, 0, 0)},
      {WIRE_TPU, "ZRTPU", 9, wire_build_tpu(out, 0, 0)},
      {WIRE_PUU, "ZRPUU", 11, wire_build_puu(out, 0, 0, 0)},
      {WIRE_HIT, "ZRHIT", 5, wire_build_tag(out, WIRE_HIT)},
      {WIRE_PUTAKEN, "ZRPUTAKEN", 9, wire_build_tag(out, WIRE_PUTAKEN)},
      {WIRE_PM, "ZRPM", 106, wire_build_pm(out, 0, "")},
  };
  // The builders have all run by now, each writing over the start of out, so this loop can judge
  // only the lengths they returned and the constants, not the bytes.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(c.message.length, c.length);
    EXPECT_EQ(c.built, c.length);
    EXPECT_EQ(c.message.tag_length, static_cast<int>(std::strlen(c.tag)));
    EXPECT_EQ(std::string(c.message.layout, c.message.tag_length), c.tag);
  }
  // The parts of a state update lie back to back, since the receiver walks them as ordinary
  // messages: 26 + 11 + 9 + 9 + 11 = 66 bytes, and the total of 67 leaves one for the closing
  // zero.
  EXPECT_EQ(WIRE_UPDATE_PIU + WIRE_PIU.length, WIRE_UPDATE_PPU);
  EXPECT_EQ(WIRE_UPDATE_PPU + WIRE_PPU.length, WIRE_UPDATE_TIU);
  EXPECT_EQ(WIRE_UPDATE_TIU + WIRE_TIU.length, WIRE_UPDATE_TPU);
  EXPECT_EQ(WIRE_UPDATE_TPU + WIRE_TPU.length, WIRE_UPDATE_PUU);
  EXPECT_EQ(WIRE_UPDATE_PUU + WIRE_PUU.length, WIRE_UPDATE_END);
  EXPECT_EQ(WIRE_UPDATE_LENGTH, 67);
}

TEST(Wire, SearchReplyCarriesAddressInReverseAndPortLittleEndian) {
  uint8_t m[15];
  wire_build_msi(m, wire_address_from_text("192.168.1.5"), 17501, 3);
  const uint8_t want[15] = {'Z', 'R', 'M', 'S', 'I', 5, 1, 168, 192, 'P', 0x5D, 0x44, 'N', 3, 0};
  EXPECT_EQ(std::memcmp(m, want, 15), 0);
  char dotted[16];
  wire_address_to_text(wire_get_address(m + WIRE_MSI_ADDRESS), dotted);
  EXPECT_STREQ(dotted, "192.168.1.5");
}

TEST(Wire, AdmissionLayouts) {
  uint8_t m[WIRE_LONGEST];
  uint32_t addresses[WIRE_SLOTS] = {};
  addresses[2] = wire_address_from_text("10.0.0.7");
  wire_build_can(m, 6, addresses);
  EXPECT_EQ(m[5], 6);
  EXPECT_EQ(m[6], 0);
  for (int k = 0; k < WIRE_SLOTS; ++k) EXPECT_EQ(m[7 + 5 * k], '1' + k);
  // Each address entry is a marker digit and four address bytes. Slot 2 has its marker at 7 + 5 *
  // 2 = 17, so its address begins at 18.
  const uint8_t slot2[4] = {7, 0, 0, 10};
  EXPECT_EQ(std::memcmp(m + 18, slot2, 4), 0);

  NetObstacle obstacles[WIRE_OBSTACLES] = {};
  // The last entry: with 4 tag bytes and 6 bytes per obstacle, entry 14 fills bytes 88 to 93 of
  // the 94.
  obstacles[14] = NetObstacle{1, 9, 0x1234, 0x0201};
  wire_build_op(m, obstacles);
  const uint8_t last[6] = {1, 9, 0x34, 0x12, 0x01, 0x02};
  EXPECT_EQ(std::memcmp(m + 4 + 6 * 14, last, 6), 0);

  wire_build_ncn(m, 2, wire_address_from_text("1.2.3.4"));
  const uint8_t ncn[12] = {'Z', 'R', 'N', 'C', 'N', 2, 0, 'I', 4, 3, 2, 1};
  EXPECT_EQ(std::memcmp(m, ncn, 12), 0);

  wire_build_mn(m, 1, wire_address_from_text("1.2.3.4"));
  const uint8_t mn[11] = {'Z', 'R', 'M', 'N', 1, 0, 'I', 4, 3, 2, 1};
  EXPECT_EQ(std::memcmp(m, mn, 11), 0);
}

TEST(Wire, StatePartsAndChat) {
  uint8_t m[WIRE_LONGEST];
  // The name field runs from byte 5 to 19 and is padded with zeros, which puts the 'S' at 20
  // whatever the name's length. Both bytes of each count differ, so a swapped order would show.
  wire_build_piu(m, "Bo", 0x0102, 0x0304);
  EXPECT_EQ(m[5], 'B');
  EXPECT_EQ(m[7], 0);
  EXPECT_EQ(m[20], 'S');
  EXPECT_EQ(m[21], 0x02);
  EXPECT_EQ(m[23], 'H');
  EXPECT_EQ(m[25], 0x03);

  wire_build_ppu(m, 300, 2, 4, 2);
  // 300 is 0x012C, sent as 2C 01.
  const uint8_t ppu[11] = {'Z', 'R', 'P', 'P', 'U', 0x2C, 0x01, 2, 0, 4, 2};
  EXPECT_EQ(std::memcmp(m, ppu, 11), 0);
  wire_build_tiu(m, 3, 1, 0x0108);
  const uint8_t tiu[9] = {'Z', 'R', 'T', 'I', 'U', 3, 1, 0x08, 0x01};
  EXPECT_EQ(std::memcmp(m, tiu, 9), 0);
  wire_build_puu(m, 4, 10, 20);
  const uint8_t puu[11] = {'Z', 'R', 'P', 'U', 'U', 4, 0, 10, 0, 20, 0};
  EXPECT_EQ(std::memcmp(m, puu, 11), 0);

  // Longer than the field on purpose: the text is cut to 100 characters, bytes 6 to 105, and the
  // message does not grow.
  std::string long_text(120, 'x');
  wire_build_pm(m, 7, long_text.c_str());
  EXPECT_EQ(m[4], 7);
  EXPECT_EQ(m[6], 'x');
  EXPECT_EQ(m[105], 'x');  // 100 characters, no terminator
}

TEST(Wire, FullNameTravelsWithoutTerminatorAndArrivesTerminated) {
  uint8_t m[19];
  // Seventeen letters for a field of fifteen: 'O' is the fifteenth and lands in the last byte, 18.
  wire_build_pn(m, "ABCDEFGHIJKLMNOPQ");
  EXPECT_EQ(m[18], 'O');
  char name[16];
  wire_get_text(name, m + WIRE_PN_NAME, WIRE_NAME_WIDTH);
  EXPECT_STREQ(name, "ABCDEFGHIJKLMNO");
  // Built over the long name, so the zeros at 6 and 18 prove that the builder clears the rest of
  // the field; 'C' and 'O' stood there before.
  wire_build_pn(m, "Al");
  EXPECT_EQ(m[6], 0);
  EXPECT_EQ(m[18], 0);
}

}  // namespace

// Positions and shots go to the network as 16-bit whole pixels. A shot
// that has ended flies on off the field, left of it or above it too, and
// its coordinates wrap like the field they go into.
TEST(Wire, CoordinatesTruncateTowardZeroAndWrap) {
  // -3.7 is cut to -3 and wraps to 65536 - 3 = 65533; 70000.5 gives 70000 - 65536 = 4464. Wrapping
  // would turn 1e12 into 4096, so the 0 expected for it shows that values far out of range are
  // treated like NaN and infinity.
  const struct {
    double v;
    uint16_t wire;
  } cases[] = {
      {0.0, 0},          {0.99, 0},       {604.9, 604},       {-0.5, 0},
      {-1.0, 65535},     {-3.7, 65533},   {-20.2, 65516},     {65535.9, 65535},
      {65536.0, 0},      {70000.5, 4464}, {-70000.5, 61072},  {1e12, 0},
      {-1e12, 0},        {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 0},
  };
  for (const auto &c : cases) EXPECT_EQ(wire_coordinate(c.v), c.wire) << c.v;
}
