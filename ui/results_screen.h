// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The final table of a match, shown over the arena while the results last:
// by place ("1st", equal hits sharing one), each player with their slot
// number and name, hits, shots and accuracy, in the shade of their colour
// that reads on the black, the winner (or the winners sharing it) marked;
// the match's number and length.
#include <cstddef>
#include <cstdint>

#include "ui/status_panel.h"

class Game;

// Teams add a badge per row, and each team's shape and score.
enum { RESULTS_TEXTS_MAX = 3 + 8 * 6 + 8 + 5 };

int results_texts(const Game &game, PanelText *out);
// "m:ss", rounded up to the second, as the panel's clock counts down.
void format_match_time(uint32_t ms, char *out, int size);
// "m:ss" of a match's length, rounded to the nearest second as results.csv
// writes it ((ms + 500) / 1000), so that the screen and the file agree.
void format_match_length(uint32_t ms, char *out, int size);
// A place as it is said: "1st", "2nd", "3rd", "4th", ... "11th", "21st".
void place_text(int place, char *out, size_t size);
// Hits of shots in whole percent, rounded to the nearest (1 of 6 is 17);
// 0 without shots.
unsigned accuracy_percent(unsigned hits, unsigned shots);
