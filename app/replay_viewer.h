// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Watching a recording in the window: the recorded game runs through the
// same frame code as in play, fed from the file; Space pauses, + and -
// change the speed (a quarter to eight times), Left and Right seek 10 s,
// Home and End go to the ends, N to the next hit the player gave or took;
// Print Screen and Escape as in play. A thin timeline at the bottom shows
// the time and the speed; screenshots are taken without it.
class ReplayReader;

// Plays until Escape or the window closes. With ARMORLINK_REPLAY_SCREENSHOTS
// set, the frames in which the player took a screenshot are saved again as
// they come (the tests compare them with the ones taken in play). Its
// passes are paced to fps a second as play's frames are (0: as fast as
// it can), so that a viewer paused or at the end takes next to nothing.
void play_replay(const ReplayReader &recording, int fps);
