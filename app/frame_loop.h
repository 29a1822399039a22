// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The frame loop: receive, read the network into the game, the inputs
// (keyboard, joystick or computer, each a TankInput), the rules, publish
// the game into the network, send, sound, draw.
class Game;
class NetLink;

// Runs frames paced to fps a second (0: as fast as it can). Returns true
// when the player left with Escape, false when the window's close button
// (or a stop signal) ended it; start-up tears down either way.
bool run_frames(Game &game, NetLink &link, int fps);
// The limits of the matches this copy plays while it hosts (the settings'
// "scorelimit" and "timelimit"); a copy that joins takes the host's.
void set_match_limits(Game &game, int score_limit, int time_limit);
