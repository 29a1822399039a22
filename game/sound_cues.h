// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What this frame sounds like. Once per frame, after the rules and the
// network have had their say, the cues compare the game record and the
// network state with what they were a frame ago and note each event heard:
// shots leaving, tanks hit and back, power-ups appearing and taken, chat
// lines, players coming and going. A sound step then plays the notes; the
// game itself never waits for or depends on sound.
//
// Everything is fixed-size: noting and playing allocate nothing.

#include <cstdint>

#include "assets/sound_bank.h"
#include "game/game.h"

struct SoundCue {
  uint8_t effect;    // SoundEffect
  uint8_t loudness;  // 0..255, before the volume setting
  int16_t x;         // arena x of the event, or SOUND_CUE_CENTRE
};

constexpr int16_t SOUND_CUE_CENTRE = -1;

class SoundCues {
 public:
  enum { MAX_CUES = 16 };
  // A player slot newly seen is settled this long before its state is
  // taken as news: its first updates bring old scores and flags.
  static constexpr uint32_t SETTLE_MS = 500;
  // The same effect is not started again within this time (a peer
  // repeating itself).
  static constexpr uint32_t REPEAT_MS = 80;

  // Takes the present state as known, noting nothing.
  void reset(const Game &game, uint32_t now);
  // Notes the events since the previous call into cues[0 .. count).
  void listen(const Game &game, uint32_t now);
  // Plays the cues through g_sounds (if there is one) and forgets them.
  void play();

  SoundCue cues[MAX_CUES];
  int count = 0;

 private:
  struct Seen {
    uint8_t present;  // a Remote slot (or, for the local tank, always 1)
    uint16_t flags;
    uint16_t shots;
    uint32_t effect_time;
    uint32_t settled_at;
  };
  void note(int effect, int loudness, int x, uint32_t now);
  void remember(const Game &game);

  Seen local_{};
  Seen remote_[GAME_PLAYERS] = {};
  int16_t powerup_kind_ = POWERUP_NONE;
  uint16_t powerup_x_ = 0, powerup_y_ = 0;
  bool powerup_taken_noted_ = false;
  // Whether this player's pick-up of the power-up on the field was heard:
  // away from the host the power-up stays until the host's update removes
  // it, and the tank sitting on it picks it up again every frame.
  bool pickup_noted_ = false;
  uint32_t chat_heard_ = 0;
  uint32_t started_[SFX_COUNT] = {};  // per effect: when it was last noted
  bool ever_started_[SFX_COUNT] = {};
};
