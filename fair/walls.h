// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Whether a place another copy reports for its tank lies inside the arena's
// obstacles, as the game record has them.
#include <cstdint>

#include "game/game.h"

// How far a reported place may sit from one where the tank touches
// nothing: the wire's whole pixels, and the pixel or two that a turn on
// the spot or a slide along a wall leaves a shape over an obstacle's edge.
constexpr int FAIR_WALL_TOLERANCE = 3;

// True when slot's tank at (x, y) touches an obstacle in every shape it
// can take (moving in dir, or any other way) and still does so moved by
// up to FAIR_WALL_TOLERANCE pixels along either axis: no honest tank
// stands there.
bool inside_obstacle(const Game &game, int slot, int8_t dir, uint16_t x, uint16_t y);

// The same test, made once for each report: a tank's place is tested
// again only when its report or the arena changed, not at every frame that
// shows it (an unpaced copy draws thousands a second, and each test goes
// through the masks of every obstacle).
class WallTest {
 public:
  bool inside(const Game &game, int slot, int8_t dir, uint16_t x, uint16_t y);

 private:
  struct Verdict {
    bool known = false;
    int8_t dir = 0;
    uint16_t x = 0, y = 0;
    bool inside = false;
  };
  Verdict last_[GAME_PLAYERS];
  Obstacle layout_[GAME_OBSTACLES] = {};
};
