// SPDX-License-Identifier: GPL-2.0-or-later
// The addresses kept out: each until its time ends (on a clock that
// wraps), one entry per address, lifted one by one or all at once, and a
// full list making room by dropping the ban that ends first.
#include "net/ban_list.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t ANN = 0xC612000Bu, BOB = 0xC612000Cu;

TEST(BanList, Table) {
  enum Step { Add, Lift, Ask };
  const struct {
    const char *what;
    uint32_t start;  // the clock at the first step
    struct {
      Step step;
      uint32_t address;
      uint32_t seconds;  // Add: how long; Ask: seconds left expected
      uint32_t after;    // ms after start
    } steps[6];
  } cases[] = {
      {"a kick's while ends", 1000, {{Add, ANN, 60, 0}, {Ask, ANN, 60, 0}, {Ask, ANN, 1, 59999}, {Ask, ANN, 0, 60000}, {Ask, BOB, 0, 1}}},
      {"over the clock's wrap", 0xFFFFF000u, {{Add, ANN, 10, 0}, {Ask, ANN, 9, 1000}, {Ask, ANN, 5, 5000}, {Ask, ANN, 0, 10000}, {Ask, ANN, 0, 20000}, {Ask, ANN, 0, 30000}}},
      {"one address, one entry: the second ban replaces the first", 5, {{Add, ANN, 600, 0}, {Add, ANN, 60, 1000}, {Ask, ANN, 0, 61000}, {Ask, 0, 0, 0}, {Ask, 0, 0, 0}}},
      {"lifted alone", 5, {{Add, ANN, 600, 0}, {Add, BOB, 600, 0}, {Lift, ANN, 1, 10}, {Ask, ANN, 0, 20}, {Ask, BOB, 600, 20}}},
      {"all lifted", 5, {{Add, ANN, 600, 0}, {Add, BOB, 60, 0}, {Lift, 0, 2, 10}, {Ask, ANN, 0, 20}, {Ask, BOB, 0, 20}}},
      {"nobody's address is never banned", 5, {{Add, 0, 600, 0}, {Ask, 0, 0, 1}, {Lift, BOB, 0, 2}, {Ask, 0, 0, 0}, {Ask, 0, 0, 0}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    BanList bans;
    for (const auto &s : c.steps) {
      const uint32_t now = c.start + s.after;
      if (s.step == Add) bans.add(s.address, s.seconds, false, "Ann", now);
      if (s.step == Lift) {
        EXPECT_EQ(bans.lift(s.address), int(s.seconds));
      }
      if (s.step == Ask && s.address != 0) {
        EXPECT_EQ(bans.seconds_left(s.address, now), s.seconds) << s.after;
        EXPECT_EQ(bans.banned(s.address, now), s.seconds > 0) << s.after;
      }
    }
  }
}

TEST(BanList, AFullListDropsTheBanThatEndsFirst) {
  BanList bans;
  for (uint32_t i = 0; i < BanList::ENTRIES; ++i) bans.add(0x0A000001u + i, 100 + i, false, "x", 0);
  EXPECT_EQ(bans.count(0), BanList::ENTRIES);
  bans.add(ANN, 5, true, "Ann", 0);
  EXPECT_EQ(bans.count(0), BanList::ENTRIES);
  EXPECT_FALSE(bans.banned(0x0A000001u, 0)) << "the one that ends first went";
  EXPECT_TRUE(bans.banned(0x0A000002u, 0));
  EXPECT_TRUE(bans.banned(ANN, 0));
  int kicks = 0;
  for (int n = 0; bans.entry(n, 0) != nullptr; ++n) kicks += bans.entry(n, 0)->kicked;
  EXPECT_EQ(kicks, 1);
  EXPECT_EQ(bans.entry(BanList::ENTRIES, 0), nullptr);
  // Its ended entries gone: the kick's 5 s are over.
  EXPECT_EQ(bans.count(50000), BanList::ENTRIES - 1);
  EXPECT_FALSE(bans.banned(ANN, 50000));
}

}  // namespace
