// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/vote.h"

// Runs one vote at a time, with the yes and no votes held as masks of one bit per slot. cast opens
// a vote with its first yes and records later ones, but never decides it; settle has to be called
// with the current players for that. A negative target_ means no vote is open, while the masks
// stay readable until the next one starts. Times are compared as unsigned differences, so a clock
// that wraps does no harm.
int VoteTally::count(uint8_t mask) {
  int n = 0;
  // Each round clears the lowest set bit, so the mask 1011 takes three.
  for (; mask != 0; mask = static_cast<uint8_t>(mask & (mask - 1))) ++n;
  return n;
}

int VoteTally::needed(const bool in_play[SLOTS], int target) {
  int voters = 0;
  for (int s = 0; s < SLOTS; ++s) voters += in_play[s] && s != target ? 1 : 0;
  // Four voters need 3 and five also need 3, since exactly half is not enough.
  return voters / 2 + 1;
}

uint32_t VoteTally::cooldown_left(int voter, uint32_t now) const {
  // The bit tells a voter who never started a vote from one who started at time 0.
  if (voter < 0 || voter >= SLOTS || (started_any_ & (1u << voter)) == 0) return 0;
  const uint32_t since = now - started_at_[voter];
  return since < COOLDOWN_MS ? COOLDOWN_MS - since : 0;
}

VoteTally::Cast VoteTally::cast(int voter, int target, bool yes, uint32_t now) {
  if (voter < 0 || voter >= SLOTS || target < 0 || target >= SLOTS || voter == target) return Cast::Refused;
  const uint8_t bit = static_cast<uint8_t>(1u << voter);
  if (target_ < 0) {
    if (!yes) return Cast::Refused;
    if (cooldown_left(voter, now) > 0) return Cast::Cooldown;
    target_ = static_cast<int8_t>(target);
    began_ = now;
    yes_ = bit;
    no_ = 0;
    started_any_ = static_cast<uint8_t>(started_any_ | bit);
    started_at_[voter] = now;
    return Cast::Started;
  }
  if (target != target_) return Cast::Busy;
  // A first vote stands; it cannot be changed later.
  if (((yes_ | no_) & bit) != 0) return Cast::Again;
  if (yes)
    yes_ = static_cast<uint8_t>(yes_ | bit);
  else
    no_ = static_cast<uint8_t>(no_ | bit);
  return Cast::Counted;
}

VoteTally::Outcome VoteTally::settle(const bool in_play[SLOTS], uint32_t now) {
  if (target_ < 0) return Outcome::None;
  Outcome outcome = Outcome::Open;
  // Only the votes of those still in the game count.
  uint8_t here = 0;
  for (int s = 0; s < SLOTS; ++s)
    if (in_play[s] && s != target_) here = static_cast<uint8_t>(here | (1u << s));
  const int yes = count(yes_ & here);
  const int undecided = count(static_cast<uint8_t>(here & ~(yes_ | no_)));
  const int need = needed(in_play, target_);
  // The order matters: a vote with enough yes votes passes even if the window has just run out.
  // With six voters 4 are needed, so 2 yes, 3 no and 1 undecided fails at once, as 2 + 1 is below
  // 4.
  if (!in_play[target_])
    outcome = Outcome::TargetLeft;
  else if (yes >= need)
    outcome = Outcome::Passed;
  else if (now - began_ >= WINDOW_MS || yes + undecided < need)
    outcome = Outcome::Failed;
  if (outcome != Outcome::Open) {
    yes_ = static_cast<uint8_t>(yes_ & here);
    no_ = static_cast<uint8_t>(no_ & here);
    target_ = -1;
  }
  return outcome;
}
