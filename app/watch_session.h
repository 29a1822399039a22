// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Watching a game without a slot in it: the game found on the LAN, or the
// one at an address, as a member that serves watchers feeds it; played as
// a replay that follows a live feed, and recorded like any game.
struct Settings;

// Finds a member that serves, follows its feed until Escape, the window's
// close or a stop signal; says why when no game can be watched and keeps
// looking. headless: no window; a line on standard output for what is
// seen. address: the game's host or a member (null: the LAN). 0 when
// stopped, 1 when it could not start.
int watch_game(const char *address, const Settings &settings, bool headless);
