// SPDX-License-Identifier: GPL-2.0-or-later
#include "bots/bot_level.h"

#include <cctype>
#include <cstring>

namespace {

// Even hard keeps a human's reaction time: a player who moves off the line
// in time is not hit.
const BotParams LEVELS[3] = {
    // decision, reaction +/-, lead, error, window, trigger, range, dodge, appetite, confusion, memory
    {250, 450, 100, 0.0, 40.0, 4.0, 0.10, 160.0, 0.15, 0.7, 3000, 500},
    {120, 300, 60, 0.5, 12.0, 1.2, 0.27, 300.0, 0.45, 1.0, 1500, 1500},
    {60, 200, 40, 1.0, 4.0, 0.9, 1.0, 10000.0, 0.75, 1.3, 600, 3000},
};

const char *const NAMES[3] = {"easy", "normal", "hard"};

}  // namespace

const BotParams &bot_params(BotLevel level) { return LEVELS[static_cast<int>(level)]; }

const char *bot_level_name(BotLevel level) { return NAMES[static_cast<int>(level)]; }

bool parse_bot_level(const char *text, BotLevel &level) {
  if (text == nullptr) return false;
  for (int i = 0; i < 3; ++i) {
    if (std::strcmp(text, NAMES[i]) == 0) {
      level = static_cast<BotLevel>(i);
      return true;
    }
  }
  return false;
}

void bot_player_name(BotLevel level, int number, char *out) {
  const char *level_name = bot_level_name(level);
  size_t n = 0;
  for (; level_name[n] != '\0' && n < 6; ++n) out[n] = level_name[n];
  out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  std::memcpy(out + n, " bot ", 5);
  n += 5;
  if (number < 0 || number > 99) number = 0;
  if (number >= 10) out[n++] = static_cast<char>('0' + number / 10);
  out[n++] = static_cast<char>('0' + number % 10);
  out[n] = '\0';
}
