// SPDX-License-Identifier: GPL-2.0-or-later
#include "bots/practice.h"

#include <ctime>

#include "bots/computer_players.h"
#include "game/game.h"

// Runs one practice game against computer players, their number clamped to the allowed range, and
// returns what game.run gives.
bool play_practice(Game &game, const char *player_name, int computers, BotLevel level, int fps) {
  if (computers < PRACTICE_MIN_BOTS) computers = PRACTICE_MIN_BOTS;
  if (computers > PRACTICE_MAX_BOTS) computers = PRACTICE_MAX_BOTS;
  game.start_practice(computers, game.game_time());
  // The panel names them by level, so the player knows what they face.
  for (int s = 1; s <= computers; ++s) bot_player_name(level, s, game.players[s].name);
  ComputerPlayers brains(static_cast<uint32_t>(std::time(nullptr)), level);
  brains.prepare_arena(game);
  game.computer_input = &brains;
  game.take_connection(player_name);
  const bool left = game.run(fps);
  // brains is local to this function, so the game must drop its pointer before the return destroys
  // the object.
  game.computer_input = nullptr;
  return left;
}
