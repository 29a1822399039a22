// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The arena's contents for one frame: obstacles, the power-up, shots and
// tanks (GameScreen::draw_playfield in playfield.cpp).

// Sprite name letter of a direction; anything outside 1..4 looks north.
char direction_letter(int dir);
