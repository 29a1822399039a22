// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Who comes in: the host gives one slot per address, a member takes a
// newcomer's "ZRMN" only for the slot and address its host announced
// ("ZRNCN"), and a searcher tries the games it heard in an order that a
// forged answer cannot block. Addresses are host-order IPv4 numbers.
#include <cstdint>

// A newcomer's "ZRMN" may come before the host's "ZRNCN": the newcomer
// connects to the members right after "ZRCAN", and a host of this game
// sends the announcement with the rest of its answers, 50 ms and a frame
// later (one of the original protocol in the same frame). Honest ones come
// within a few frames; this bound leaves room for a busy host and still
// frees a squatted slot long before the next newcomer is due.
constexpr uint32_t DOOR_ANNOUNCE_WAIT_MS = 3000;

// Whether the host gives a newcomer from address a slot, while the
// players in the game come from the count addresses held (0: unknown).
// Copies on one machine (a game over loopback, the tests) all come from
// 127.x, which no other machine can send from: those are not told apart.
bool door_takes_address(uint32_t address, const uint32_t *held, int count);

// What a member does with a newcomer's "ZRMN", named slot and sent from
// address from: slot_open says the slot is in the table, not this copy's
// own and nobody's here; announced and announced_address what the host
// last said of that slot; waited_ms how long the introduction has waited.
enum class DoorVerdict : uint8_t { Admit, Wait, Refuse };
DoorVerdict door_verdict(bool slot_open, bool announced, uint32_t announced_address, uint32_t from,
                         uint32_t waited_ms);

// What the host said of one slot: the newcomer's address, and whether the
// word still stands (it is used up when the newcomer comes in).
struct DoorNotice {
  uint32_t address;
  uint8_t announced;
};

// One search answer: the game it names and who sent it.
struct SearchAnswer {
  uint32_t host;
  uint16_t port;
  uint16_t host_slot;
  uint32_t sender;
  bool from_host;  // some answer naming this game came from the host itself
};
constexpr int DOOR_ANSWERS = 16;

// Adds an answer to those heard (one entry per game, by host and port);
// false when the list is full.
bool note_answer(SearchAnswer *answers, int &count, uint32_t host, uint16_t port, uint16_t host_slot,
                 uint32_t sender);

// The answer to try next among those a search heard: one not tried since
// that search (tried), games that never failed (failed: every game whose
// join failed so far) before those that did, and among those the first
// that came from the host it names, else the first heard; -1 when every
// one was tried.
int next_answer(const SearchAnswer *answers, int count, const SearchAnswer *tried, int tried_count,
                const SearchAnswer *failed, int failed_count);

// Refusals at the door go out one line each, at most one a second (the
// rest are counted and summed up in the next line), so that a flood
// cannot fill a disk.
class DoorLog {
 public:
  // The line's sink; standard error when none is set.
  void (*write)(const char *line) = nullptr;
  // "refused WHAT from ADDRESS".
  void refuse(const char *what, uint32_t address, uint32_t now);
  uint32_t refused = 0;  // every refusal, written or not

 private:
  uint32_t last_at_ = 0;
  uint32_t held_ = 0;
  bool written_ = false;
};
