// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Finds the news of a frame by comparing the game record with what it was
// a frame before, and writes it into the record's News: hits (paired from
// a tank's hits rising and a tank dying, which the network may bring a few
// frames apart), players coming and going, the host changing, power-ups
// taken, matches beginning and ending, chat lines coming in. It reads only
// the record, so a replay, running the same frames, finds the same news.
#include <cstdint>

#include "game/game.h"

class NewsWatch {
 public:
  // A player newly seen settles this long before its state counts as
  // news: its first updates bring old scores and flags.
  static constexpr uint32_t SETTLE_MS = 500;
  // A hit and a death this far apart are taken as one event; past it,
  // whichever half is still alone is told alone.
  static constexpr uint32_t PAIR_MS = 1000;
  // Every tank starts a match with a Bulletproof of its own, which the
  // other copies' updates bring a little after the match's word: one
  // gained while the results show or this soon after the next match began
  // is that protection, not a power-up taken.
  static constexpr uint32_t NEW_MATCH_SHIELD_MS = 2000;

  // Takes the present state as known, adding nothing.
  void reset(const Game &game, uint32_t now);
  // Adds the events since the previous call to news.
  void listen(const Game &game, uint32_t now, News &news);
  // For a record read away from the screen (events.log): this copy's own
  // player by its number and name too, never "you", and the match under
  // way when this copy first learns it (a screen's feed starts quiet).
  bool names_self = false;

 private:
  struct Seen {
    bool present;
    bool announced;  // its arrival has been told
    uint32_t settled_at;
    uint16_t hits;
    uint16_t flags;
    char name[16];
  };
  struct Pending {
    int8_t slot;
    bool rocket;
    uint32_t at;
  };
  enum { PENDING_MAX = 16 };

  void remember(const Game &game, int slot, Seen &seen);
  void label(const Game &game, int slot, char *out, unsigned size) const;
  void pair(const Game &game, uint32_t now, News &news);
  void tell_hit(const Game &game, uint32_t now, News &news, int shooter, bool rocket, int victim);
  // Teams coming on or held off, and a player sent over to the other team.
  void tell_teams(const Game &game, uint32_t now, News &news);
  TeamMode team_mode_ = TeamMode::FreeForAll;
  int8_t team_[GAME_PLAYERS] = {};

  Seen seen_[GAME_PLAYERS] = {};
  uint16_t local_slot_ = 0xFFFF;
  uint16_t host_slot_ = 0xFFFF;
  bool match_known_ = false;
  uint16_t match_number_ = 0;
  MatchPhase match_phase_ = MatchPhase::Playing;
  // Ready mode: a match held, its countdown, its start.
  void tell_ready(const Game &game, uint32_t now, News &news);
  ReadyPhase ready_phase_ = ReadyPhase::Off;
  bool match_began_ = false;
  uint32_t match_began_at_ = 0;
  Pending shooters_[PENDING_MAX] = {};
  int shooter_count_ = 0;
  Pending victims_[PENDING_MAX] = {};
  int victim_count_ = 0;
  uint16_t chat_senders_[ChatHistory::LINES] = {};
  char chat_lines_[ChatHistory::LINES][ChatHistory::WIDTH + 1] = {};
};

// The name a feed line gives a slot: "you" for this copy's own, else its
// number as the panel counts (1..8) and its name.
void news_label(const Game &game, int slot, char *out, unsigned size);
// "Rocket", "Super Speed" ...: the effect a flags word holds; "" for none.
const char *effect_name(uint16_t effect);
