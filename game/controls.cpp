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

KeyPresses g_key_presses;

bool KeySet::has(int scancode) const {
  if (scancode <= 0 || scancode >= 128) return false;
  return (bits[scancode >> 6] >> (scancode & 63)) & 1;
}

void KeyPresses::key_event(int scancode) {
  const int code = scancode & 0x7f;
  if (code == 0) return;
  const uint64_t bit = uint64_t(1) << (code & 63);
  std::atomic<uint64_t> &held = down[code >> 6];
  if (scancode & 0x80) {
    held.fetch_and(~bit, std::memory_order_relaxed);
    return;
  }
  if (held.fetch_or(bit, std::memory_order_relaxed) & bit) return;  // a repeat
  pressed[code >> 6].fetch_or(bit, std::memory_order_release);
}

KeySet KeyPresses::take() {
  KeySet taken;
  for (int i = 0; i < 2; ++i) taken.bits[i] = pressed[i].exchange(0, std::memory_order_acquire);
  return taken;
}

bool key_down(int scancode, const KeySet &taps) {
  return key[scancode] || taps.has(scancode);
}

MoveInput read_move_input(const KeySet &taps) {
  poll_joystick();
  const JOYSTICK_INFO *j = joystick0();
  const JOYSTICK_AXIS_INFO *x_axis = nullptr;
  const JOYSTICK_AXIS_INFO *y_axis = nullptr;
  if (j && j->num_sticks > 0) {
    if (j->stick[0].num_axis > 0) x_axis = &j->stick[0].axis[0];
    if (j->stick[0].num_axis > 1) y_axis = &j->stick[0].axis[1];
  }
  MoveInput in;
  in.stop = key_down(KEY_RSHIFT, taps) || key_down(KEY_LSHIFT, taps) || joy_button(j, 1);
  in.up = key_down(KEY_UP, taps) || (y_axis && y_axis->d1);
  in.right = key_down(KEY_RIGHT, taps) || (x_axis && x_axis->d2);
  in.down = key_down(KEY_DOWN, taps) || (y_axis && y_axis->d2);
  in.left = key_down(KEY_LEFT, taps) || (x_axis && x_axis->d1);
  return in;
}

bool read_fire_input(const KeySet &taps) {
  poll_joystick();
  const JOYSTICK_INFO *j = joystick0();
  return key_down(KEY_LCONTROL, taps) || key_down(KEY_RCONTROL, taps) || joy_button(j, 0);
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
