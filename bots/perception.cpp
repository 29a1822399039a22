// SPDX-License-Identifier: GPL-2.0-or-later
#include "bots/perception.h"

// Keeps a ring of recent screen pictures: record overwrites the oldest once the ring is full, and
// at walks back from the newest to the first one old enough. Hidden or dead tanks keep a zeroed
// position.
void SnapshotRing::record(const Game &game, uint32_t now) {
  // The signed difference still works when the millisecond clock wraps: now 4 against a stored
  // 4294967290 gives 10, so a picture is taken.
  if (count > 0 && static_cast<int32_t>(now - ring[newest].time) < SPACING_MS) return;
  newest = (newest + 1) % SIZE;
  if (count < SIZE) ++count;
  Snapshot &s = ring[newest];
  s.time = now;
  for (int slot = 0; slot < GAME_PLAYERS; ++slot) {
    SeenTank &seen = s.tanks[slot];
    SeenShot &shot = s.shots[slot];
    seen = SeenTank{};
    shot = SeenShot{};
    if (!game.slot_in_play(slot)) continue;
    const Tank &t = game.tank(slot);
    seen.alive = (t.flags & TANK_ALIVE) != 0;
    seen.visible = seen.alive && !(t.flags & TANK_INVISIBLE);
    if (seen.visible) {
      seen.x = static_cast<float>(t.x);
      seen.y = static_cast<float>(t.y);
      seen.facing = t.facing;
      seen.shielded = (t.flags & TANK_BULLETPROOF) != 0;
    }
    // An Invisible tank's shot is drawn like any other.
    if (t.shot_kind & (SHOT_BULLET | SHOT_ROCKET)) {
      shot.flying = true;
      shot.x = static_cast<float>(t.shot_x);
      shot.y = static_cast<float>(t.shot_y);
      shot.dir = t.shot_dir;
      shot.kind = t.shot_kind;
    }
  }
  s.powerup = game.powerup_kind != POWERUP_NONE;
  s.powerup_x = s.powerup ? game.powerup_x : 0;
  s.powerup_y = s.powerup ? game.powerup_y : 0;
}

const Snapshot *SnapshotRing::at(uint32_t time) const {
  int index = newest;
  for (int k = 0; k < count; ++k) {
    const Snapshot &s = ring[index];
    if (static_cast<int32_t>(time - s.time) >= 0) return &s;
    // Adding SIZE keeps the index from going negative: from 0 it steps to 79.
    index = (index - 1 + SIZE) % SIZE;
  }
  return nullptr;
}
