// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Every picture the game loads from data.dat, drawn from code.
#include <string>
#include <utility>
#include <vector>

#include "image.h"
#include "raster.h"

// A tank seen from above, in greys (the game tints each player's copy),
// 32x32, frame 0..7 of the moving-track animation.
Image draw_tank(Facing facing, int frame);
// The same tank as a shape to sample at any resolution: its colours over
// the 32x32 box, and the signed distance to its outline (facing north).
Shader tank_shader(Facing facing, int frame);
double tank_silhouette(Vec p);

// Obstacle pictures 1..9, each a different kind and size.
Image draw_obstacle(int number);

Image draw_powerup();
Image draw_bullet(Facing facing);  // 8x8
Image draw_rocket(Facing facing);  // 16x16

Image draw_grass();       // 600x500, the arena floor
Image draw_background();  // 800x600, title screen and frame of the game screen

// Archive entry name and picture, in the order the game loads them.
std::vector<std::pair<std::string, Image>> all_pictures();

// The desktop icon: the first player's tank seen from above, size x size
// pixels with soft edges over a transparent ground.
RgbaImage draw_icon(int size);
