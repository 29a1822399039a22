// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Where the consequences of the rules go. On the network a hit is told to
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

class NetworkOutcomes : public RuleOutcomes {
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
RuleOutcomes &network_outcomes();
RuleOutcomes &offline_outcomes();
