// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the game loads at start-up, from the one archive (g_archive) into the
// one sprite registry (g_sprites) and font registry (g_fonts), under the
// names the drawing, collision and screen code look up.
//
// Every step is all-or-nothing for the game: a missing or unreadable entry,
// or a font that cannot be loaded, shows an Allegro message naming the
// entry, writes the same line to stderr and returns false; start-up then
// ends. What was registered before the failure stays owned by the
// registries. Run the steps once, in this order, after the archive is open.

// The six fonts; starts the text layer first.
bool load_fonts();
// obstacle1 .. obstacle9 and powerup.
bool load_obstacles();
// tank<dir><c> for the eight player colours, eight tinted frames each.
bool load_tanks();
// bullet<dir><c> and rocket<dir><c> for the eight player colours.
bool load_shots();
// background and grass.
bool load_backgrounds();

// The four tank sprites of colour number c, tinted towards (red, green,
// blue) (components 0 to 255).
bool load_tank_set(int c, int red, int green, int blue);
// The four bullet and four rocket sprites of colour number c.
bool load_shot_set(int c);

// The failure message of the latest step, or "" when it succeeded.
const char *catalogue_error();
