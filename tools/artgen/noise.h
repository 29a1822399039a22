// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Deterministic noise from integer hashing: no global state, no library
// random generator, so every run draws the same pictures.
#include <cstdint>

uint32_t hash3(int32_t x, int32_t y, uint32_t seed);
// Uniform in [0, 1) for a lattice point.
double cell_random(int32_t x, int32_t y, uint32_t seed);
// Smooth value noise in [0, 1).
double value_noise(double x, double y, uint32_t seed);
// Sum of octaves of value noise, normalised to [0, 1).
double fbm(double x, double y, int octaves, uint32_t seed);
