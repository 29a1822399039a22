// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

#include "game/key_bindings.h"

// What the player holds down in one frame, read from the keyboard and
// joystick 0. Reading the devices and applying the result are separate so
// the rules can be driven without a window.
struct MoveInput {
  bool stop = false;
  bool up = false;
  bool right = false;
  bool down = false;
  bool left = false;
};

// One frame's whole input for one tank, whoever produces it: the keyboard
// for the player, the computer player for the tanks it drives.
struct TankInput {
  MoveInput move;
  bool fire = false;
};

// A set of keys by Allegro scancode (KEY_A .. KEY_MAX - 1).
struct KeySet {
  uint64_t bits[2] = {0, 0};
  bool has(int scancode) const;
};

// Presses seen on the keyboard's own thread, kept until a frame takes
// them. The frame reads key[] once, so a key pressed and released between
// two frames never shows there; through these it still counts, once, in
// the next frame. A press is a key going down: the repeats the keyboard
// sends while a key is held are not presses of their own.
class KeyPresses {
 public:
  // From the keyboard's thread, for every event: the scancode, with 0x80
  // added when the key is let go. Takes no lock.
  void key_event(int scancode);
  // The keys pressed since the last take; they are forgotten.
  KeySet take();

  std::atomic<uint64_t> down[2] = {{0}, {0}};     // written by key_event only
  std::atomic<uint64_t> pressed[2] = {{0}, {0}};  // set by key_event, emptied by take
};

// The game's one keyboard, fed by the low-level keyboard callback.
extern KeyPresses g_key_presses;

// Whether a key counts as down in this frame: held now, or pressed since
// the previous frame (taps, this frame's take of g_key_presses).
bool key_down(int scancode, const KeySet &taps);

// In chat mode, the keys that went into the chat line act on nothing:
// not while the line is open, and not while they are still held (or were
// tapped) after it closed.
struct ChatGate {
  KeySet swallowed;
  // A key that went into the chat line.
  void swallow(int scancode);
  // At the frame's start, before the keys are read: the frame's taps
  // without the swallowed keys, which are then forgotten once let go.
  KeySet pass(const KeySet &taps);
  // The bindings that may act this frame: none while the line is open,
  // else all but the swallowed keys.
  KeyBindings active(const KeyBindings &all, bool chat_open) const;
};

// The gamepad's part: which pad, which of its buttons fire and stop, and
// how far a stick must lean before it counts as a direction.
struct PadSettings {
  int joystick = 1;     // counted from 1, as players count; 0 reads no pad
  int fire_button = 1;  // counted from 1; 0 for none
  int stop_button = 2;
  int deadzone = 50;    // percent of the stick's travel, 0..95
};

// The player's controls, set once from the settings before play.
struct ControlSettings {
  KeyBindings keys = default_key_bindings();
  PadSettings pad;
};
extern ControlSettings g_controls;

// Both poll the joystick first, so each reading sees its current state.
// They read the pad of g_controls and the keys given (g_controls' own, or
// fewer while some keys go to the chat line).
MoveInput read_move_input(const KeySet &taps, const KeyBindings &keys = g_controls.keys);
bool read_fire_input(const KeySet &taps, const KeyBindings &keys = g_controls.keys);

struct Tank;

// Applies one frame's movement input to the local tank. The rows are tested
// in the order stop, up, right, down, left and each one held overrides the
// earlier ones; a direction sets move_dir and facing, stop only move_dir.
// Reverse Controls turns every direction round.
void steer(Tank &tank, const MoveInput &input);

class Game;

// The computer player's side of a frame. The game asks it once per frame,
// after the frame's own input is read, and it fills inputs[slot] for every
// slot the game runs for the computer.
class ComputerInput {
 public:
  virtual ~ComputerInput() = default;
  virtual void decide(const Game &game, uint32_t now, TankInput *inputs) = 0;
};
