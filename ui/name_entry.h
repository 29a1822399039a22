// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The first screen: the player types a name under the title.

enum { PLAYER_NAME_MAX = 15 };

// Fills name (room for at least 16 bytes) with 1..15 printable characters
// once Enter confirms it; true then. With practice given, F2 confirms too
// and sets *practice: a game against computer tanks instead of the LAN
// (an empty name then becomes "Player"). False when the window's close button
// ended the screen instead (name then holds what was typed so far) -
// start-up should tear down. Escape is ignored here. The screen is redrawn
// fps times a second (0: as fast as it can).
bool enter_player_name(char *name, int fps, bool *practice = nullptr);

// One readkey() value applied to the name being typed; true when it is an
// Enter that confirms a non-empty name. Keys after the confirming Enter
// still edit the name.
bool name_entry_key(char *name, int key);
