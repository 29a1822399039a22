// SPDX-License-Identifier: GPL-2.0-or-later
// Movement of the tanks and shots this copy runs, the arena limits, the
// pixel-exact collision tests, and the carrying forward of the other
// players' tanks and shots. Each copy tests only the tanks and shots it
// runs; a hit on someone else is reported to them by the shooter's copy.
#include <cstdio>
#include <cstdlib>

#include "assets/sprite_registry.h"
#include "game/arena.h"
#include "game/game.h"
#include "support/services.h"

namespace {

// Spawn points: a centre anywhere in 37..572 by 37..472, refused near an
// obstacle centre.
constexpr int SPAWN_MIN = 37;
constexpr int SPAWN_RANGE_X = 536;
constexpr int SPAWN_RANGE_Y = 436;
constexpr int SPAWN_CLEARANCE = 64;
// A spawn keeps this far (centre to centre, along either axis) from every
// live tank: three tank widths, room to turn and get out of line. Points
// clear of the obstacles tried before the farthest from the tanks is taken.
constexpr int SPAWN_TANK_CLEARANCE = 96;
constexpr int SPAWN_TANK_TRIES = 64;

// Sprite name letter of a direction; anything but west, east and south
// looks north.
char dir_letter(int dir) {
  switch (dir) {
    case DIR_WEST: return 'w';
    case DIR_EAST: return 'e';
    case DIR_SOUTH: return 's';
    default: return 'n';
  }
}

double tank_divisor(uint16_t flags) {
  if (flags & TANK_SUPER_SPEED) return TANK_SUPER_DIVISOR;
  if (flags & TANK_SLUG_SPEED) return TANK_SLUG_DIVISOR;
  return TANK_DIVISOR;
}

double shot_divisor(uint8_t kind) { return (kind & SHOT_ROCKET) ? ROCKET_DIVISOR : BULLET_DIVISOR; }

void advance(double &x, double &y, int dir, double step) {
  switch (dir) {
    case DIR_NORTH: y -= step; break;
    case DIR_WEST: x -= step; break;
    case DIR_EAST: x += step; break;
    case DIR_SOUTH: y += step; break;
    default: break;
  }
}

bool shot_flies(uint8_t kind) { return (kind & (SHOT_BULLET | SHOT_ROCKET)) != 0; }

// A mask with its sprite's hot spot, placed at an object's point. A name the
// registry does not know gives no mask, and no mask touches anything.
struct PlacedMask {
  const CollisionMask *mask = nullptr;
  int x = 0;
  int y = 0;
};

PlacedMask place(const char *name, double cx, double cy) {
  PlacedMask m;
  if (g_sprites == nullptr) return m;
  m.mask = g_sprites->current_mask(name);
  // Truncation toward zero, as when the picture is drawn.
  m.x = static_cast<int>(cx + g_sprites->offset_x(name));
  m.y = static_cast<int>(cy + g_sprites->offset_y(name));
  return m;
}

PlacedMask place(const char *name, int cx, int cy) {
  PlacedMask m;
  if (g_sprites == nullptr) return m;
  m.mask = g_sprites->current_mask(name);
  m.x = cx + g_sprites->offset_x(name);
  m.y = cy + g_sprites->offset_y(name);
  return m;
}

bool overlap(const PlacedMask &a, const PlacedMask &b) {
  return SpriteRegistry::masks_overlap(a.mask, a.x, a.y, b.mask, b.x, b.y);
}

// Tanks are tested by the direction they move in, not the one they face:
// a standing tank collides with its north-facing shape.
PlacedMask tank_mask(const Tank &t, int slot) {
  char name[32];
  std::snprintf(name, sizeof name, "tank%c%d", dir_letter(t.move_dir), slot);
  return place(name, t.x, t.y);
}

PlacedMask shot_mask(const Tank &t, int slot) {
  char name[32];
  const char *kind = (t.shot_kind & SHOT_ROCKET) ? "rocket" : "bullet";
  std::snprintf(name, sizeof name, "%s%c%d", kind, dir_letter(t.shot_dir), slot);
  return place(name, t.shot_x, t.shot_y);
}

bool hits_any_obstacle(const PlacedMask &m, const Obstacle *obstacles) {
  if (m.mask == nullptr) return false;
  char name[32];
  for (int i = 0; i < GAME_OBSTACLES; ++i) {
    const Obstacle &o = obstacles[i];
    if (!(o.present & 1)) continue;
    std::snprintf(name, sizeof name, "obstacle%d", o.sprite);
    if (overlap(m, place(name, static_cast<int>(o.x), static_cast<int>(o.y)))) return true;
  }
  return false;
}

}  // namespace

void Game::move_tank(int slot, uint32_t dt, uint32_t now) {
  Tank &t = tank(slot);
  const double old_x = t.x;
  const double old_y = t.y;
  advance(t.x, t.y, t.move_dir, static_cast<double>(dt) / tank_divisor(t.flags));
  if (!tank_hits_obstacle(slot)) return;
  // Masks sit on whole pixels. A turn can leave the new shape touching an
  // obstacle where the tank stands; a move too short to reach the next pixel
  // changes no overlap, and refusing it would hold the tank there for good
  // when frames come fast (at 10 ms a move is over a pixel and gets free).
  if (t.move_dir != DIR_NONE) {
    const PlacedMask moved = tank_mask(t, slot);
    Tank stood = t;
    stood.x = old_x;
    stood.y = old_y;
    const PlacedMask before = tank_mask(stood, slot);
    if (moved.x == before.x && moved.y == before.y) return;
  }
  t.move_dir = DIR_NONE;
  t.x = old_x;
  t.y = old_y;
  // An invisible tank pays for touching an obstacle as for a hit.
  if (t.flags & TANK_INVISIBLE) take_hit(slot, now);
}

void Game::keep_in_arena(int slot) {
  Tank &t = tank(slot);
  if (t.x < TANK_MIN) {
    t.x = TANK_MIN;
    t.move_dir = DIR_NONE;
  }
  if (t.x > TANK_MAX_X) {
    t.x = TANK_MAX_X;
    t.move_dir = DIR_NONE;
  }
  if (t.y < TANK_MIN) {
    t.y = TANK_MIN;
    t.move_dir = DIR_NONE;
  }
  if (t.y > TANK_MAX_Y) {
    t.y = TANK_MAX_Y;
    t.move_dir = DIR_NONE;
  }
}

void Game::move_shot(int slot, uint32_t dt) {
  Tank &t = tank(slot);
  // An ended shot moves on too; firing puts the next one back at the tank.
  advance(t.shot_x, t.shot_y, t.shot_dir, static_cast<double>(dt) / shot_divisor(t.shot_kind));
  if (t.shot_y < SHOT_MIN || t.shot_y > SHOT_MAX_Y) t.shot_kind = SHOT_NONE;
  if (t.shot_x < SHOT_MIN || t.shot_x > SHOT_MAX_X) t.shot_kind = SHOT_NONE;
  if (shot_hits_obstacle(slot)) t.shot_kind = SHOT_NONE;
}

void Game::move_local_tank(uint32_t dt, uint32_t now) { move_tank(local_slot, dt, now); }
void Game::keep_tank_in_arena() { keep_in_arena(local_slot); }
void Game::move_local_shot(uint32_t dt) { move_shot(local_slot, dt); }

void Game::update_remote(int i, uint32_t dt, const RemoteReport &r) {
  if (i < 0 || i >= GAME_PLAYERS) return;
  Tank &t = players[i];
  t.move_dir = r.move_dir;
  t.facing = r.facing;
  t.flags = r.flags;

  const uint16_t px = r.x;
  const uint16_t py = r.y;
  // No news means the owner has stopped, whatever direction it reports.
  if (px == t.net_x && py == t.net_y) t.move_dir = DIR_NONE;
  t.x = px;
  t.y = py;
  t.net_x = px;
  t.net_y = py;

  const uint16_t qx = r.shot_x;
  const uint16_t qy = r.shot_y;
  t.shot_dir = r.shot_dir;
  t.shot_kind = r.shot_kind;
  if (qx == t.shot_net_x && qy == t.shot_net_y) {
    advance(t.shot_x, t.shot_y, t.shot_dir, static_cast<double>(dt) / shot_divisor(t.shot_kind));
  } else {
    t.shot_x = qx;
    t.shot_y = qy;
    t.shot_net_x = qx;
    t.shot_net_y = qy;
  }
}

bool Game::tank_hits_obstacle(int slot) const {
  const Tank &t = tank(slot);
  if (!(t.flags & TANK_ALIVE)) return false;
  return hits_any_obstacle(tank_mask(t, slot), obstacles);
}

bool Game::tank_hits_powerup(int slot) const {
  const Tank &t = tank(slot);
  if (!(t.flags & TANK_ALIVE) || powerup_kind == POWERUP_NONE) return false;
  return overlap(tank_mask(t, slot), place("powerup", static_cast<int>(powerup_x), static_cast<int>(powerup_y)));
}

bool Game::shot_hits_obstacle(int slot) const {
  const Tank &t = tank(slot);
  if (!shot_flies(t.shot_kind)) return false;
  return hits_any_obstacle(shot_mask(t, slot), obstacles);
}

int Game::shot_hits_tank(int slot) const {
  const Tank &t = tank(slot);
  if (!shot_flies(t.shot_kind)) return -1;
  const PlacedMask shot = shot_mask(t, slot);
  if (shot.mask == nullptr) return -1;
  // Nobody can hit their own tank; a shot passes through a teammate's.
  for (int i = 0; i < GAME_PLAYERS; ++i) {
    if (i == slot || !slot_in_play(i) || teammates(slot, i)) continue;
    const Tank &victim = tank(i);
    if (!(victim.flags & TANK_ALIVE)) continue;
    if (overlap(shot, tank_mask(victim, i))) return i;
  }
  return -1;
}

bool Game::tank_touches_obstacle_at(int slot, int8_t dir, double x, double y) const {
  Tank t = Tank();
  t.move_dir = dir;
  t.x = x;
  t.y = y;
  return hits_any_obstacle(tank_mask(t, slot), obstacles);
}

bool Game::tank_hits_obstacle() const { return tank_hits_obstacle(local_slot); }
bool Game::tank_hits_powerup() const { return tank_hits_powerup(local_slot); }
bool Game::shot_hits_obstacle() const { return shot_hits_obstacle(local_slot); }
int Game::shot_hits_tank() const { return shot_hits_tank(local_slot); }

Game::SpawnPoint Game::choose_spawn_point() const {
  // Every obstacle rules out at most 127 x 127 candidate centres; covering
  // all 536 x 436 of them would take 20 obstacles, more than the table
  // holds, so some point is always left and each search ends. Of the
  // points clear of the obstacles, the first that is clear of every live
  // tank too is taken; when the tanks leave no room for that, the one
  // farthest from them.
  SpawnPoint best{0, 0};
  int best_gap = -1;
  for (int tries = 0; tries < SPAWN_TANK_TRIES;) {
    const int x = std::rand() % SPAWN_RANGE_X + SPAWN_MIN;
    const int y = std::rand() % SPAWN_RANGE_Y + SPAWN_MIN;
    bool clear = true;
    for (int i = 0; i < GAME_OBSTACLES && clear; ++i) {
      const Obstacle &o = obstacles[i];
      if (!(o.present & 1)) continue;
      if (std::abs(o.x - x) < SPAWN_CLEARANCE && std::abs(o.y - y) < SPAWN_CLEARANCE) clear = false;
    }
    if (!clear) continue;
    ++tries;
    int gap = SPAWN_TANK_CLEARANCE;
    for (int s = 0; s < GAME_PLAYERS; ++s) {
      const Tank &t = tank(s);
      if (!slot_in_play(s) || !(t.flags & TANK_ALIVE)) continue;
      const int dx = std::abs(static_cast<int>(t.x) - x), dy = std::abs(static_cast<int>(t.y) - y);
      const int d = dx > dy ? dx : dy;
      if (d < gap) gap = d;
    }
    const SpawnPoint here{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
    if (gap >= SPAWN_TANK_CLEARANCE) return here;
    if (gap > best_gap) best = here, best_gap = gap;
  }
  return best;
}
