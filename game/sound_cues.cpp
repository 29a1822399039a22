// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/sound_cues.h"


namespace {

// Full loudness for what happens to this player or right in the fight,
// less for the comings and goings around it.
constexpr int LOUD = 255;
constexpr int AMBIENT = 200;
constexpr int DISTANT = 110;  // someone else's tank coming back

// Counters wrap at 16 bits: a small step forward is a rise.
bool rose(uint16_t now, uint16_t before) {
  const uint16_t step = static_cast<uint16_t>(now - before);
  return step != 0 && step < 0x8000;
}

bool alive(uint16_t flags) { return (flags & TANK_ALIVE) != 0; }

int16_t arena_x(double x) {
  if (!(x > -30000.0 && x < 30000.0)) return SOUND_CUE_CENTRE;
  return static_cast<int16_t>(x);
}

}  // namespace

void SoundCues::note(int effect, int loudness, int x, uint32_t now) {
  if (effect < 0 || effect >= SFX_COUNT || count >= MAX_CUES) return;
  if (ever_started_[effect] && now - started_[effect] < REPEAT_MS) return;
  ever_started_[effect] = true;
  started_[effect] = now;
  cues[count++] = SoundCue{static_cast<uint8_t>(effect), static_cast<uint8_t>(loudness), static_cast<int16_t>(x)};
}

void SoundCues::remember(const Game &game) {
  local_.present = 1;
  local_.flags = game.local.flags;
  local_.shots = game.local.shots;
  local_.effect_time = game.local.effect_time;
  for (int i = 0; i < GAME_PLAYERS; ++i) {
    Seen &seen = remote_[i];
    seen.present = i != game.local_slot && game.slot_in_play(i) ? 1 : 0;
    seen.flags = game.players[i].flags;
    seen.shots = game.players[i].shots;
  }
  if (game.powerup_kind != POWERUP_NONE) {
    powerup_x_ = game.powerup_x;
    powerup_y_ = game.powerup_y;
  }
  powerup_kind_ = game.powerup_kind;
  chat_heard_ = game.chat.heard;
}

void SoundCues::reset(const Game &game, uint32_t now) {
  count = 0;
  remember(game);
  for (Seen &seen : remote_) seen.settled_at = now + SETTLE_MS;
  powerup_taken_noted_ = false;
  pickup_noted_ = false;
  for (bool &started : ever_started_) started = false;
}

void SoundCues::listen(const Game &game, uint32_t now) {
  const Tank &me = game.local;

  // A new power-up on the field, or the one there moved (checked first: a
  // tank may take a new one in the frame it arrives).
  const bool new_powerup =
      game.powerup_kind != POWERUP_NONE &&
      (powerup_kind_ == POWERUP_NONE || game.powerup_x != powerup_x_ || game.powerup_y != powerup_y_);
  if (new_powerup) pickup_noted_ = false;

  // This player's tank.
  bool picked_up = false;
  if (rose(me.shots, local_.shots)) {
    const bool rocket = me.shot_kind == SHOT_ROCKET || (me.shot_kind == SHOT_NONE && (me.flags & TANK_ROCKET));
    note(rocket ? SFX_ROCKET : SFX_SHELL, LOUD, arena_x(me.x), now);
  }
  if (alive(local_.flags) && !alive(me.flags)) note(SFX_DEATH, LOUD, arena_x(me.x), now);
  if (!alive(local_.flags) && alive(me.flags)) note(SFX_RESPAWN, LOUD, arena_x(me.x), now);
  if (alive(local_.flags) && alive(me.flags) && me.effect_time != local_.effect_time) {
    picked_up = true;
    if (!pickup_noted_) note(SFX_PICKUP, LOUD, arena_x(me.x), now);
    pickup_noted_ = true;
  }

  // The other players, as the network last told of them.
  for (int i = 0; i < GAME_PLAYERS; ++i) {
    Seen &seen = remote_[i];
    const Tank &t = game.players[i];
    const bool present = i != game.local_slot && game.slot_in_play(i);
    if (present && !seen.present) {
      note(SFX_JOIN, AMBIENT, SOUND_CUE_CENTRE, now);
      seen.settled_at = now + SETTLE_MS;
    } else if (!present && seen.present) {
      note(SFX_LEAVE, AMBIENT, SOUND_CUE_CENTRE, now);
    } else if (present && static_cast<int32_t>(now - seen.settled_at) >= 0) {
      if (rose(t.shots, seen.shots)) note(SFX_REMOTE_SHOT, LOUD, arena_x(t.x), now);
      if (alive(seen.flags) && !alive(t.flags)) note(SFX_EXPLOSION, LOUD, arena_x(t.x), now);
      if (!alive(seen.flags) && alive(t.flags)) note(SFX_RESPAWN, DISTANT, arena_x(t.x), now);
    }
  }

  // The power-up: a new one on the field, or the one there taken by
  // someone else (the host's own copy clears it in the same frame).
  if (new_powerup) {
    note(SFX_POWERUP, AMBIENT, game.powerup_x, now);
    powerup_taken_noted_ = false;
  }
  if (game.powerup_taken && powerup_kind_ != POWERUP_NONE && !powerup_taken_noted_ && !picked_up) {
    note(SFX_PICKUP_OTHER, LOUD, powerup_x_, now);
    powerup_taken_noted_ = true;
  }

  // New lines from someone else, however many and whatever came after.
  if (game.chat.heard != chat_heard_)
    note(SFX_CHAT, AMBIENT, SOUND_CUE_CENTRE, now);

  remember(game);
}

void SoundCues::play() {
  if (g_sounds != nullptr) {
    for (int i = 0; i < count; ++i) {
      const SoundCue &c = cues[i];
      g_sounds->play(c.effect, c.loudness, c.x == SOUND_CUE_CENTRE ? 128 : sound_pan(c.x));
    }
  }
  count = 0;
}
