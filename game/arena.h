// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The arena's fixed numbers, shared by the rules and by anything that plans
// moves ahead of them (the computer player): speeds, limits and times.
#include <cstdint>

// Pixels per millisecond are dt divided by these.
constexpr double TANK_DIVISOR = 8.0;
constexpr double TANK_SUPER_DIVISOR = 5.5;
constexpr double TANK_SLUG_DIVISOR = 12.0;
constexpr double ROCKET_DIVISOR = 1.5;
constexpr double BULLET_DIVISOR = 2.7;

// Tank centres: with the tanks' -16 hot spot the lower limits put the
// top-left corner exactly on the grass edge at 5.
constexpr double TANK_MIN = 21;
constexpr double TANK_MAX_X = 589;
constexpr double TANK_MAX_Y = 489;
// A shot ends when its centre leaves these.
constexpr double SHOT_MIN = 5;
constexpr double SHOT_MAX_X = 605;
constexpr double SHOT_MAX_Y = 505;

constexpr uint32_t RESPAWN_DELAY_MS = 5000;
constexpr uint32_t EFFECT_DURATION_MS = 15000;
