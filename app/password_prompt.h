// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A private game's password asked of the player at the window, when this
// copy's settings have none or the game refused the one it gave.
struct PasswordKey;

// Times a copy asks for one game's password before it gives up on it.
constexpr int kPasswordPrompts = 3;

// Asks (ui/password_entry.h) when there is a window and fewer than
// kPasswordPrompts asks were made; wrong says the game refused the last
// one. On Enter, key holds what the typed password gives and true comes
// back; the typed text itself is wiped at once and kept nowhere: not in
// the settings (where password= would make this copy's own games
// private), not in a log. False without a window, past the last ask, or
// when the player went back with Escape (*gave_up then set: the name
// screen shows again).
bool ask_game_password(const char *game, bool wrong, int fps, int &asked, PasswordKey &key, bool *gave_up);
