// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/practice.h"

#include <ctime>

#include "app/frame_loop.h"
#include "app/net_link.h"
#include "bots/computer_players.h"
#include "game/game.h"
#include "net/net_state.h"

bool play_practice(Game &game, NetLink &link, const char *player_name, int computers, BotLevel level, int fps) {
  if (computers < PRACTICE_MIN_BOTS) computers = PRACTICE_MIN_BOTS;
  if (computers > PRACTICE_MAX_BOTS) computers = PRACTICE_MAX_BOTS;
  // The network state stays, unpumped, as in a game on the network: the
  // frame loop reads the same things from it.
  link.net().host_new_game(0);
  game.start_practice(computers, game.game_time());
  // The panel names them by level, so the player knows what they face.
  for (int s = 1; s <= computers; ++s) bot_player_name(level, s, game.players[s].name);
  ComputerPlayers brains(static_cast<uint32_t>(std::time(nullptr)), level);
  brains.prepare_arena(game);
  game.computer_input = &brains;
  link.take_connection(player_name);
  const bool left = run_frames(game, link, fps);
  game.computer_input = nullptr;
  return left;
}
