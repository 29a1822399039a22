// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The addresses the organiser removed from the game, each kept out until
// its time ends: for the minutes of a ban, or for a short while after a
// kick so that the copy cannot come straight back. Every copy that speaks
// the kick extension keeps the same list and refuses those addresses at
// its door. Times are milliseconds of the caller's clock, which may wrap.
#include <cstdint>

// After a kick (no minutes given) the address stays out this long.
constexpr uint32_t BAN_KICK_SECONDS = 60;

struct BanEntry {
  uint32_t address;  // host order; 0: the entry is free
  uint32_t until;    // the clock's ms at which it ends
  uint8_t kicked;    // a kick's short while, not a ban
  char name[16];     // the player's name when removed, for the list
};

class BanList {
 public:
  enum { ENTRIES = 16 };
  // Keeps address out for seconds from now; a second ban of an address
  // replaces its first, and a full list drops the entry that ends first.
  void add(uint32_t address, uint32_t seconds, bool kicked, const char *name, uint32_t now);
  // Whether address is kept out now.
  bool banned(uint32_t address, uint32_t now) const;
  // Seconds left of address's ban, rounded up; 0 when it is not banned.
  uint32_t seconds_left(uint32_t address, uint32_t now) const;
  // Lifts address's ban (0: every ban); how many were lifted.
  int lift(uint32_t address);
  // The n-th ban in force (0 first, in the order of /bans), or null.
  const BanEntry *entry(int n, uint32_t now) const;
  int count(uint32_t now) const;

 private:
  void expire(uint32_t now) const;
  mutable BanEntry entries_[ENTRIES] = {};
};
