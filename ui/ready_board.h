// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Ready mode over the arena (game/ready.h): while a match waits for its
// players, what is waited for and how many are ready; while its countdown
// runs, the seconds left, large. Laid out as texts first, like the panel.
#include "ui/status_panel.h"

class Game;

enum { READY_TEXTS_MAX = 4 };

// Whether a match is held here, so that the board shows.
bool ready_board_shown(const Game &game);
// Whether slot counts as ready in the match held, as the keeper said (this
// copy's own player as soon as it pressed R).
bool ready_mark(const Game &game, int slot);
int ready_board_texts(const Game &game, PanelText *out);
