// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/outcomes.h"

#include "game/game.h"
#include "net/net_state.h"

void NetworkOutcomes::hit(Game &game, int, int victim, uint32_t) { game.net->send_hit(victim); }

void NetworkOutcomes::powerup_taken(Game &game, int, uint32_t) { game.net->send_powerup_taken(); }

void OfflineOutcomes::hit(Game &game, int, int victim, uint32_t now) { game.take_hit(victim, now); }

// The power-up belongs to this copy, which takes it off the field itself.
void OfflineOutcomes::powerup_taken(Game &, int, uint32_t) {}

RuleOutcomes &network_outcomes() {
  static NetworkOutcomes outcomes;
  return outcomes;
}

RuleOutcomes &offline_outcomes() {
  static OfflineOutcomes outcomes;
  return outcomes;
}
