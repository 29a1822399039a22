// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/controls.h"

#include <allegro.h>

#include "game/game.h"
#include "platform/pad_presence.h"

namespace {

// A pad that is not there (none found, a number past the last, none
// wanted, or one pulled out during play) reads as nothing held, so the
// keyboard alone drives. Without a joystick driver (the tests fill joy[]
// themselves) there is no device to look for.
const JOYSTICK_INFO *chosen_pad() {
  const int n = g_controls.pad.joystick;
  if (n < 1 || n > num_joysticks) return nullptr;
  if (joystick_driver != nullptr && !pad_device_present(n - 1)) return nullptr;
  return &joy[n - 1];
}

// Buttons are counted from 1 in the settings; 0 maps none.
bool joy_button(const JOYSTICK_INFO *j, int button) {
  return j && button >= 1 && button <= j->num_buttons && j->button[button - 1].b != 0;
}

// An axis leans one way once it is past the dead zone; pos runs -128..128.
bool leans(const JOYSTICK_AXIS_INFO *axis, int sign) {
  if (axis == nullptr) return false;
  const int threshold = 128 * g_controls.pad.deadzone / 100;
  return sign < 0 ? axis->pos < -threshold : axis->pos > threshold;
}

}  // namespace

KeyPresses g_key_presses;
ControlSettings g_controls;

bool KeySet::has(int scancode) const {
  if (scancode <= 0 || scancode >= 128) return false;
  return (bits[scancode >> 6] >> (scancode & 63)) & 1;
}

void ChatGate::swallow(int scancode) {
  if (scancode > 0 && scancode < 128) swallowed.bits[scancode >> 6] |= uint64_t(1) << (scancode & 63);
}

KeySet ChatGate::pass(const KeySet &taps) {
  KeySet out = taps;
  for (int w = 0; w < 2; ++w) out.bits[w] &= ~swallowed.bits[w];
  for (int k = 1; k < 128 && k < KEY_MAX; ++k)
    if (swallowed.has(k) && !key[k]) swallowed.bits[k >> 6] &= ~(uint64_t(1) << (k & 63));
  return out;
}

KeyBindings ChatGate::active(const KeyBindings &all, bool chat_open) const {
  KeyBindings out = all;
  for (auto &keys : out.keys)
    for (int &k : keys)
      if (chat_open || swallowed.has(k)) k = 0;
  return out;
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

MoveInput read_move_input(const KeySet &taps, const KeyBindings &keys) {
  poll_joystick();
  const JOYSTICK_INFO *j = chosen_pad();
  const JOYSTICK_AXIS_INFO *x_axis = nullptr;
  const JOYSTICK_AXIS_INFO *y_axis = nullptr;
  if (j && j->num_sticks > 0) {
    if (j->stick[0].num_axis > 0) x_axis = &j->stick[0].axis[0];
    if (j->stick[0].num_axis > 1) y_axis = &j->stick[0].axis[1];
  }
  MoveInput in;
  in.stop = action_down(keys, ACTION_STOP, taps) || joy_button(j, g_controls.pad.stop_button);
  in.up = action_down(keys, ACTION_UP, taps) || leans(y_axis, -1);
  in.right = action_down(keys, ACTION_RIGHT, taps) || leans(x_axis, 1);
  in.down = action_down(keys, ACTION_DOWN, taps) || leans(y_axis, 1);
  in.left = action_down(keys, ACTION_LEFT, taps) || leans(x_axis, -1);
  return in;
}

bool read_fire_input(const KeySet &taps, const KeyBindings &keys) {
  poll_joystick();
  return action_down(keys, ACTION_FIRE, taps) || joy_button(chosen_pad(), g_controls.pad.fire_button);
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
