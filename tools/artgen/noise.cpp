// SPDX-License-Identifier: GPL-2.0-or-later
#include "noise.h"

#include <cmath>

// Turns integer lattice points into repeatable noise. hash3 scrambles a point and seed,
// cell_random scales the result to a fraction, value_noise blends the four corners around a point,
// and fbm sums ever finer layers of that.
uint32_t hash3(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B1u;
  h ^= static_cast<uint32_t>(x) * 0x85EBCA77u;
  h = (h << 13) | (h >> 19);
  h ^= static_cast<uint32_t>(y) * 0xC2B2AE3Du;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

double cell_random(int32_t x, int32_t y, uint32_t seed) {
  // Keeps the top 24 bits, so the largest result is 16777215 / 16777216, just below 1.
  return (hash3(x, y, seed) >> 8) / 16777216.0;
}

static double smooth(double t) { return t * t * (3.0 - 2.0 * t); }

double value_noise(double x, double y, uint32_t seed) {
  // floor, not truncation, keeps cells even below zero: -0.3 lies 0.7 into cell -1.
  double fx = std::floor(x), fy = std::floor(y);
  int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
  double tx = smooth(x - fx), ty = smooth(y - fy);
  double a = cell_random(ix, iy, seed), b = cell_random(ix + 1, iy, seed);
  double c = cell_random(ix, iy + 1, seed), d = cell_random(ix + 1, iy + 1, seed);
  double top = a + (b - a) * tx, bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

double fbm(double x, double y, int octaves, uint32_t seed) {
  double sum = 0, amp = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * value_noise(x, y, seed + 101u * i);
    norm += amp;
    amp *= 0.5;
    x = x * 2.03 + 17.1;
    y = y * 2.03 + 5.7;
  }
  return sum / norm;
}
