// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/chat_command.h"

#include <cstdio>
#include <cstring>

// Turns one typed line into a ChatCommand without running it. parse_chat_command has split cut the
// line into words, then handles the two commands with a varying number of words by hand and looks
// the others up in a table. Arguments go through number or dotted, and a line that fails a check
// comes back from refuse with a message in place of the half-filled command. No state is kept
// between calls.
const char CHAT_COMMANDS_HELP[] =
    "/players /kick N /ban N MIN /unban [N|ADDRESS] /bans /vote kick N /limits HITS MIN /restart /teams 2|0 "
    "/shuffle /swap A B /lock /start";

namespace {

constexpr int WORDS = 4;

// Splits at spaces; false when there are more words than any command takes.
bool split(const char *line, char words[WORDS][16], int &count) {
  count = 0;
  const char *c = line;
  while (*c != '\0') {
    while (*c == ' ') ++c;
    if (*c == '\0') break;
    // The end of the line is tested first, so spaces after the fourth word do no harm and only a
    // real fifth word fails.
    if (count == WORDS) return false;
    int n = 0;
    while (*c != '\0' && *c != ' ') {
      if (n < 15) words[count][n++] = *c;
      ++c;
    }
    words[count][n] = '\0';
    ++count;
  }
  return true;
}

// A whole number of plain digits from low to high; -1 otherwise.
int number(const char *word, int low, int high) {
  // At most five digits get through, so n stays within 99999 and cannot overflow.
  if (word[0] == '\0' || std::strlen(word) > 5) return -1;
  int n = 0;
  for (const char *c = word; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return -1;
    n = n * 10 + (*c - '0');
  }
  return n >= low && n <= high ? n : -1;
}

// A dotted IPv4 address, host order; 0 when the word is not one.
uint32_t dotted(const char *word) {
  uint32_t address = 0;
  const char *c = word;
  for (int part = 0; part < 4; ++part) {
    if (part > 0 && *c++ != '.') return 0;
    int n = 0, digits = 0;
    // Digits past the fourth are counted but not added: a long run cannot overflow n, and the
    // count still refuses it below.
    for (; *c >= '0' && *c <= '9'; ++c, ++digits)
      if (digits < 4) n = n * 10 + (*c - '0');
    if (digits == 0 || digits > 3 || n > 255) return 0;
    address = address << 8 | static_cast<uint32_t>(n);
  }
  return *c == '\0' ? address : 0;
}

// The format must hold exactly one string conversion, for word. Text too long for error is cut
// off.
ChatCommand refuse(const char *format, const char *word) {
  ChatCommand c;
  c.kind = COMMAND_BAD;
  std::snprintf(c.error, sizeof c.error, format, word);
  return c;
}

}  // namespace

ChatCommand parse_chat_command(const char *line) {
  ChatCommand c;
  if (line[0] != '/') return c;
  char words[WORDS][16] = {};
  int count = 0;
  // The words start zeroed and the first is stored before split can fail, so words[0] can be
  // printed here.
  if (!split(line, words, count) || count == 0) return refuse("%s: too many words (/help)", words[0]);
  const char *name = words[0] + 1;
  // The two whose words vary in number.
  if (std::strcmp(name, "unban") == 0) {
    c.kind = COMMAND_UNBAN;
    c.a = -1;
    if (count == 1) return c;
    // The address is tried first; a bare "3" has no dots, gives 0 and falls through to the list
    // number. When an address is found a stays -1, so address has to be looked at before a.
    if (count == 2 && (c.address = dotted(words[1])) != 0) return c;
    // "/unban 3" gives 2. A bad number gives -1 - 1 = -2, which the test for below zero also
    // catches.
    c.a = count == 2 ? number(words[1], 1, 99) - 1 : -1;
    if (c.a < 0) return refuse("usage: %s", "/unban, /unban N (of /bans) or /unban ADDRESS");
    return c;
  }
  if (std::strcmp(name, "vote") == 0) {
    c.kind = COMMAND_VOTE;
    if (count == 2 && std::strcmp(words[1], "no") == 0) {
      c.a = -1;
      c.b = 0;
      return c;
    }
    c.a = count == 3 && std::strcmp(words[1], "kick") == 0 ? number(words[2], 1, 8) - 1 : -1;
    c.b = 1;
    if (c.a < 0) return refuse("usage: %s", "/vote kick N (a slot, 1 to 8) or /vote no");
    return c;
  }
  struct Shape {
    const char *name;
    ChatCommandKind kind;
    int arguments;
    const char *usage;
  } shapes[] = {
      {"players", COMMAND_PLAYERS, 0, "/players"},
      {"kick", COMMAND_KICK, 1, "/kick N (a slot, 1 to 8)"},
      {"ban", COMMAND_BAN, 2, "/ban N MINUTES (1 to 1440)"},
      {"bans", COMMAND_BANS, 0, "/bans"},
      {"limits", COMMAND_LIMITS, 2, "/limits HITS MINUTES (0: none)"},
      {"restart", COMMAND_RESTART, 0, "/restart"},
      {"help", COMMAND_HELP, 0, "/help"},
      {"teams", COMMAND_TEAMS, 1, "/teams 2 or /teams 0"},
      {"shuffle", COMMAND_SHUFFLE, 0, "/shuffle"},
      {"swap", COMMAND_SWAP, 2, "/swap A B (two slots)"},
      {"lock", COMMAND_LOCK, 0, "/lock"},
      {"start", COMMAND_START, 0, "/start"},
  };
  for (const Shape &s : shapes) {
    if (std::strcmp(name, s.name) != 0) continue;
    // The exact count is settled before the switch, so each case can read its arguments without
    // checking that they were typed.
    if (count - 1 != s.arguments) return refuse("usage: %s", s.usage);
    c.kind = s.kind;
    switch (s.kind) {
      case COMMAND_KICK:
      case COMMAND_BAN:
      case COMMAND_SWAP:
        c.a = number(words[1], 1, 8) - 1;
        if (c.a < 0) return refuse("usage: %s", s.usage);
        if (s.kind == COMMAND_BAN) {
          c.b = number(words[2], 1, COMMAND_BAN_MINUTES_MAX);
        } else if (s.kind == COMMAND_SWAP) {
          c.b = number(words[2], 1, 8) - 1;
          // Swapping a slot with itself is made to look like a bad number, so the test below
          // refuses it.
          if (c.b == c.a) c.b = -1;
        }
        if (s.kind != COMMAND_KICK && c.b < 0) return refuse("usage: %s", s.usage);
        break;
      case COMMAND_LIMITS:
        c.a = number(words[1], 0, COMMAND_SCORE_MAX);
        c.b = number(words[2], 0, COMMAND_MINUTES_MAX);
        if (c.a < 0 || c.b < 0) return refuse("usage: %s", s.usage);
        break;
      case COMMAND_TEAMS:
        // The word itself is compared, so "02" and "1" are both refused.
        c.a = std::strcmp(words[1], "2") == 0 ? 2 : std::strcmp(words[1], "0") == 0 ? 0 : -1;
        if (c.a < 0) return refuse("usage: %s", s.usage);
        break;
      default:
        break;
    }
    return c;
  }
  return refuse("unknown command %.20s (/help)", words[0]);
}
