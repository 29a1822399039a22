// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The first screen: the player types a name under the title.
struct BITMAP;

enum { PLAYER_NAME_MAX = 15 };

// What one key does on the name screen.
enum NameKey {
  NAME_EDITED,     // the name changed, or the key did nothing
  NAME_CONFIRMED,  // Enter on a name
  NAME_MISSING,    // Enter with no name: the screen says one is needed
  NAME_LEAVE,      // Escape: the player leaves the game
};

// Shows the screen until the player confirms a name (true; name then
// holds 1..15 printable characters) or leaves (false: Escape, or the
// window's close button; start-up should tear down). name (room for at
// least 16 bytes) comes in with the name to offer, the last one used or
// empty. With practice given, F2 confirms too and sets *practice: a game
// against computer tanks instead of the LAN (an empty name then becomes
// "Player"). The screen is redrawn fps times a second (0: as fast as it
// can). With watch given, F4 confirms too and sets *watch: this copy
// watches the game instead of playing in it (the name is left as it is).
bool enter_player_name(char *name, int fps, bool *practice = nullptr, bool *watch = nullptr);

// One readkey() value applied to the name being typed. Keys after the
// confirming Enter still edit the name.
NameKey name_screen_key(char *name, int key);

// The front screens' backdrop: the background picture with the title on
// its plate, as the name screen, the search and the notices show it.
void draw_front_backdrop(BITMAP *buffer);
