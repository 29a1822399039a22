// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A small arena for driving the rules without a window: hand-made sprites in
// a registry of their own, an empty obstacle table, and this copy hosting a
// game of its own in slot 0.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "assets/sprite_registry.h"
#include "game/game.h"
#include "support/services.h"
#include "tests/test_support.h"

// Magenta w x h with an opaque block from (x1, y1) to (x2, y2).
inline BITMAP *block_sprite(int w, int h, int x1, int y1, int x2, int y2) {
  BITMAP *b = create_bitmap(w, h);
  clear_to_color(b, makecol(255, 0, 255));
  rectfill(b, x1, y1, x2, y2, makecol(40, 90, 40));
  return b;
}

class RulesWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_sprites = g_sprites;
    g_sprites = &sprites;
    char name[32];
    for (int slot = 0; slot < GAME_PLAYERS; ++slot) {
      // Facing north the tank fills its whole 30x30 square; the other
      // directions are a lower, flat body (rows 8..23), so a test can tell
      // which mask was used.
      for (char d : {'n', 'e', 's', 'w'}) {
        std::snprintf(name, sizeof name, "tank%c%d", d, slot);
        sprites.add_sprite(name, d == 'n' ? block_sprite(32, 32, 1, 1, 30, 30)
                                          : block_sprite(32, 32, 1, 8, 30, 23),
                           true);
        sprites.set_offset(name, -16, -16);
        std::snprintf(name, sizeof name, "bullet%c%d", d, slot);
        sprites.add_sprite(name, block_sprite(8, 8, 1, 1, 6, 6), true);
        sprites.set_offset(name, -4, -4);
        std::snprintf(name, sizeof name, "rocket%c%d", d, slot);
        sprites.add_sprite(name, block_sprite(16, 16, 1, 1, 14, 14), true);
        sprites.set_offset(name, -8, -8);
      }
    }
    sprites.add_sprite("obstacle1", block_sprite(32, 32, 1, 1, 30, 30), true);
    sprites.set_offset("obstacle1", -16, -16);
    sprites.add_sprite("powerup", block_sprite(16, 16, 1, 1, 14, 14), true);
    sprites.set_offset("powerup", -8, -8);

    for (Obstacle &o : game.obstacles) o = Obstacle{};
    // This copy hosts its own game, in slot 0.
    game.local_slot = 0;
    game.host_slot = 0;
    game.roster[0].used = true;
    Tank &me = game.local;
    me.flags = TANK_ALIVE;
    me.x = 300;
    me.y = 250;
    me.facing = DIR_EAST;
  }

  void TearDown() override { g_sprites = saved_sprites; }

  void put_obstacle(int i, uint16_t x, uint16_t y) { game.obstacles[i] = Obstacle{1, 1, x, y}; }

  // A connected player in slot i whose tank stands at (x, y).
  Tank &remote(int i, uint16_t x, uint16_t y, uint16_t flags) {
    game.remote[i] = true;
    game.roster[i].used = true;
    Tank &t = game.players[i];
    t.x = x;
    t.y = y;
    t.move_dir = DIR_NONE;
    t.flags = flags;
    return t;
  }

  // Bitmaps and player colours need Allegro before the members are built.
  struct Headless {
    Headless() { ensure_headless_allegro(32); }
  } headless;
  SpriteRegistry sprites;
  SpriteRegistry *saved_sprites = nullptr;
  Game game;
};
