// SPDX-License-Identifier: GPL-2.0-or-later
// The rules of the fight for the tanks this copy runs: firing, scoring a
// shot's hits, dying on a hit, coming back with a short protection, and the
// power-ups, which belong to the game's host.
#include <cstdlib>

#include "game/arena.h"
#include "game/controls.h"
#include "game/game.h"
#include "game/outcomes.h"

namespace {

// Spawn protection is a Bulletproof effect that started this long ago, so
// that end_effects takes it away after the remaining 3000 ms.
constexpr uint32_t PROTECTION_HEAD_START_MS = EFFECT_DURATION_MS - 3000;

// The host rolls once per frame while the field is empty.
constexpr int POWERUP_ROLL_RANGE = 1000;
constexpr int POWERUP_ROLL_HIT = 500;
constexpr int POWERUP_COMMON_PERCENT = 80;
const uint16_t COMMON_KINDS[4] = {TANK_SUPER_SPEED, TANK_BULLETPROOF, TANK_INVISIBLE, TANK_ROCKET};
const uint16_t RARE_KINDS[2] = {TANK_SLUG_SPEED, TANK_REVERSE_CONTROLS};

bool known_powerup(int16_t kind) {
  for (uint16_t k : COMMON_KINDS)
    if (kind == static_cast<int16_t>(k)) return true;
  for (uint16_t k : RARE_KINDS)
    if (kind == static_cast<int16_t>(k)) return true;
  return false;
}

}  // namespace

void Game::fire(int slot, bool pressed) {
  if (slot < 0 || slot >= GAME_PLAYERS) return;
  bool &latch = fire_latch[slot];
  Tank &t = tank(slot);
  if (!pressed) {
    latch = false;
    return;
  }
  // Only firing sets the latch: a press made while a shot flies still fires
  // once that shot has ended, if it is held that long.
  if (latch || t.shot_kind != SHOT_NONE || !(t.flags & TANK_ALIVE)) return;
  t.shot_x = t.x;
  t.shot_y = t.y;
  t.shot_dir = t.facing;
  t.shot_kind = (t.flags & TANK_ROCKET) ? SHOT_ROCKET : SHOT_BULLET;
  latch = true;
  ++t.shots;
}

int Game::score_shot(int slot) {
  const int victim = shot_hits_tank(slot);
  if (victim < 0) return -1;
  Tank &shooter = tank(slot);
  shooter.shot_kind = SHOT_NONE;
  // What counts is whether the shooter holds Rocket now, not what the shot
  // was when it left.
  if ((tank(victim).flags & TANK_BULLETPROOF) && !(shooter.flags & TANK_ROCKET)) return -1;
  ++shooter.hits;
  return victim;
}

void Game::take_hit(int slot, uint32_t now) {
  Tank &t = tank(slot);
  // Every effect and any protection go with the tank; a second hit while
  // dead starts the wait again.
  t.flags = 0;
  t.death_time = now;
}

void Game::start_spawn_protection(int slot, uint32_t now) {
  Tank &t = tank(slot);
  t.flags = TANK_ALIVE;
  t.effect_time = now < PROTECTION_HEAD_START_MS ? 0 : now - PROTECTION_HEAD_START_MS;
  t.flags |= TANK_BULLETPROOF;
}

void Game::respawn_if_due(int slot, uint32_t now) {
  Tank &t = tank(slot);
  if (t.flags != 0 || now < t.death_time + RESPAWN_DELAY_MS) return;
  const SpawnPoint p = choose_spawn_point();
  t.x = p.x;
  t.y = p.y;
  // Facing, scores and any shot still flying are kept.
  t.move_dir = DIR_NONE;
  start_spawn_protection(slot, now);
}

void Game::fire(bool pressed) { fire(local_slot, pressed); }

void Game::score_shot() {
  const int victim = score_shot(local_slot);
  if (victim >= 0) outcomes->hit(*this, local_slot, victim, rules_time);
}

void Game::take_hit(uint32_t now) { take_hit(local_slot, now); }
void Game::start_spawn_protection(uint32_t now) { start_spawn_protection(local_slot, now); }
void Game::respawn_if_due(uint32_t now) { respawn_if_due(local_slot, now); }

void Game::exchange_powerup() {
  if (!hosting()) {
    powerup_kind = shared_powerup.kind;
    powerup_x = shared_powerup.x;
    powerup_y = shared_powerup.y;
    // A picked-up kind becomes the tank's flags: from a faulty or hostile
    // host, anything but a known power-up shows as none.
    if (!known_powerup(powerup_kind)) powerup_kind = POWERUP_NONE;
    return;
  }
  if (powerup_taken) powerup_kind = POWERUP_NONE;
  share_powerup(powerup_kind, powerup_x, powerup_y);
  if (powerup_kind != POWERUP_NONE || std::rand() % POWERUP_ROLL_RANGE != POWERUP_ROLL_HIT) return;
  if (std::rand() % 100 < POWERUP_COMMON_PERCENT) {
    powerup_kind = static_cast<int16_t>(COMMON_KINDS[std::rand() % 4]);
  } else {
    powerup_kind = static_cast<int16_t>(RARE_KINDS[std::rand() % 2]);
  }
  const SpawnPoint p = choose_spawn_point();
  powerup_x = p.x;
  powerup_y = p.y;
  share_powerup(powerup_kind, powerup_x, powerup_y);
}

void Game::share_powerup(int16_t kind, uint16_t x, uint16_t y) {
  if (!hosting()) return;
  SharedPowerup &p = shared_powerup;
  if (kind != p.kind || x != p.x || y != p.y) p.changed = 1;
  p.kind = kind;
  p.x = x;
  p.y = y;
}

void Game::pick_up_powerup(int slot, uint32_t now) {
  if (!tank_hits_powerup(slot)) return;
  outcomes->powerup_taken(*this, slot, now);
  Tank &t = tank(slot);
  // The new effect replaces the old one, spawn protection included.
  t.flags = static_cast<uint16_t>(powerup_kind) | TANK_ALIVE;
  t.effect_time = now;
  // Elsewhere the power-up stays until the host's next update removes it.
  if (!hosting()) return;
  powerup_kind = POWERUP_NONE;
  powerup_x = 0;
  powerup_y = 0;
  share_powerup(POWERUP_NONE, 0, 0);
}

void Game::end_effects(int slot, uint32_t now) {
  Tank &t = tank(slot);
  if ((t.flags & TANK_ALIVE) && now > t.effect_time + EFFECT_DURATION_MS) t.flags = TANK_ALIVE;
}

void Game::pick_up_powerup(uint32_t now) { pick_up_powerup(local_slot, now); }
void Game::end_effects(uint32_t now) { end_effects(local_slot, now); }

bool Game::runs_slot(int slot) const {
  if (slot < 0 || slot >= GAME_PLAYERS) return false;
  return slot == local_slot || computer[slot];
}

void Game::begin_frame_rules(uint32_t now) {
  rules_time = now;
  if (hit_received) take_hit(now);
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    if (runs_slot(s)) respawn_if_due(s, now);
  }
  exchange_powerup();
}

void Game::run_rules(uint32_t now, uint32_t dt, const TankInput *inputs) {
  rules_time = now;
  // While the results show, the final table stands: the tanks stand still
  // until the next match (a tank left rolling would take a power-up behind
  // the table), and a shot still in the air when the match ended would
  // count in neither match, so it goes.
  const TankInput idle[GAME_PLAYERS] = {};
  if (match.phase == MatchPhase::Results) {
    inputs = idle;
    for (int s = 0; s < GAME_PLAYERS; ++s) {
      if (!runs_slot(s)) continue;
      tank(s).shot_kind = SHOT_NONE;
      tank(s).move_dir = DIR_NONE;
    }
  }
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    if (!runs_slot(s)) continue;
    steer(tank(s), inputs[s].move);
    move_tank(s, dt, now);
    pick_up_powerup(s, now);
    end_effects(s, now);
    keep_in_arena(s);
    move_shot(s, dt);
  }
  // Every shot is judged against the field as it stands before any hit of
  // this frame takes effect: two tanks that hit each other both score, and
  // a low slot number gives no head start.
  int victims[GAME_PLAYERS];
  for (int s = 0; s < GAME_PLAYERS; ++s) victims[s] = runs_slot(s) ? score_shot(s) : -1;
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    if (victims[s] >= 0) outcomes->hit(*this, s, victims[s], now);
  }
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    if (runs_slot(s)) fire(s, inputs[s].fire);
  }
}
