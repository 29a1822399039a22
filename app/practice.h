// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A practice game: the player alone against computer tanks, with no network
// at all (no socket is opened).
#include <cstdint>

#include "bots/bot_level.h"

class Game;
class NetLink;

enum { PRACTICE_MIN_BOTS = 1, PRACTICE_MAX_BOTS = 7, PRACTICE_DEFAULT_BOTS = 3 };

// Everything that sets a practice game up: the same start gives the same
// game, which is how a recording of one is played again.
struct PracticeStart {
  uint32_t seed;      // the arena, the rules' dice and the computer's
  int computers;      // 1..7
  BotLevel level;
  char name[16];      // the player's
  uint32_t setup_ms;  // game time of the set-up
};

// Into a freshly made game and link: the arena from the seed, this copy
// hosting, the computer tanks named by level, the player's name.
void set_up_practice(Game &game, NetLink &link, const PracticeStart &start);

// Fills a fresh game with computers tanks (clamped to 1..7) at level and
// plays it until the player leaves; the result is run()'s. keep_replays:
// the recordings kept in replays/ (0: this game is not recorded).
bool play_practice(Game &game, NetLink &link, const char *player_name, int computers, BotLevel level, int fps,
                   int keep_replays = 0);
