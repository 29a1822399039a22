// SPDX-License-Identifier: GPL-2.0-or-later
// The sound generator: the same bytes on every run, every effect a mono
// 16-bit WAV at 22050 Hz that is heard, within its length, without a click
// at either end, and unlike the others; data.dat holds each under the name
// the game looks up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/archive.h"
#include "assets/sound_bank.h"
#include "assets/wave_decoder.h"
#include "tests/test_support.h"
#include "tests/wave_samples.h"

namespace {

// The longest each effect may last, in seconds: short enough not to mask
// the next event.
const struct {
  int effect;
  double max_seconds;
} kLengths[] = {
    {SFX_SHELL, 0.2},   {SFX_ROCKET, 0.5},  {SFX_REMOTE_SHOT, 0.2}, {SFX_EXPLOSION, 0.8},
    {SFX_DEATH, 1.4},   {SFX_RESPAWN, 0.5}, {SFX_POWERUP, 0.5},     {SFX_PICKUP, 0.4},
    {SFX_PICKUP_OTHER, 0.3}, {SFX_CHAT, 0.15}, {SFX_JOIN, 0.35},    {SFX_LEAVE, 0.35},
};

class SfxgenTest : public ::testing::Test {
 protected:
  static std::string dir_a, dir_b;
  static void SetUpTestSuite() {
    const std::string tool = binary_path("tools/sfxgen/armorlink-sfxgen");
    dir_a = scratch_path("sfxgen_a");
    dir_b = scratch_path("sfxgen_b");
    for (const std::string &dir : {dir_a, dir_b}) {
      const std::string cmd = "mkdir -p '" + dir + "' && '" + tool + "' '" + dir + "'";
      ASSERT_EQ(0, std::system(cmd.c_str())) << cmd;
    }
  }
};
std::string SfxgenTest::dir_a, SfxgenTest::dir_b;

TEST_F(SfxgenTest, SameBytesEveryRun) {
  for (int e = 0; e < SFX_COUNT; ++e) {
    const std::vector<unsigned char> a = read_file_bytes(dir_a + "/" + sound_entry_name(e));
    const std::vector<unsigned char> b = read_file_bytes(dir_b + "/" + sound_entry_name(e));
    ASSERT_FALSE(a.empty()) << sound_entry_name(e);
    EXPECT_TRUE(a == b) << sound_entry_name(e);
  }
}

TEST_F(SfxgenTest, EveryEffectHeardWithinItsLength) {
  ASSERT_EQ(static_cast<size_t>(SFX_COUNT), sizeof kLengths / sizeof kLengths[0]);
  for (const auto &row : kLengths) {
    const char *name = sound_entry_name(row.effect);
    SCOPED_TRACE(name);
    WaveFormat f;
    const std::vector<double> s = wave_samples(read_file_bytes(dir_a + "/" + name), f);
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(1, f.channels);
    EXPECT_EQ(16, f.bits);
    EXPECT_EQ(22050, f.rate);
    EXPECT_LE(f.frames, static_cast<uint32_t>(row.max_seconds * 22050));
    double peak = 0, energy = 0;
    for (double v : s) {
      peak = std::fmax(peak, std::fabs(v));
      energy += v * v;
    }
    EXPECT_GT(peak, 8000) << "too faint to hear";
    EXPECT_GT(std::sqrt(energy / s.size()), 1000) << "a click, not a sound";
    // A step at either end would click.
    EXPECT_LT(std::fabs(s.front()), 1500);
    EXPECT_EQ(0, s.back());
  }
}

// Zero-lag correlation of any two effects stays low: each is told apart
// by ear, and by the recording tests.
TEST_F(SfxgenTest, EffectsAreDistinct) {
  std::vector<std::vector<double>> all;
  for (int e = 0; e < SFX_COUNT; ++e) {
    WaveFormat f;
    all.push_back(wave_samples(read_file_bytes(dir_a + "/" + sound_entry_name(e)), f));
  }
  for (int a = 0; a < SFX_COUNT; ++a)
    for (int b = a + 1; b < SFX_COUNT; ++b) {
      double cross = 0, ea = 0, eb = 0;
      const size_t n = std::min(all[a].size(), all[b].size());
      for (size_t i = 0; i < all[a].size(); ++i) ea += all[a][i] * all[a][i];
      for (size_t i = 0; i < all[b].size(); ++i) eb += all[b][i] * all[b][i];
      for (size_t i = 0; i < n; ++i) cross += all[a][i] * all[b][i];
      EXPECT_LT(std::fabs(cross) / std::sqrt(ea * eb), 0.5) << sound_entry_name(a) << " and " << sound_entry_name(b);
    }
}

TEST_F(SfxgenTest, DataFileHoldsEveryEffectUnderItsName) {
  Archive archive(binary_path("data.dat"));
  ASSERT_TRUE(archive.open());
  for (int e = 0; e < SFX_COUNT; ++e) {
    const char *name = sound_entry_name(e);
    SCOPED_TRACE(name);
    const int index = archive.find(name);
    ASSERT_GE(index, 0);
    const std::vector<unsigned char> file = read_file_bytes(dir_a + "/" + name);
    ASSERT_EQ(file.size(), archive.size(index));
    const unsigned char *bytes = archive.data(index);
    ASSERT_NE(nullptr, bytes);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), bytes));
  }
  // No picture or font entry could be taken for a sound, nor the reverse.
  for (uint32_t i = 0; i < archive.count; ++i) {
    const std::string name = archive.directory[i].name;
    const bool sound = name.rfind("sfx_", 0) == 0;
    EXPECT_EQ(sound, name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0) << name;
  }
}

}  // namespace
