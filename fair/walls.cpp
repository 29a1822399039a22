// SPDX-License-Identifier: GPL-2.0-or-later
#include "fair/walls.h"

#include "game/game.h"

bool inside_obstacle(const Game &game, int slot, int8_t dir, uint16_t x, uint16_t y) {
  // The reported shape first: nearly every place is clear, and says so at
  // once.
  if (!game.tank_touches_obstacle_at(slot, dir, x, y)) return false;
  const int8_t shapes[] = {DIR_NORTH, DIR_WEST, DIR_EAST, DIR_SOUTH};
  const int shifts[][2] = {{0, 0},
                           {-FAIR_WALL_TOLERANCE, 0},
                           {FAIR_WALL_TOLERANCE, 0},
                           {0, -FAIR_WALL_TOLERANCE},
                           {0, FAIR_WALL_TOLERANCE}};
  for (int8_t shape : shapes)
    for (const auto &d : shifts)
      if (!game.tank_touches_obstacle_at(slot, shape, double(x) + d[0], double(y) + d[1])) return false;
  return true;
}
