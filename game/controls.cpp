// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/controls.h"

#include <allegro.h>

#include "game/game.h"

namespace {

// Without an installed joystick joy[0] stays all zero, but we do not rely
// on that: a missing stick or button simply reads as released.
const JOYSTICK_INFO *joystick0() {
  return num_joysticks > 0 ? &joy[0] : nullptr;
}

bool joy_button(const JOYSTICK_INFO *j, int button) {
  return j && button < j->num_buttons && j->button[button].b != 0;
}

}  // namespace

MoveInput read_move_input() {
  poll_joystick();
  const JOYSTICK_INFO *j = joystick0();
  const JOYSTICK_AXIS_INFO *x_axis = nullptr;
  const JOYSTICK_AXIS_INFO *y_axis = nullptr;
  if (j && j->num_sticks > 0) {
    if (j->stick[0].num_axis > 0) x_axis = &j->stick[0].axis[0];
    if (j->stick[0].num_axis > 1) y_axis = &j->stick[0].axis[1];
  }
  MoveInput in;
  in.stop = key[KEY_RSHIFT] || key[KEY_LSHIFT] || joy_button(j, 1);
  in.up = key[KEY_UP] || (y_axis && y_axis->d1);
  in.right = key[KEY_RIGHT] || (x_axis && x_axis->d2);
  in.down = key[KEY_DOWN] || (y_axis && y_axis->d2);
  in.left = key[KEY_LEFT] || (x_axis && x_axis->d1);
  return in;
}

bool read_fire_input() {
  poll_joystick();
  const JOYSTICK_INFO *j = joystick0();
  return key[KEY_LCONTROL] || key[KEY_RCONTROL] || joy_button(j, 0);
}

void steer(Tank &tank, const MoveInput &input) {
  const bool reverse = (tank.flags & TANK_REVERSE_CONTROLS) != 0;
  auto go = [&](int8_t dir, int8_t reversed) {
    tank.move_dir = reverse ? reversed : dir;
    tank.facing = tank.move_dir;
  };
  if (input.stop) tank.move_dir = DIR_NONE;
  if (input.up) go(DIR_NORTH, DIR_SOUTH);
  if (input.right) go(DIR_EAST, DIR_WEST);
  if (input.down) go(DIR_SOUTH, DIR_NORTH);
  if (input.left) go(DIR_WEST, DIR_EAST);
}
