// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The sound library's own error messages (ALSA prints a line for every
// device it tries, nine on a machine without a sound card) kept out of the
// player's terminal. Call once, before the sound driver is installed.
void quiet_sound_library();
