// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Where the game's messages to the player go, and the folder it runs in.
// On Linux the terminal shows stderr and the game runs where it was
// started (the installed command picks the folder), so both calls do
// nothing. On Windows a double-clicked program has no terminal: its
// messages go to armorlink.log beside the program (or to the console it
// was started from), it runs in its own folder, where data.dat, the
// settings and the screenshots are, and a failed start is shown in a
// message box.

// Call first in main.
void settle_player_messages();

// Call when the game could not start or its command line was refused
// (its messages said why): the box shows them when there is no console.
void show_start_failure();

// Call at the end: removes an empty message log.
void close_player_messages();
