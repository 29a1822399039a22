// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The final table of a match, shown over the arena while the results last:
// each player's name, hits, shots and accuracy by place, the winner (or
// the winners sharing it) in their colour, the match's number and length.
#include "ui/status_panel.h"

class Game;

enum { RESULTS_TEXTS_MAX = 3 + 8 * 5 };

int results_texts(const Game &game, PanelText *out);
// "m:ss", rounded up to the second, as the panel and the results show it.
void format_match_time(uint32_t ms, char *out, int size);
