// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A vote to remove a player: who voted yes or no, and whether it passed.
// It passes once more than half of the players in the game, the target
// not counted, voted yes; it fails when 25 s have gone by since its first
// vote without that, or as soon as the votes still to come cannot make
// it; it ends when the target leaves. One vote is open at a time, and
// each player may start one at most once a minute. Players whose copies
// cannot vote (the original protocol) count as players who did not.
// Every copy keeps its own count of the same votes; the host's decides.
#include <cstdint>

class VoteTally {
 public:
  enum { SLOTS = 8 };
  static constexpr uint32_t WINDOW_MS = 25000;
  static constexpr uint32_t COOLDOWN_MS = 60000;

  enum class Cast : uint8_t {
    Started,   // the first vote: the vote is open
    Counted,   // a vote on the open one
    Again,     // the voter had voted on it already
    Cooldown,  // would start one within a minute of its last start
    Busy,      // another target's vote is open
    Refused,   // no such voter or target, the target itself, or no vote open (a no)
  };
  // voter votes (yes or no) on removing target; a yes with no vote open
  // starts one.
  Cast cast(int voter, int target, bool yes, uint32_t now);

  enum class Outcome : uint8_t { None, Open, Passed, Failed, TargetLeft };
  // The open vote's state with in_play the players in the game now: a
  // vote decided (passed, failed or its target gone) is closed by this
  // call, and reported once.
  Outcome settle(const bool in_play[SLOTS], uint32_t now);

  bool open() const { return target_ >= 0; }
  int target() const { return target_; }
  int yes() const { return count(yes_); }
  int no() const { return count(no_); }
  // Yes votes it takes to pass, with in_play the players in the game.
  static int needed(const bool in_play[SLOTS], int target);
  // Milliseconds until voter may start a vote again (0: now).
  uint32_t cooldown_left(int voter, uint32_t now) const;
  // Closes the open vote undecided here (decided elsewhere).
  void clear_open() { target_ = -1; }
  // Forgets everything (another game).
  void clear() { *this = VoteTally{}; }

 private:
  static int count(uint8_t mask);
  int8_t target_ = -1;
  uint32_t began_ = 0;
  uint8_t yes_ = 0, no_ = 0;
  uint8_t started_any_ = 0;  // bit v: voter v started one at started_at_[v]
  uint32_t started_at_[SLOTS] = {};
};
