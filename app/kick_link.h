// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The organiser's removals and the players' votes between the game and
// the network (net/kick.cpp, game/vote.h): the commands that order them,
// what the network heard of them into the event feed, the votes counted,
// and this copy's own removal told in its window and on standard error.
#include <cstdint>

#include "game/vote.h"

class Game;
class NetState;
struct ChatCommand;

class KickLink {
 public:
  // After receiving: what the kick extension did into the feed, the votes
  // heard counted and the open vote settled (the host removes the target
  // of one that passed).
  void read(Game &game, NetState &net, uint32_t now);
  // /kick, /ban, /unban, /bans and /vote; each says in the feed what it
  // did or why not.
  void run(Game &game, NetState &net, const ChatCommand &command, uint32_t now);
  // The bans in force, a feed line each ("no bans" when there are none,
  // unless quiet).
  void list_bans(Game &game, NetState &net, uint32_t now, bool quiet);
  VoteTally tally;

 private:
  void vote(Game &game, NetState &net, int target, bool yes, uint32_t now);
  void tell_vote(Game &game, int voter, int target, bool yes, uint32_t now);
  void settle(Game &game, NetState &net, uint32_t now);
  // The network state last read, and how much it had heard then: one
  // that heard less is a fresh one.
  const NetState *seen_ = nullptr;
  uint32_t news_seen_ = 0;
  uint32_t votes_seen_ = 0;
  // The name of the open vote's target, kept for the lines after it left.
  char target_name_[16] = "";
  // The names of the players last seen, for a removal told after they left.
  char names_[8][16] = {};
  // The target of the last vote this copy's own count passed (-1: none):
  // the host's removal of it is not told as passed again.
  int passed_told_ = -1;
};
