// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Each computer player rolls its own dice, so it never disturbs the
// sequence the rules draw from and a seed replays the same match.
#include <cstdint>

class BotRandom {
 public:
  explicit BotRandom(uint64_t seed = 1) { reseed(seed); }
  void reseed(uint64_t seed) {
    // splitmix64 spreads a small seed over the whole state.
    for (uint64_t &word : state) {
      seed += 0x9e3779b97f4a7c15ULL;
      uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      word = z ^ (z >> 31);
    }
  }
  // xoshiro256**
  uint64_t next() {
    const uint64_t result = rotl(state[1] * 5, 7) * 9;
    const uint64_t t = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = rotl(state[3], 45);
    return result;
  }
  // Uniform in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  // Uniform in [lo, hi].
  int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
  bool chance(double p) { return unit() < p; }
  // Roughly normal (sum of four uniforms), mean 0, the given spread.
  double spread(double sd) {
    const double s = unit() + unit() + unit() + unit() - 2.0;
    return s * sd * 1.7320508075688772;
  }

 private:
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t state[4];
};
