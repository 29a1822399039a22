// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/outcomes.h"

#include "game/game.h"

void UnsentOutcomes::hit(Game &, int, int, uint32_t) {}

void UnsentOutcomes::powerup_taken(Game &, int, uint32_t) {}

void OfflineOutcomes::hit(Game &game, int, int victim, uint32_t now) { game.take_hit(victim, now); }

// The power-up belongs to this copy, which takes it off the field itself.
void OfflineOutcomes::powerup_taken(Game &, int, uint32_t) {}

RuleOutcomes &unsent_outcomes() {
  static UnsentOutcomes outcomes;
  return outcomes;
}

RuleOutcomes &offline_outcomes() {
  static OfflineOutcomes outcomes;
  return outcomes;
}
