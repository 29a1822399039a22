// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/room.h"

// Decides which copy hosts, and when a copy or a whole game moves to another, using only the
// arguments passed in; the callers hold the tables and supply the time. note_searcher fills the
// list that lowest_searcher reads, and note_reply builds the games that game_to_move_to weighs.
// Ages are unsigned differences, so they stay right when the millisecond counter wraps.
bool lowest_searcher(const uint32_t *own_for, const HeardSearcher *heard, int count, uint32_t now) {
  for (int i = 0; i < count; ++i) {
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
  // The same limit as in lowest_searcher, so an entry that still counts there is not overwritten.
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
    // A full table turns away only games not yet listed; replies for known ones still count.
    if (count >= ROOM_GAMES) return;
    game = &games[count++];
    *game = HeardGame{host, port, host_slot, 0, {}};
  }
  for (int m = 0; m < game->members && m < ROOM_MEMBERS; ++m)
    if (game->repliers[m] == replier) return;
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
    // Of two lone hosts at addresses 10 and 20, the one at 20 sees a lower host and moves, while
    // the one at 10 stays.
    bool allowed = g.members > own_players || (g.members == own_players && g.host < own_for[i]);
    if (!allowed) continue;
    if (best < 0 || g.members > games[best].members ||
        (g.members == games[best].members && g.host < games[best].host))
      best = i;
  }
  return best;
}

int room_to_merge_into(const RoomView &own, const uint32_t *own_for, const RoomView *heard, int count) {
  if (own.players < 2 || own.anchored || own.busy || own.results) return -1;
  int best = -1;
  for (int i = 0; i < count; ++i) {
    const RoomView &g = heard[i];
    if (g.host == own_for[i] || g.host == own.host || g.players < 1) continue;
    // Five players here plus four there make nine, over ROOM_MEMBERS, so that game is passed over.
    if (g.port != own.port || g.busy || g.results || own.players + g.players > ROOM_MEMBERS) continue;
    const bool draws = g.anchored && g.players >= 2;
    const bool allowed =
        draws || g.players > own.players || (g.players == own.players && g.host < own_for[i] && !g.anchored);
    if (!allowed) continue;
    if (best < 0) {
      best = i;
      continue;
    }
    const RoomView &b = heard[best];
    const bool b_draws = b.anchored && b.players >= 2;
    // Drawing outranks size: an anchored game of two beats an unanchored game of five.
    if (draws != b_draws) {
      if (draws) best = i;
    } else if (g.players != b.players) {
      if (g.players > b.players) best = i;
    } else if (g.host < b.host) {
      best = i;
    }
  }
  return best;
}

bool merge_confirmed(MergeConfirm &confirm, uint32_t host, uint16_t port) {
  const bool same = host != 0 && confirm.host == host && confirm.port == port;
  // Stored even when the pick differs or is 0, so the picks A, none, A confirm nothing, while A, A
  // does.
  confirm = MergeConfirm{host, port};
  return same;
}

bool move_budget_allows(const MoveBudget &budget, uint32_t now) {
  int recent = 0;
  for (int i = 0; i < budget.count; ++i)
    if (now - budget.at[i] < ROOM_MOVES_WINDOW_MS) ++recent;
  return recent < ROOM_MOVES_KEPT;
}

void move_budget_note(MoveBudget &budget, uint32_t now) {
  if (budget.count < ROOM_MOVES_KEPT) {
    budget.at[budget.count++] = now;
    return;
  }
  // Replacing the oldest loses nothing: move_budget_allows refuses only when all ROOM_MOVES_KEPT
  // stored times fall inside the window.
  int oldest = 0;
  for (int i = 1; i < budget.count; ++i)
    if (now - budget.at[i] > now - budget.at[oldest]) oldest = i;
  budget.at[oldest] = now;
}

bool drop_watch_step(DropWatch &watch, int others, uint32_t now) {
  bool fell = false;
  if (others < watch.others) {
    // Departures at 1000, 4000 and 8000 form one run, since each gap is within 5000, but the last
    // comes 7000 after run_began, so emptying the game then is no fall.
    if (watch.last_departure == 0 || now - watch.last_departure > ROOM_DROP_WINDOW_MS) watch.run_began = now;
    watch.last_departure = now;
    if (others == 0) fell = now - watch.run_began <= ROOM_DROP_WINDOW_MS;
  }
  watch.others = others;
  return fell;
}
