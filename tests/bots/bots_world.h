// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// An arena for the computer player's tests: hand-made, deliberately lopsided
// masks (so an offset or a direction mixed up shows), no obstacles until a
// test places them, and this copy hosting in slot 0.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "assets/sprite_registry.h"
#include "game/game.h"
#include "support/services.h"
#include "tests/test_support.h"

inline BITMAP *magenta_bitmap(int w, int h) {
  BITMAP *b = create_bitmap(w, h);
  clear_to_color(b, makecol(255, 0, 255));
  return b;
}

class BotsWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_sprites = g_sprites;
    g_sprites = &sprites;
    const int solid = makecol(90, 90, 40);
    char name[32];
    for (int slot = 0; slot < GAME_PLAYERS; ++slot) {
      for (char d : {'n', 'e', 's', 'w'}) {
        // A 24x26 body off centre, with a gun sticking out the way it faces.
        BITMAP *b = magenta_bitmap(32, 32);
        rectfill(b, 3, 4, 26, 29, solid);
        switch (d) {
          case 'n': rectfill(b, 14, 0, 16, 4, solid); break;
          case 's': rectfill(b, 14, 29, 16, 31, solid); break;
          case 'e': rectfill(b, 26, 15, 31, 17, solid); break;
          default: rectfill(b, 0, 15, 3, 17, solid); break;
        }
        std::snprintf(name, sizeof name, "tank%c%d", d, slot);
        sprites.add_sprite(name, b, true);
        sprites.set_offset(name, -16, -16);
        std::snprintf(name, sizeof name, "bullet%c%d", d, slot);
        BITMAP *shot = magenta_bitmap(8, 8);
        rectfill(shot, 2, 2, 5, 5, solid);
        sprites.add_sprite(name, shot, true);
        sprites.set_offset(name, -4, -4);
        std::snprintf(name, sizeof name, "rocket%c%d", d, slot);
        BITMAP *rocket = magenta_bitmap(16, 16);
        rectfill(rocket, 4, 4, 11, 11, solid);
        sprites.add_sprite(name, rocket, true);
        sprites.set_offset(name, -8, -8);
      }
    }
    // obstacle1: a ring with a notch; obstacle2: a bar across; obstacle3: a
    // bar up and down.
    BITMAP *ring = magenta_bitmap(41, 37);
    circlefill(ring, 20, 18, 18, solid);
    circlefill(ring, 20, 18, 7, makecol(255, 0, 255));
    rectfill(ring, 0, 16, 12, 20, makecol(255, 0, 255));
    sprites.add_sprite("obstacle1", ring, true);
    sprites.set_offset("obstacle1", -20, -18);
    BITMAP *across = magenta_bitmap(140, 20);
    rectfill(across, 0, 0, 139, 19, solid);
    sprites.add_sprite("obstacle2", across, true);
    sprites.set_offset("obstacle2", -70, -10);
    BITMAP *upright = magenta_bitmap(20, 140);
    rectfill(upright, 0, 0, 19, 139, solid);
    sprites.add_sprite("obstacle3", upright, true);
    sprites.set_offset("obstacle3", -10, -70);
    BITMAP *powerup = magenta_bitmap(16, 16);
    rectfill(powerup, 1, 1, 14, 14, solid);
    sprites.add_sprite("powerup", powerup, true);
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

  void put_obstacle(int i, uint8_t sprite, uint16_t x, uint16_t y) { game.obstacles[i] = Obstacle{1, sprite, x, y}; }

  Tank &remote(int i, double x, double y, uint16_t flags) {
    game.remote[i] = true;
    game.roster[i].used = true;
    Tank &t = game.players[i];
    t.x = x;
    t.y = y;
    t.move_dir = DIR_NONE;
    t.facing = DIR_NORTH;
    t.flags = flags;
    return t;
  }

  struct Headless {
    Headless() { ensure_headless_allegro(32); }
  } headless;
  SpriteRegistry sprites;
  SpriteRegistry *saved_sprites = nullptr;
  Game game;
};
