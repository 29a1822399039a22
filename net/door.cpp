// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/door.h"

#include <cstdio>

#include "net/wire.h"
#include "support/event_log.h"

bool door_takes_address(uint32_t address, const uint32_t *held, int count) {
  if (address == 0 || (address >> 24) == 127) return true;
  for (int i = 0; i < count; ++i)
    if (held[i] == address) return false;
  return true;
}

DoorVerdict door_verdict(bool slot_open, bool announced, uint32_t announced_address, uint32_t from,
                         uint32_t waited_ms) {
  if (!slot_open) return DoorVerdict::Refuse;
  if (announced && announced_address == from) return DoorVerdict::Admit;
  // A word for another address may be an old one: the newcomer's own may
  // still be on its way.
  return waited_ms < DOOR_ANNOUNCE_WAIT_MS ? DoorVerdict::Wait : DoorVerdict::Refuse;
}

bool note_answer(SearchAnswer *answers, int &count, uint32_t host, uint16_t port, uint16_t host_slot,
                 uint32_t sender) {
  for (int i = 0; i < count; ++i) {
    if (answers[i].host != host || answers[i].port != port) continue;
    if (sender == host && !answers[i].from_host) {
      // The host's own word on its slot is the one to go by.
      answers[i].from_host = true;
      answers[i].sender = sender;
      answers[i].host_slot = host_slot;
    }
    return true;
  }
  if (count >= DOOR_ANSWERS) return false;
  answers[count++] = SearchAnswer{host, port, host_slot, sender, sender == host};
  return true;
}

namespace {

bool among(const SearchAnswer &a, const SearchAnswer *list, int count) {
  for (int k = 0; k < count; ++k)
    if (list[k].host == a.host && list[k].port == a.port) return true;
  return false;
}

}  // namespace

int next_answer(const SearchAnswer *answers, int count, const SearchAnswer *tried, int tried_count,
                const SearchAnswer *failed, int failed_count) {
  // Rank 0: never failed, from the host; 1: never failed; 2: failed
  // before, from the host; 3: failed before. The first of the best rank.
  int best = -1, best_rank = 4;
  for (int i = 0; i < count; ++i) {
    if (among(answers[i], tried, tried_count)) continue;
    const int rank = (among(answers[i], failed, failed_count) ? 2 : 0) + (answers[i].from_host ? 0 : 1);
    if (rank < best_rank) {
      best = i;
      best_rank = rank;
    }
  }
  return best;
}

void DoorLog::refuse(const char *what, uint32_t address, uint32_t now) {
  ++refused;
  if (written_ && now - last_at_ < 1000) {
    ++held_;
    return;
  }
  char dotted[16];
  wire_address_to_text(address, dotted);
  char line[160];
  if (held_ > 0)
    std::snprintf(line, sizeof line, "refused %.80s from %s (and %u more since the last line)", what, dotted,
                  unsigned(held_));
  else
    std::snprintf(line, sizeof line, "refused %.80s from %s", what, dotted);
  held_ = 0;
  written_ = true;
  last_at_ = now;
  log_event("admission: %s", line);
  if (write != nullptr)
    write(line);
  else
    std::fprintf(stderr, "armorlink: %s\n", line);
}
