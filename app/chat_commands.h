// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The organiser's commands typed into the chat line ("/limits 10 5"): run
// on this copy when it hosts, the outcome said in the event feed; a line
// that begins with "/" is never sent as chat.
#include <cstdint>

class Game;
class NetLink;

// The line is a command: it was run, or refused with a feed line saying
// why; false for chat, which the caller sends. With link, the commands
// that remove players and vote go to the network (app/kick_link.h).
bool run_chat_command(Game &game, const char *line, uint32_t now, NetLink *link = nullptr);
