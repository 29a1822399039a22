// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The screen that asks for a private game's password, like the name
// screen: what is typed shows as "*", Enter joins with it, Escape goes
// back.
#include <cstddef>

// Characters of a password as typed (net/password.h's PASSWORD_MAX).
enum { PASSWORD_TYPED_MAX = 63 };

// What one key does on the password screen.
enum PasswordKeyResult {
  PASSWORD_EDITED,     // the text changed, or the key did nothing
  PASSWORD_CONFIRMED,  // Enter on a password
  PASSWORD_MISSING,    // Enter on nothing: the screen says one is needed
  PASSWORD_BACK,       // Escape: the player gives up on this game
};

// One readkey() value applied to the password being typed (room for
// PASSWORD_TYPED_MAX + 1 bytes).
PasswordKeyResult password_screen_key(char *typed, int key);

// The text the screen shows for typed: one "*" a character, so that
// neither the password nor anything but its length is on the screen.
void password_masked(const char *typed, char *out, size_t size);

// Shows the screen until the player confirms a password (true; typed then
// holds 1..63 printable characters) or goes back (false: Escape, or the
// window's close button). game names the game that asks; refusal, when
// not null, is the line over the prompt (the game refused the last one).
// typed comes in empty. Redrawn fps times a second (0: as fast as it can).
bool enter_game_password(char *typed, const char *game, const char *refusal, int fps);
