// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
class Game;
class NetState;

// The "Searching for server..." screens shown while a starting copy looks
// for a running game. A game found leaves the host's address and port in
// the game record; the result says whether one was found.
bool search_for_server(Game *game, NetState &net, int broadcast_port);
bool search_for_server_at(Game *game, NetState &net, const char *address, int broadcast_port);
