// SPDX-License-Identifier: GPL-2.0-or-later
// "ZRXTEAM": the keeper's teams there and back, only hex digits inside,
// and a field out of range refused.
#include <gtest/gtest.h>

#include <cstring>

#include "net/wire.h"

namespace {

TEST(TeamWire, TeamsGoOutAndComeBackAndNothingInsideReadsAsATag) {
  struct Case {
    const char *what;
    WireTeams teams;
  } cases[] = {
      {"free-for-all", {0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0}}},
      {"held off", {1, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0}}},
      {"on, locked", {2, WIRE_XTEAM_LOCKED, {1, 2, 1, 2, 0, 0, 2, 1}, {0x5A52, 0xFFFF}}},
  };
  for (const Case &c : cases) {
    uint8_t out[WIRE_XTEAM.length];
    ASSERT_EQ(wire_build_xteam(out, c.teams), WIRE_XTEAM.length) << c.what;
    EXPECT_EQ(std::memcmp(out, "ZRXTEAM", 7), 0) << c.what;
    for (int at = 7; at < WIRE_XTEAM.length; ++at) {
      const bool hex = (out[at] >= '0' && out[at] <= '9') || (out[at] >= 'A' && out[at] <= 'F');
      EXPECT_TRUE(hex) << c.what << " byte " << at;
    }
    WireTeams back{};
    ASSERT_TRUE(wire_read_xteam(out, back)) << c.what;
    EXPECT_EQ(std::memcmp(&back, &c.teams, sizeof back), 0) << c.what;
  }
  // A mode or a team that does not exist, or a field that is not hex.
  const struct {
    int at;
    uint8_t byte;
  } bad[] = {{WIRE_XTEAM_MODE, '3'}, {WIRE_XTEAM_SLOTS + 4, '3'}, {WIRE_XTEAM_SCORES + 2, 'Z'}};
  for (const auto &b : bad) {
    uint8_t out[WIRE_XTEAM.length];
    wire_build_xteam(out, cases[2].teams);
    out[b.at] = b.byte;
    WireTeams back{};
    EXPECT_FALSE(wire_read_xteam(out, back)) << b.at;
  }
  EXPECT_TRUE(WIRE_TALKS & TALK_TEAM) << "this copy says it speaks teams";
}

}  // namespace
