// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Ready mode: with the keeper's "ready=1" each match is held until every
// player has pressed R (or the host says /start); then a countdown runs on
// every screen, and the match begins as a new match does. While a match is
// held its clock stands and nobody fires: tanks drive, nothing is scored.
// The keeper decides; every other copy shows what it says.
#include <cstdint>

enum class ReadyPhase : uint8_t { Off = 0, Waiting = 1, Counting = 2 };

constexpr uint32_t READY_COUNTDOWN_MS = 5000;
constexpr int READY_SLOTS = 8;

// What the keeper knows of a slot's readiness.
enum class ReadyVoice : uint8_t {
  Absent,  // nobody plays there
  // A computer player, or a copy that cannot say it is ready (of the
  // original protocol, or older): never waited for.
  Always,
  NotYet,  // a player who has not pressed R yet (or whose copy has not said)
  Ready,   // pressed R for this match
};

// What a step of the hold did.
enum class ReadyEvent : uint8_t { None, CountdownBegins, MatchBegins };

struct ReadyStart {
  bool wanted = false;  // the keeper's "ready=1" (elsewhere: the keeper's word)
  ReadyPhase phase = ReadyPhase::Off;
  uint16_t number = 0;   // the match held
  uint8_t ready = 0;     // bit k: slot k counts as ready
  uint8_t players = 0;   // bit k: slot k in play
  uint32_t left_ms = 0;  // of the countdown
  // The host's /start: the countdown begins whoever is ready.
  bool start_asked = false;

  bool held() const { return phase != ReadyPhase::Off; }
  // Match n is about to begin: held while ready mode is wanted.
  void hold(uint16_t n);
  // The keeper's step: counts who is ready; while waiting, the countdown
  // begins once every player is, two at least (or /start asked for it); while counting,
  // counts it down by dt, and at 0 lets the match begin. A countdown that
  // runs goes on whoever comes or goes meanwhile.
  ReadyEvent step(const ReadyVoice voices[READY_SLOTS], uint32_t dt);
  // Counts time down between the keeper's words (elsewhere).
  void tick(uint32_t dt);
  int ready_count() const;
  int player_count() const;
  // Whole seconds of the countdown left, as the screen shows them (5 .. 1).
  int seconds_left() const { return static_cast<int>((left_ms + 999) / 1000); }
};
