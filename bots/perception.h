// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What a player's screen shows, kept for a little while so a computer
// player can act on what it saw a reaction time ago: the tanks that are
// drawn (alive and not Invisible), every shot in flight, and where the
// power-up lies, but not what it is. The obstacles never change during an
// arena and are read from the arena tables.
#include <cstdint>

#include "game/game.h"

struct SeenTank {
  bool visible;  // drawn: in play, alive and not Invisible
  bool alive;    // the panel shows who is dead
  float x, y;    // meaningful only when visible
  int8_t facing;
  bool shielded;  // the Bulletproof circle is drawn about it
};

struct SeenShot {
  bool flying;
  float x, y;
  int8_t dir;
  uint8_t kind;
};

struct Snapshot {
  uint32_t time;
  SeenTank tanks[GAME_PLAYERS];
  SeenShot shots[GAME_PLAYERS];
  bool powerup;
  uint16_t powerup_x, powerup_y;
};

class SnapshotRing {
 public:
  enum {
    SIZE = 80,       // at least 800 ms of pictures at the spacing below
    SPACING_MS = 10  // a frame this soon after the newest picture takes none
  };
  // Takes this frame's picture, unless the newest one is less than
  // SPACING_MS old. A skipped frame leaves the newest picture as it was, time
  // and all: moving it forward would let fast frames show the present as the
  // past.
  void record(const Game &game, uint32_t now);
  // The newest picture taken at or before time; null when every kept
  // picture is newer (nothing had been seen by then).
  const Snapshot *at(uint32_t time) const;
  void clear() { count = 0; }

 private:
  Snapshot ring[SIZE] = {};
  int newest = -1;
  int count = 0;
};
