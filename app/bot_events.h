// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The operator's log of a computer player on the network: one line per
// event worth keeping (the game joined or hosted, players coming and going,
// becoming host, moving to another game, hits given and taken, matches
// ending and beginning), found by comparing each frame's game record with
// the one before; and the event feed's lines, as "news: " and the line.
#include <cstdint>
#include <cstdio>

#include "game/game.h"

class NetLink;

class BotEventLog {
 public:
  // Reads the network state through the link: a failed join renews it.
  BotEventLog(FILE *out, const NetLink &link) : out_(out), link_(link) {}

  // The first frame after the join: says where this copy plays.
  void start(const Game &game);
  // Every later frame.
  void frame(const Game &game);
  // A kill of this copy's shot, as the rules hand it on.
  void hit_given(const Game &game, int victim);

  int lines = 0;  // written so far

 private:
  void line(const char *format, ...) __attribute__((format(printf, 2, 3)));
  const char *name_of(const Game &game, int slot) const;
  void tell_news(const News &news);

  FILE *out_;
  const NetLink &link_;
  bool present_[GAME_PLAYERS] = {};
  char names_[GAME_PLAYERS][16] = {};
  bool host_ = false;
  bool alive_ = true;
  uint32_t moves_ = 0;
  uint32_t drops_ = 0;
  uint32_t merge_orders_ = 0;
  uint16_t match_number_ = 0;
  MatchPhase match_phase_ = MatchPhase::Playing;
  bool held_ = false;  // a match held for its players (game/ready.h)
  // The number of the next news line to write (News::line): a fresh feed
  // numbers on, so a move to another game neither skips nor repeats one.
  uint32_t news_told_ = 0;
  uint32_t chat_told_ = 0;  // the network's count of chat lines heard
  // What the panel's foot last showed: the players in play and watching.
  int players_told_ = -1;
  uint16_t watching_told_ = 0;
};
