// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Where the consequences of the rules go (the network's share is told by
// the frame loop's link to it). On the network a hit is told to
// the victim's copy, which takes it without question, and a pick-up is told
// to the host, which owns the power-up; in a game without network the
// victim is here, so the hit lands on its tank at once.
#include <cstdint>

class Game;

class RuleOutcomes {
 public:
  virtual ~RuleOutcomes() = default;
  // The shooter's shot has hit and counted; the victim's tank must die.
  virtual void hit(Game &game, int shooter, int victim, uint32_t now) = 0;
  // The slot's tank has just taken the power-up on the field.
  virtual void powerup_taken(Game &game, int slot, uint32_t now) = 0;
};

// A game record's outcomes before its session says where they go: nowhere.
class UnsentOutcomes : public RuleOutcomes {
 public:
  void hit(Game &game, int shooter, int victim, uint32_t now) override;
  void powerup_taken(Game &game, int slot, uint32_t now) override;
};

class OfflineOutcomes : public RuleOutcomes {
 public:
  void hit(Game &game, int shooter, int victim, uint32_t now) override;
  void powerup_taken(Game &game, int slot, uint32_t now) override;
};

// Shared, stateless instances.
RuleOutcomes &unsent_outcomes();
RuleOutcomes &offline_outcomes();
