// SPDX-License-Identifier: GPL-2.0-or-later
#include "assets/sound_bank.h"

#include <allegro.h>

#include "assets/archive.h"
#include "assets/wave_decoder.h"

// Decodes the archive's effects into one sample slot per effect number and plays them by that
// number. Loading fills the slots, playing passes over the empty ones, and clearing frees them for
// the next load or at destruction.
SoundBank *g_sounds = nullptr;

namespace {

// Indexed by SoundEffect, as the sample slots are, so the order here must follow the enum.
const char *const ENTRY_NAMES[SFX_COUNT] = {
    "sfx_shell.wav",     "sfx_rocket.wav", "sfx_remote_shot.wav", "sfx_explosion.wav",
    "sfx_death.wav",     "sfx_respawn.wav", "sfx_powerup.wav",    "sfx_pickup.wav",
    "sfx_pickup_other.wav", "sfx_chat.wav", "sfx_join.wav",       "sfx_leave.wav",
};

constexpr int ARENA_LEFT = 5;
constexpr int ARENA_WIDTH = 600;

}  // namespace

const char *sound_entry_name(int effect) {
  if (effect < 0 || effect >= SFX_COUNT) return nullptr;
  return ENTRY_NAMES[effect];
}

int sound_pan(int x) {
  int from_left = x - ARENA_LEFT;
  if (from_left < 0) from_left = 0;
  if (from_left > ARENA_WIDTH - 1) from_left = ARENA_WIDTH - 1;
  // The last column is 599 from the left and maps to exactly 255. For x = 304 the distance is 299,
  // and 299 * 255 / 599 gives 127.
  return from_left * 255 / (ARENA_WIDTH - 1);
}

SoundBank::~SoundBank() { clear(); }

void SoundBank::clear() {
  for (SAMPLE *&s : samples) {
    if (s != nullptr) destroy_sample(s);
    s = nullptr;
  }
}

int SoundBank::load(Archive &archive, int volume_setting) {
  // Frees the samples of an earlier load, so loading again leaks nothing and volume 0 leaves every
  // slot empty.
  clear();
  volume = volume_setting < 0 ? 0 : volume_setting > 255 ? 255 : volume_setting;
  if (volume == 0) return 0;
  int loaded = 0;
  for (int i = 0; i < SFX_COUNT; ++i) {
    // Looked up only when present: an archive from before the sounds
    // simply plays without them.
    const int index = archive.find(ENTRY_NAMES[i]);
    if (index < 0) continue;
    const unsigned char *bytes = archive.data(index);
    if (bytes == nullptr) continue;
    samples[i] = decode_wave(bytes, archive.size(index));
    if (samples[i] != nullptr) ++loaded;
  }
  return loaded;
}

void SoundBank::play(int effect, int loudness, int pan) const {
  if (effect < 0 || effect >= SFX_COUNT || samples[effect] == nullptr) return;
  // Volume 128 with loudness 128 gives 64. A product below 255 rounds down to 0 and starts no
  // voice.
  const int vol = volume * loudness / 255;
  if (vol <= 0) return;
  // In Allegro 1000 is the sample's own speed, and the final 0 plays it once without looping.
  play_sample(samples[effect], vol, pan < 0 ? 0 : pan > 255 ? 255 : pan, 1000, 0);
}
