// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The game's sound effects: looked up in the archive once at start-up,
// then played by number. A missing or unreadable effect, no sound driver
// or volume 0 leaves that effect (or all of them) silent; none of it is an
// error.

#include <cstdint>

struct SAMPLE;
class Archive;

enum SoundEffect : uint8_t {
  SFX_SHELL,            // own shell fired
  SFX_ROCKET,           // own rocket fired
  SFX_REMOTE_SHOT,      // another player's shot leaving its tank
  SFX_EXPLOSION,        // a tank hit
  SFX_DEATH,            // this player's own tank hit
  SFX_RESPAWN,          // a tank back in the arena
  SFX_POWERUP,          // a power-up appearing
  SFX_PICKUP,           // this player took the power-up
  SFX_PICKUP_OTHER,     // another player took it
  SFX_CHAT,             // a chat line from another player
  SFX_JOIN,             // a player joined
  SFX_LEAVE,            // a player left
  SFX_COUNT
};

// Archive entry name of an effect ("sfx_*.wav"), or null out of range.
const char *sound_entry_name(int effect);

// Pan for an x position in the arena (5 .. 604): 0 is far left, 255 far
// right; positions off the arena are held at its edges.
int sound_pan(int x);

class SoundBank {
 public:
  SoundBank() = default;
  ~SoundBank();
  SoundBank(const SoundBank &) = delete;
  SoundBank &operator=(const SoundBank &) = delete;

  // Decodes every effect the archive holds; volume is 0..255. With volume
  // 0 nothing is decoded. Returns how many effects were loaded.
  int load(Archive &archive, int volume);
  // Starts an effect at a loudness (0..255, scaled by the volume) and pan.
  // Allocates nothing.
  void play(int effect, int loudness, int pan) const;
  void clear();

  SAMPLE *samples[SFX_COUNT] = {};
  int volume = 0;
};

extern SoundBank *g_sounds;
