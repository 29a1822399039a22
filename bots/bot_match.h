// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A practice game in which the computer drives every tank, this copy's own
// slot 0 included: the match runner's and the tests' way to play whole
// matches without a window. The caller seeds rand() (the rules' rolls and
// the arena come from it) and builds the Game before this.
#include <cstdint>

#include "bots/computer_players.h"
#include "game/controls.h"
#include "game/game.h"

class BotMatch {
 public:
  // tanks: 1..8 slots from 0 up, levels[slot] for each.
  BotMatch(Game &game, uint32_t seed, int tanks, const BotLevel *levels, uint32_t start = 100000);

  // One frame of dt milliseconds: animations, the rules before the input,
  // the computer's decision, script overrides, the rules after it.
  void step(uint32_t dt);
  // A slot whose input a script writes instead of its brain: set
  // inputs[slot] between prepare_inputs() and finish_step().
  void prepare_inputs(uint32_t dt);
  void finish_step();

  // FNV-1a over every tank's position, effects, shot and scores and the
  // power-up.
  uint64_t state_hash() const;

  Game &game;
  ComputerPlayers bots;
  uint32_t now;
  uint32_t dt = 0;
  TankInput inputs[GAME_PLAYERS] = {};
};
