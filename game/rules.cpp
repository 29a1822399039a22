// SPDX-License-Identifier: GPL-2.0-or-later
// The rules of the fight for the local tank: firing, scoring its own shot's
// hits, dying on a hit reported by the shooter, coming back with a short
// protection, and the power-ups, which belong to the game's host.
#include <cstdlib>

#include "game/arena.h"
#include "game/game.h"
#include "net/net_state.h"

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

void Game::fire(bool pressed) {
  bool &fire_latch = this->fire_latch[net->local_slot < GAME_PLAYERS ? net->local_slot : 0];
  if (!pressed) {
    fire_latch = false;
    return;
  }
  // Only firing sets the latch: a press made while a shot flies still fires
  // once that shot has ended, if it is held that long.
  if (fire_latch || local.shot_kind != SHOT_NONE || !(local.flags & TANK_ALIVE)) return;
  local.shot_x = local.x;
  local.shot_y = local.y;
  local.shot_dir = local.facing;
  local.shot_kind = (local.flags & TANK_ROCKET) ? SHOT_ROCKET : SHOT_BULLET;
  fire_latch = true;
  ++local.shots;
}

void Game::score_shot() {
  const int victim = shot_hits_tank();
  if (victim < 0) return;
  local.shot_kind = SHOT_NONE;
  // What counts is whether the shooter holds Rocket now, not what the shot
  // was when it left.
  if ((players[victim].flags & TANK_BULLETPROOF) && !(local.flags & TANK_ROCKET)) return;
  ++local.hits;
  // The victim's copy takes the hit without questioning it.
  net->send_hit(victim);
}

void Game::take_hit(uint32_t now) {
  // Every effect and any protection go with the tank; a second hit while
  // dead starts the wait again.
  local.flags = 0;
  local.death_time = now;
}

void Game::start_spawn_protection(uint32_t now) {
  local.flags = TANK_ALIVE;
  local.effect_time = now < PROTECTION_HEAD_START_MS ? 0 : now - PROTECTION_HEAD_START_MS;
  local.flags |= TANK_BULLETPROOF;
}

void Game::respawn_if_due(uint32_t now) {
  if (local.flags != 0 || now < local.death_time + RESPAWN_DELAY_MS) return;
  const SpawnPoint p = choose_spawn_point();
  local.x = p.x;
  local.y = p.y;
  // Facing, scores and any shot still flying are kept.
  local.move_dir = DIR_NONE;
  start_spawn_protection(now);
}

void Game::exchange_powerup() {
  if (net->local_slot != net->host_slot) {
    net->get_powerup(powerup_kind, powerup_x, powerup_y);
    // A picked-up kind becomes the tank's flags: from a faulty or hostile
    // host, anything but a known power-up shows as none.
    if (!known_powerup(powerup_kind)) powerup_kind = POWERUP_NONE;
    return;
  }
  if (net->powerup_taken) powerup_kind = POWERUP_NONE;
  net->set_powerup(powerup_kind, powerup_x, powerup_y);
  if (powerup_kind != POWERUP_NONE || std::rand() % POWERUP_ROLL_RANGE != POWERUP_ROLL_HIT) return;
  if (std::rand() % 100 < POWERUP_COMMON_PERCENT) {
    powerup_kind = static_cast<int16_t>(COMMON_KINDS[std::rand() % 4]);
  } else {
    powerup_kind = static_cast<int16_t>(RARE_KINDS[std::rand() % 2]);
  }
  const SpawnPoint p = choose_spawn_point();
  powerup_x = p.x;
  powerup_y = p.y;
  net->set_powerup(powerup_kind, powerup_x, powerup_y);
}

void Game::pick_up_powerup(uint32_t now) {
  if (!tank_hits_powerup()) return;
  net->send_powerup_taken();
  // The new effect replaces the old one, spawn protection included.
  local.flags = static_cast<uint16_t>(powerup_kind) | TANK_ALIVE;
  local.effect_time = now;
  net->set_local_tank_info(local.move_dir, local.facing, local.flags);
  // Elsewhere the power-up stays until the host's next update removes it.
  if (net->local_slot != net->host_slot) return;
  powerup_kind = POWERUP_NONE;
  powerup_x = 0;
  powerup_y = 0;
  net->set_powerup(POWERUP_NONE, 0, 0);
}

void Game::end_effects(uint32_t now) {
  if ((local.flags & TANK_ALIVE) && now > local.effect_time + EFFECT_DURATION_MS) {
    local.flags = TANK_ALIVE;
  }
}
