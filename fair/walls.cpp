// SPDX-License-Identifier: GPL-2.0-or-later
#include "fair/walls.h"

#include "game/game.h"

// Tests a reported tank place as given, then in four shapes at five shifts each; one clear probe
// ends it with false. For a valid slot, WallTest::inside reuses the last verdict until the report
// or an obstacle changes.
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
  // Shifts go along one axis at a time; x = 0 moved by -3 is probed at -3.0.
  for (int8_t shape : shapes)
    for (const auto &d : shifts)
      if (!game.tank_touches_obstacle_at(slot, shape, double(x) + d[0], double(y) + d[1])) return false;
  return true;
}

bool WallTest::inside(const Game &game, int slot, int8_t dir, uint16_t x, uint16_t y) {
  // Such a slot has no entry in last_.
  if (slot < 0 || slot >= GAME_PLAYERS) return inside_obstacle(game, slot, dir, x, y);
  // Another arena: every verdict goes.
  for (int i = 0; i < GAME_OBSTACLES; ++i) {
    const Obstacle &a = game.obstacles[i], &b = layout_[i];
    if (a.present == b.present && a.sprite == b.sprite && a.x == b.x && a.y == b.y) continue;
    // All slots share layout_, so one changed obstacle voids every verdict.
    for (Verdict &v : last_) v.known = false;
    for (int k = 0; k < GAME_OBSTACLES; ++k) layout_[k] = game.obstacles[k];
    break;
  }
  Verdict &v = last_[slot];
  // Without known, a first report of all zeros would match the default entry.
  if (!v.known || v.dir != dir || v.x != x || v.y != y) v = Verdict{true, dir, x, y, inside_obstacle(game, slot, dir, x, y)};
  return v.inside;
}
