// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A few building blocks for the effects: seeded noise, a one-pole filter,
// oscillators and envelopes. No global state, so every effect is the same
// on every run whatever order they are made in.
#include <cstdint>
#include <vector>

// xorshift32: white noise in [-1, 1) from a seed.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  double next();

 private:
  uint32_t state_;
};

// One-pole low-pass; cutoff in Hz, may change per sample.
class LowPass {
 public:
  double run(double in, double cutoff_hz);

 private:
  double out_ = 0;
};

// A sine whose frequency may change per sample (phase carried over).
class Tone {
 public:
  double sine(double hz);
  // A softened square: the sine pushed towards its sign.
  double square(double hz);

 private:
  double phase_ = 0;
};

// 1 at t = 0 falling to 1/e after `tau` seconds.
double decay(double t, double tau);
// Linear rise over `attack` seconds, then 1.
double rise(double t, double attack);

// Turns a signal into the effect's samples: a short fade in and out so it
// starts and ends without a click, scaled so its peak is `peak` of full
// scale.
std::vector<int16_t> finish(const std::vector<double> &signal, double peak);
