// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Watching a game without a slot in it: the game found on the LAN, or the
// one at an address, as a member that serves watchers feeds it; played as
// a replay that follows a live feed, and recorded like any game.
#include <cstdint>

struct Settings;
class WatchClient;

// A copy that would play and finds only full games waits in their line as
// a watcher (net/watch.h): the member serving it keeps the line, and the
// watcher that has waited longest takes the first slot that frees.
struct WatchLine {
  // Set by the search (app/join_screen.h): the game found is full and its
  // members serve watchers, so this copy should wait in its line.
  bool full = false;
  // Set by the watching: this copy's turn came, and a slot is free in the
  // game whose host is at host, port.
  bool turn = false;
  char host[16] = "";
  uint16_t port = 0;
  uint16_t host_slot = 0;
  // How long this copy has waited in all, across tries whose slot another
  // copy took first.
  uint32_t waited_ms = 0;
  // The first in line stays in it while it joins, so that the next one
  // does not take its free slot for a second one: the caller closes this
  // feed once the join is done, either way.
  WatchClient *held = nullptr;
  void let_go();
};

// Asks the LAN (or address) for members that serve watchers: true when
// one answers for a game with no room, which is then the game of line.
bool full_game_heard(const char *address, const Settings &settings, WatchLine &line);

// Finds a member that serves, follows its feed until Escape, the window's
// close or a stop signal; says why when no game can be watched and keeps
// looking. headless: no window; a line on standard output for what is
// seen. address: the game's host or a member (null: the LAN). 0 when
// stopped, 1 when it could not start. With line: this copy waits for a
// slot (the graphics and the signals are set up already); it returns when
// its turn came and a slot is free (line.turn), or when stopped. big: the
// big screen from the start (B toggles it in a window).
int watch_game(const char *address, const Settings &settings, bool headless, WatchLine *line = nullptr,
               bool big = false);
