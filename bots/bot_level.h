// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// How well a computer player plays: every level is one row of plain numbers,
// so tuning is a matter of editing the table in bot_level.cpp.
#include <cstdint>

enum class BotLevel { Easy, Normal, Hard };

struct BotParams {
  uint32_t decision_ms;         // how often it looks again and changes its mind
  uint32_t reaction_ms;         // how old the picture it acts on is, on average
  uint32_t reaction_jitter_ms;  // +/- around reaction_ms, drawn per decision
  double lead;                  // 0: aims where the target was seen; 1: where it will be
  double aim_error_px;          // spread of its misjudgement of the offset at impact
  double fire_window;           // share of the hit window it accepts as "on target"
  double trigger_chance;        // chance it takes a shot it judges on target, per look
  double max_range_px;          // longest distance it fires over
  double dodge_chance;          // chance of stepping aside from a shot seen in time
  double powerup_appetite;      // goes for a power-up when nearer than this times an enemy
  uint32_t reverse_confusion_ms;  // how long Reverse Controls fools it
  uint32_t invisible_memory_ms;   // how long it hunts a tank that vanished
};

const BotParams &bot_params(BotLevel level);
// "easy", "normal", "hard".
const char *bot_level_name(BotLevel level);
// The name a computer player goes by: "Hard bot 7" for (Hard, 7); number
// 0..99. out has room for 16 bytes.
void bot_player_name(BotLevel level, int number, char *out);
// Accepts exactly the three names above; false leaves level alone.
bool parse_bot_level(const char *text, BotLevel &level);
