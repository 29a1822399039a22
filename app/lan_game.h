// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A game on the LAN with a player at the keyboard: from the search to the
// end of play.
#include <cstdint>
#include <ctime>

class Game;
class ReplayWriter;
class NetLink;
struct Settings;

// Searches (the LAN, or only the machine at server_address when it is not
// null), joins the game found or hosts one, and plays until the player
// leaves or the window closes (true). False when the game port is taken,
// most likely by another copy on this machine: the window and standard
// error say so, and the game cannot start. The system timer runs at 1 ms
// throughout. went_back, when given, is set when the player gave up on a
// private game at its password screen (Escape): the caller shows the name
// screen again.
bool play_lan_game(Game &game, NetLink &link, const char *server_address, const Settings &settings,
                   const char *player_name, bool *went_back = nullptr);
// The recording of a game just joined, moved into or watched, opened into
// recording (keep: the setting "replays"); false when none is kept or the
// file cannot be made (said on the terminal).
bool open_recording(ReplayWriter &recording, const Game &game, int keep, uint32_t seed, uint32_t first,
                    time_t started);
