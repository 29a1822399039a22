// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// A chat line that begins with "/" is a command for the organiser, never
// chat. This reads one into what it asks for, or says why not; running it
// is the caller's matter. Slots are typed as the panel numbers them (1 to
// 8) and kept from 0.
enum ChatCommandKind {
  COMMAND_NONE,  // not a command: chat
  COMMAND_BAD,   // a command refused; error says why
  COMMAND_PLAYERS,
  COMMAND_KICK,     // slot
  COMMAND_BAN,      // slot, minutes
  COMMAND_UNBAN,    // a: -1 every ban, else the n-th of /bans; or address (host order) when not 0
  COMMAND_LIMITS,   // score, minutes
  COMMAND_RESTART,
  COMMAND_HELP,
  COMMAND_TEAMS,    // mode: 2 teams, 0 none
  COMMAND_SHUFFLE,
  COMMAND_SWAP,     // slot, slot
  COMMAND_LOCK,
  COMMAND_START,    // the match held for ready players begins now
  COMMAND_BANS,
  COMMAND_VOTE,     // slot (-1: a no on the open vote), b: 1 yes, 0 no
};

enum {
  COMMAND_BAN_MINUTES_MAX = 24 * 60,
  COMMAND_SCORE_MAX = 9999,  // as the settings' scorelimit
  COMMAND_MINUTES_MAX = 999,  // and timelimit
};

struct ChatCommand {
  ChatCommandKind kind = COMMAND_NONE;
  int a = 0, b = 0;
  uint32_t address = 0;
  char error[64] = "";
};

ChatCommand parse_chat_command(const char *line);
// The one-line summary /help gives.
extern const char CHAT_COMMANDS_HELP[];
