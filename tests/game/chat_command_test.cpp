// SPDX-License-Identifier: GPL-2.0-or-later
// The chat line's commands read in a table: what each asks for, slots
// from the panel's 1..8 to 0..7, and every refusal with its reason.
#include "game/chat_command.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row is parsed on its own and the result compared with the row's values. Plain chat and
// accepted commands are checked in every field, refusals only by kind and part of their text.
// Limits are pinned from both sides, as with /ban 2 1440 accepted and /ban 2 1441 refused, so
// moving a limit means changing both rows.
TEST(ChatCommand, Table) {
  const struct {
    const char *line;
    ChatCommandKind kind;
    // Their meaning depends on the kind: "/ban 2 30" gives slot 1 and 30 minutes, while "/limits
    // 10 5" keeps both numbers as typed. An a of -1 means no slot was named, as in "/vote no".
    int a, b;
    const char *error;  // a part of it
    uint32_t address = 0;
  } cases[] = {
      {"hello /kick 2", COMMAND_NONE, 0, 0, ""},
      {"", COMMAND_NONE, 0, 0, ""},
      {"/players", COMMAND_PLAYERS, 0, 0, ""},
      {"/kick 3", COMMAND_KICK, 2, 0, ""},
      {"  /kick 3", COMMAND_NONE, 0, 0, ""},  // only a line that begins with it
      {"/kick  8 ", COMMAND_KICK, 7, 0, ""},
      {"/kick 9", COMMAND_BAD, 0, 0, "/kick N"},
      {"/kick 0", COMMAND_BAD, 0, 0, "/kick N"},
      {"/kick", COMMAND_BAD, 0, 0, "/kick N"},
      {"/kick two", COMMAND_BAD, 0, 0, "/kick N"},
      {"/ban 2 30", COMMAND_BAN, 1, 30, ""},
      {"/ban 2 1440", COMMAND_BAN, 1, 1440, ""},
      {"/ban 2 1441", COMMAND_BAD, 0, 0, "/ban N MINUTES"},
      {"/ban 2 0", COMMAND_BAD, 0, 0, "/ban N MINUTES"},
      {"/ban 2", COMMAND_BAD, 0, 0, "/ban N MINUTES"},
      {"/unban", COMMAND_UNBAN, -1, 0, ""},
      {"/unban 2", COMMAND_UNBAN, 1, 0, ""},
      {"/unban 198.18.0.13", COMMAND_UNBAN, -1, 0, "", 0xC612000Du},
      {"/unban 0", COMMAND_BAD, 0, 0, "/unban N"},
      {"/unban 198.18.0", COMMAND_BAD, 0, 0, "/unban"},
      {"/unban 198.18.0.256", COMMAND_BAD, 0, 0, "/unban"},
      {"/unban 1.2.3.4.5", COMMAND_BAD, 0, 0, "/unban"},
      {"/unban 1.2.3.4x", COMMAND_BAD, 0, 0, "/unban"},
      {"/unban 1 2", COMMAND_BAD, 0, 0, "/unban"},
      {"/bans", COMMAND_BANS, 0, 0, ""},
      {"/vote kick 3", COMMAND_VOTE, 2, 1, ""},
      {"/vote no", COMMAND_VOTE, -1, 0, ""},
      {"/vote kick 9", COMMAND_BAD, 0, 0, "/vote kick N"},
      {"/vote kick", COMMAND_BAD, 0, 0, "/vote kick N"},
      {"/vote 3", COMMAND_BAD, 0, 0, "/vote kick N"},
      {"/limits 10 5", COMMAND_LIMITS, 10, 5, ""},
      {"/limits 0 0", COMMAND_LIMITS, 0, 0, ""},
      {"/limits 10000 5", COMMAND_BAD, 0, 0, "/limits"},
      {"/limits -1 5", COMMAND_BAD, 0, 0, "/limits"},
      {"/restart", COMMAND_RESTART, 0, 0, ""},
      {"/restart now", COMMAND_BAD, 0, 0, "usage: /restart"},
      {"/help", COMMAND_HELP, 0, 0, ""},
      {"/teams 2", COMMAND_TEAMS, 2, 0, ""},
      {"/teams 0", COMMAND_TEAMS, 0, 0, ""},
      {"/teams 1", COMMAND_BAD, 0, 0, "/teams 2"},
      {"/shuffle", COMMAND_SHUFFLE, 0, 0, ""},
      {"/swap 1 4", COMMAND_SWAP, 0, 3, ""},
      {"/swap 4 4", COMMAND_BAD, 0, 0, "/swap A B"},
      {"/lock", COMMAND_LOCK, 0, 0, ""},
      {"/dance", COMMAND_BAD, 0, 0, "unknown command /dance"},
      {"/", COMMAND_BAD, 0, 0, "unknown command"},
      {"/KICK 2", COMMAND_BAD, 0, 0, "unknown command"},
      {"/ban 1 2 3 4 5", COMMAND_BAD, 0, 0, "too many words"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    const ChatCommand got = parse_chat_command(c.line);
    EXPECT_EQ(got.kind, c.kind);
    // A refusal's a, b and address go unchecked, so the zeros in those rows promise nothing.
    if (c.kind == COMMAND_BAD) {
      // An empty text would be found in any error, so a refusal's row needs some words to test its
      // reason.
      EXPECT_NE(std::string(got.error).find(c.error), std::string::npos) << got.error;
    } else {
      EXPECT_EQ(got.a, c.a);
      EXPECT_EQ(got.b, c.b);
      // This also holds "/unban 2" to address 0, which tells a slot from an address.
      EXPECT_EQ(got.address, c.address);
      EXPECT_STREQ(got.error, "");
    }
  }
}

}  // namespace
