// SPDX-License-Identifier: GPL-2.0-or-later
// The recording probe the sound tests rely on: given a made-up recording
// it must name each effect at its onset with its gains, also when two
// overlap or when one is already sounding where the stretch asked about
// begins, and call a click or a hum what it is. A probe that heard nothing
// wrong anywhere would make those tests pass on a silent game; one that
// heard noise in the mixer's rounding would fail them at random.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "assets/sound_bank.h"
#include "assets/wave_decoder.h"
#include "tests/test_support.h"
#include "tests/wave_samples.h"

namespace {

std::vector<double> effect_samples(int effect) {
  WaveFormat f;
  return wave_samples(read_file_bytes(binary_path((std::string("sfx/") + sound_entry_name(effect)).c_str())), f);
}

struct Recording {
  std::vector<double> left, right;
  explicit Recording(size_t frames) : left(frames), right(frames) {}
  // Each voice is scaled and truncated on its own, as Allegro's mixer does,
  // so overlapping effects leave more than half a unit of rounding.
  void add(int effect, size_t at, double gain_left, double gain_right) {
    const std::vector<double> s = effect_samples(effect);
    for (size_t i = 0; i < s.size() && at + i < left.size(); ++i) {
      left[at + i] += std::floor(s[i] * gain_left);
      right[at + i] += std::floor(s[i] * gain_right);
    }
  }
  // Runs the probe over the whole recording, or from frame `from` on.
  std::string probe(size_t from = 0) const {
    const std::string path = scratch_path("probe.raw");
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < left.size(); ++i)
      for (double v : {left[i], right[i]}) {
        const int16_t s = static_cast<int16_t>(std::lround(v));
        out.put(static_cast<char>(s & 0xFF)).put(static_cast<char>((s >> 8) & 0xFF));
      }
    out.close();
    std::string cmd = std::string(binary_path("tests/sound_probe")) + " " + path + " " + std::to_string(from * 4) + " " + std::to_string(left.size() * 4);
    for (int e = 0; e < SFX_COUNT; ++e) cmd += std::string(" ") + binary_path((std::string("sfx/") + sound_entry_name(e)).c_str());
    std::string result;
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) return "cannot run";
    char line[256];
    while (std::fgets(line, sizeof line, p) != nullptr) result += line;
    pclose(p);
    return result;
  }
};

class SoundProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream probe(binary_path("tests/sound_probe"));
    if (!probe) GTEST_SKIP() << "no tests/sound_probe in this build";
  }
};

TEST_F(SoundProbe, NamesOverlappingEffectsWithTheirGains) {
  Recording r(40000);
  r.add(SFX_SHELL, 1000, 0.5, 0.25);
  r.add(SFX_POWERUP, 1300, 0.3, 0.3);
  r.add(SFX_EXPLOSION, 12000, 0.1, 0.6);
  EXPECT_EQ(
      "sfx_shell 1000 0.5000 0.2500\n"
      "sfx_powerup 1300 0.3000 0.3000\n"
      "sfx_explosion 12000 0.1000 0.6000\n",
      r.probe());
}

// Two effects overlapping for their whole length at low volume: most of
// the quieter one lies within a few units of zero, and taking the louder
// one away first must not take those samples with it.
TEST_F(SoundProbe, QuietEffectUnderALoudOneLeavesNothingBehind) {
  Recording r(40000);
  r.add(SFX_POWERUP, 1000, 0.9, 0.7);
  r.add(SFX_DEATH, 1400, 0.04, 0.05);
  r.add(SFX_SHELL, 3000, 0.6, 0.12);
  const std::string heard = r.probe();
  EXPECT_EQ(std::string::npos, heard.find("noise")) << heard;
  EXPECT_NE(std::string::npos, heard.find("sfx_death 1400 ")) << heard;
}

// The stretch asked about may begin while an effect sounds (a power-up
// appearing just before a shot): that effect is no noise, and what
// begins later in the stretch is still named.
TEST_F(SoundProbe, StretchBeginningInsideAnEffect) {
  Recording r(40000);
  r.add(SFX_POWERUP, 1000, 0.24, 0.35);
  r.add(SFX_SHELL, 4300, 0.63, 0.12);
  EXPECT_EQ("sfx_shell 4300 0.6300 0.1200\n", r.probe(3000));
  EXPECT_EQ("", r.probe(9000));
}

TEST_F(SoundProbe, SilenceIsNothing) { EXPECT_EQ("", Recording(20000).probe()); }

TEST_F(SoundProbe, ClickAndHumAreNoise) {
  Recording click(20000);
  click.left[5000] = 300;
  EXPECT_EQ("noise 5000 300\n", click.probe());
  Recording hum(20000);
  for (size_t i = 2000; i < 3000; ++i) hum.right[i] = 20 * std::sin(static_cast<double>(i) * 2 * M_PI * 50 / 22050);
  const std::string heard = hum.probe();
  EXPECT_EQ(0u, heard.find("noise 2000")) << heard;
  EXPECT_EQ(std::string::npos, heard.find("sfx_")) << heard;
}

// An effect that is not the one played (a shell where a rocket sounded) is
// not taken for it.
TEST_F(SoundProbe, NoEffectTakenForAnother) {
  Recording r(20000);
  r.add(SFX_REMOTE_SHOT, 100, 0.4, 0.4);
  EXPECT_EQ("sfx_remote_shot 100 0.4000 0.4000\n", r.probe());
}

}  // namespace
