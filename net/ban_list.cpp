// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/ban_list.h"

#include <cstdio>

namespace {

// Keeps a fixed table of banned addresses, where address 0 marks a free entry. Lookups first call
// expire, which clears ended bans, so no timer is needed; it also means that a pointer from entry
// may find its ban cleared after a later call. End times are compared by signed difference, which
// works across a clock wrap while they lie less than 2^31 ms away.
bool ended(const BanEntry &e, uint32_t now) { return static_cast<int32_t>(now - e.until) >= 0; }

}  // namespace

void BanList::expire(uint32_t now) const {
  for (BanEntry &e : entries_)
    if (e.address != 0 && ended(e, now)) e = BanEntry{};
}

void BanList::add(uint32_t address, uint32_t seconds, bool kicked, const char *name, uint32_t now) {
  if (address == 0 || seconds == 0) return;
  expire(now);
  BanEntry *slot = nullptr;
  for (BanEntry &e : entries_)
    if (e.address == address) slot = &e;
  // An entry for the same address goes before a free one, so an address has one ban and the new
  // one replaces it, even if shorter.
  for (BanEntry &e : entries_)
    if (slot == nullptr && e.address == 0) slot = &e;
  if (slot == nullptr) {
    // With the table full, the ban that ends soonest gives way.
    slot = &entries_[0];
    for (BanEntry &e : entries_)
      if (static_cast<int32_t>(e.until - slot->until) < 0) slot = &e;
  }
  // Longer than the clock can tell apart from the past: held at a day short of it.
  const uint32_t most = 0x7FFFFFFFu / 1000u - 86400u;
  slot->address = address;
  // The limit is 2061083 seconds, nearly 24 days.
  slot->until = now + (seconds < most ? seconds : most) * 1000u;
  slot->kicked = kicked ? 1 : 0;
  std::snprintf(slot->name, sizeof slot->name, "%s", name != nullptr ? name : "");
}

bool BanList::banned(uint32_t address, uint32_t now) const { return seconds_left(address, now) > 0; }

uint32_t BanList::seconds_left(uint32_t address, uint32_t now) const {
  if (address == 0) return 0;
  expire(now);
  // Rounded up, so a last millisecond still reads as 1 second and banned stays true until the end.
  for (const BanEntry &e : entries_)
    if (e.address == address) return (e.until - now + 999u) / 1000u;
  return 0;
}

int BanList::lift(uint32_t address) {
  int lifted = 0;
  for (BanEntry &e : entries_) {
    // Address 0 lifts every ban.
    if (e.address == 0 || (address != 0 && e.address != address)) continue;
    e = BanEntry{};
    ++lifted;
  }
  return lifted;
}

const BanEntry *BanList::entry(int n, uint32_t now) const {
  expire(now);
  for (const BanEntry &e : entries_) {
    if (e.address == 0) continue;
    if (n-- == 0) return &e;
  }
  return nullptr;
}

int BanList::count(uint32_t now) const {
  expire(now);
  int n = 0;
  for (const BanEntry &e : entries_) n += e.address != 0 ? 1 : 0;
  return n;
}
