// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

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

// Both poll the joystick first, so each reading sees its current state.
MoveInput read_move_input();
bool read_fire_input();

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
