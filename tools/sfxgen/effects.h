// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Every sound effect the game loads from data.dat, synthesised from code:
// mono, 16-bit, SFX_RATE samples a second, the same samples on every run.
#include <cstdint>
#include <string>
#include <vector>

constexpr int SFX_RATE = 22050;

struct Effect {
  std::string name;             // archive entry name, "sfx_*.wav"
  double max_seconds;           // the effect never lasts longer
  std::vector<int16_t> samples;
};

// In the order of the game's effect numbers.
std::vector<Effect> all_effects();

// The effect as a canonical 44-byte-header PCM WAV file.
std::vector<unsigned char> wav_bytes(const std::vector<int16_t> &samples);
