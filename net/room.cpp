// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/room.h"

// Picks who hosts and which game to join, from tables the caller owns. note_searcher and
// note_reply fill the tables and raise their counts; lowest_searcher and game_to_move_to only read
// them. Entry i of own_for belongs to entry i of the table, so it must follow the table's current
// order.
bool lowest_searcher(const uint32_t *own_for, const HeardSearcher *heard, int count, uint32_t now) {
  for (int i = 0; i < count; ++i) {
    // Unsigned subtraction keeps the age right across a clock wrap: heard at 0xFFFFFF00, now
    // 0x100, gives 512 ms.
    if (now - heard[i].last_heard > ROOM_SEARCHER_QUIET_MS) continue;
    if (heard[i].address < own_for[i]) return false;
  }
  return true;
}

bool note_searcher(HeardSearcher *heard, int &count, uint32_t address, uint32_t now) {
  for (int i = 0; i < count; ++i) {
    if (heard[i].address != address) continue;
    heard[i].last_heard = now;
    return true;
  }
  if (count < ROOM_SEARCHERS) {
    heard[count++] = HeardSearcher{address, now};
    return true;
  }
  // The longest silent one makes room, unless it is still searching.
  int oldest = 0;
  for (int i = 1; i < count; ++i)
    if (now - heard[i].last_heard > now - heard[oldest].last_heard) oldest = i;
  if (now - heard[oldest].last_heard <= ROOM_SEARCHER_QUIET_MS) return false;
  heard[oldest] = HeardSearcher{address, now};
  return true;
}

void note_reply(HeardGame *games, int &count, uint32_t host, uint16_t port, uint16_t host_slot,
                uint32_t replier) {
  HeardGame *game = nullptr;
  for (int i = 0; i < count && !game; ++i)
    if (games[i].host == host && games[i].port == port) game = &games[i];
  if (!game) {
    // A full table turns away new games only; known ones still gain repliers.
    if (count >= ROOM_GAMES) return;
    game = &games[count++];
    *game = HeardGame{host, port, host_slot, 0, {}};
  }
  for (int m = 0; m < game->members && m < ROOM_MEMBERS; ++m)
    if (game->repliers[m] == replier) return;
  // members can grow past the array, hence the bound here and in the loop above.
  if (game->members < ROOM_MEMBERS) game->repliers[game->members] = replier;
  ++game->members;
}

int game_to_move_to(const uint32_t *own_for, int own_players, const HeardGame *games, int count) {
  if (own_players != 1) return -1;
  int best = -1;
  for (int i = 0; i < count; ++i) {
    const HeardGame &g = games[i];
    // This copy's own game, heard in its own replies.
    if (g.host == own_for[i] || g.members < 1) continue;
    // With lone hosts 5 and 9, 9 moves to 5 while 5 stays.
    bool allowed = g.members > own_players || (g.members == own_players && g.host < own_for[i]);
    if (!allowed) continue;
    if (best < 0 || g.members > games[best].members ||
        (g.members == games[best].members && g.host < games[best].host))
      best = i;
  }
  return best;
}
