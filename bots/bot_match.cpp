// SPDX-License-Identifier: GPL-2.0-or-later
#include "bots/bot_match.h"

#include <cstring>

#include "assets/sprite_registry.h"
#include "support/services.h"

BotMatch::BotMatch(Game &g, uint32_t seed, int tanks, const BotLevel *levels, uint32_t start)
    : game(g), bots(seed), now(start) {
  // The count is clamped before levels is read, so levels needs at least one entry even when tanks
  // is 0.
  if (tanks < 1) tanks = 1;
  if (tanks > GAME_PLAYERS) tanks = GAME_PLAYERS;
  game.start_practice(tanks - 1, now);
  // decide() thinks only for slots with this flag, so slot 0 needs it too.
  game.computer[0] = true;
  game.reset_tank(0, now);
  for (int s = 0; s < tanks; ++s) bots.set_level(s, levels[s]);
  bots.prepare_arena(game);
}

void BotMatch::prepare_inputs(uint32_t frame_dt) {
  now += frame_dt;
  dt = frame_dt;
  if (g_sprites != nullptr) g_sprites->advance_animations(static_cast<int>(dt));
  game.begin_frame_rules(now);
  // decide() writes only the computer-driven slots; without this the others would repeat last
  // frame's keys.
  for (TankInput &in : inputs) in = TankInput{};
  bots.decide(game, now, inputs);
}

void BotMatch::finish_step() { game.run_rules(now, dt, inputs); }

void BotMatch::step(uint32_t frame_dt) {
  prepare_inputs(frame_dt);
  finish_step();
}

namespace {
void mix(uint64_t &h, const void *data, std::size_t n) {
  const unsigned char *p = static_cast<const unsigned char *>(data);
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ULL;
  }
}
}  // namespace

uint64_t BotMatch::state_hash() const {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    // A slot out of play adds nothing to the hash, not even its number.
    if (!game.slot_in_play(s)) continue;
    const Tank &t = game.tank(s);
    // Positions are cut to sixteenths of a pixel (10.03 becomes 160), so smaller differences
    // mostly vanish. With int32_t throughout, the array has no padding bytes to upset the hash.
    const int32_t v[] = {static_cast<int32_t>(t.x * 16), static_cast<int32_t>(t.y * 16), t.move_dir, t.facing,
                         t.flags, t.hits, t.shots, t.shot_kind, static_cast<int32_t>(t.shot_x * 16),
                         static_cast<int32_t>(t.shot_y * 16)};
    mix(h, v, sizeof v);
  }
  const int32_t p[] = {game.powerup_kind, game.powerup_x, game.powerup_y};
  mix(h, p, sizeof p);
  return h;
}
