// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// From the search to a slot in a game: the search screens, the listening,
// the join, and what a failed join leads to.
class Game;
class NetLink;
struct Settings;
struct WatchLine;

// How many failed joins in a row a copy takes before it hosts a game of
// its own instead of searching once more.
constexpr int kJoinAttempts = 3;

// Searches (the LAN by broadcast, or only the machine at server_address),
// starts listening and joins the game found, or hosts one when nobody
// answers. A join that fails (the host went away or is full, or did not
// answer in time) is told to report as one line, and on the screen when
// there is one; the copy then starts over with a fresh network state and
// tries the search's other answers (the host's own first, net/door.h),
// then searches again, and after kJoinAttempts searches hosts a game of
// its own, which keeps asking the LAN when it searched the LAN: it never
// plays without a slot. False when a close was requested before it had one.
// With line: a game found full whose members serve watchers ends the try
// with line->full (the caller then waits in the game's line,
// app/watch_session.h), and a line->turn joins the host it names at once,
// without a search; a slot taken first by another copy sets line->full
// again.
// went_back, when given, is set when the player gave up at a private
// game's password screen (app/password_prompt.h).
bool join_a_game(Game *game, NetLink &link, const char *server_address, const Settings &settings, const char *name,
                 void (*report)(const char *line), WatchLine *line = nullptr, bool *went_back = nullptr);

// A start that cannot go on, in two lines over the front screen, with
// "Escape: leave" under them; shown until a key is pressed or the window
// is closed (at most a minute), nothing without a display.
void show_refusal(const char *first, const char *second);
