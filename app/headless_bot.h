// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A computer player on the network: a whole copy of the game with no
// window, keyboard or sound, which searches, joins or hosts as a player's
// copy does and lets the computer drive its tank.
class ComputerInput;
struct Settings;

struct HeadlessBotPlan {
  const char *name;            // the player name it joins with
  const char *server_address;  // the machine to ask, or null for a broadcast search
};

// Allegro without a system driver (memory bitmaps and masks, no display)
// and the pictures the rules need; false, with a line, when either fails.
bool start_without_display();

// SIGUSR1 prints one "report:" line of where the game stands (the host, the
// slots in play, this copy's figures) without stopping.
// Plays until SIGINT or SIGTERM (then 0: the connections are closed so the
// others free the slot at once). Needs the services (g_archive and the
// others) created and the archive open; brain decides the tank's input every frame. Returns the
// process's exit status: 1 when the game's pictures cannot be loaded.
int play_headless_bot(const HeadlessBotPlan &plan, const Settings &settings, ComputerInput &brain);
