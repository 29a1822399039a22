// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A practice game: the player alone against computer tanks, with no network
// at all (no socket is opened).
#include "bots/bot_level.h"

class Game;
class NetLink;

enum { PRACTICE_MIN_BOTS = 1, PRACTICE_MAX_BOTS = 7, PRACTICE_DEFAULT_BOTS = 3 };

// Fills a fresh game with computers tanks (clamped to 1..7) at level and
// plays it until the player leaves; the result is run()'s.
bool play_practice(Game &game, NetLink &link, const char *player_name, int computers, BotLevel level, int fps);
