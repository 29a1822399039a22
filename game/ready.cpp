// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/ready.h"

namespace {

// Each round clears the lowest set bit: 1011 goes to 1010, 1000, 0, which counts 3.
int bits(uint8_t v) {
  int n = 0;
  for (; v != 0; v = static_cast<uint8_t>(v & (v - 1))) ++n;
  return n;
}

}  // namespace

// A /start left over from before is dropped, so it cannot cut this match's wait short.
void ReadyStart::hold(uint16_t n) {
  number = n;
  start_asked = false;
  left_ms = 0;
  phase = wanted ? ReadyPhase::Waiting : ReadyPhase::Off;
}

ReadyEvent ReadyStart::step(const ReadyVoice voices[READY_SLOTS], uint32_t dt) {
  players = ready = 0;
  for (int k = 0; k < READY_SLOTS; ++k) {
    if (voices[k] == ReadyVoice::Absent) continue;
    players = static_cast<uint8_t>(players | (1u << k));
    if (voices[k] == ReadyVoice::Always || voices[k] == ReadyVoice::Ready) ready = static_cast<uint8_t>(ready | (1u << k));
  }
  // Taken on every step, so a /start asked for outside the waiting does not linger.
  const bool asked = start_asked;
  start_asked = false;
  if (phase == ReadyPhase::Waiting) {
    // A lone player waits for a second, as a lone player's match does: a
    // computer player hosting alone would start at once.
    if (!asked && (player_count() < 2 || ready != players)) return ReadyEvent::None;
    phase = ReadyPhase::Counting;
    // The full time stands here; dt is taken off from the next step on.
    left_ms = READY_COUNTDOWN_MS;
    return ReadyEvent::CountdownBegins;
  }
  if (phase != ReadyPhase::Counting) return ReadyEvent::None;
  tick(dt);
  if (left_ms > 0) return ReadyEvent::None;
  phase = ReadyPhase::Off;
  return ReadyEvent::MatchBegins;
}

void ReadyStart::tick(uint32_t dt) {
  // Stops at 0, as the unsigned subtraction would wrap: 20 ms left less 33 gives 0. Ending the
  // phase is left to step.
  if (phase == ReadyPhase::Counting) left_ms = left_ms > dt ? left_ms - dt : 0;
}

int ReadyStart::ready_count() const { return bits(ready); }

int ReadyStart::player_count() const { return bits(players); }
