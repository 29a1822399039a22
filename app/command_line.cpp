// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/command_line.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "net/socket_layer.h"

#ifndef ARMORLINK_VERSION
#error "the build names the version (ARMORLINK_VERSION)"
#endif

namespace {

// Indexed by level, so the order must follow kBotEasy, kBotNormal, kBotHard.
const char *const kLevelNames[] = {"easy", "normal", "hard"};

// Ends the reading with a refusal; the caller returns what this gives.
CommandLine refuse(CommandLine result, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Works on its own copy of the result: options read so far stay in it, but ok is false and error
// is set. A message longer than the error field is cut by vsnprintf.
CommandLine refuse(CommandLine result, const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(result.error, sizeof result.error, format, args);
  va_end(args);
  result.ok = false;
  return result;
}

// A whole number made of digits only (no sign, no spaces), at most 9 of
// them so that it fits; -1 otherwise.
int plain_number(const char *text) {
  // "12" goes 1, then 1 * 10 + 2 = 12. "3x" stops at the x with -1, an empty text has no digits
  // and gives -1 too, and the largest result is 999999999, which fits a 32-bit int.
  int n = 0, digits = 0;
  for (const char *c = text; *c; ++c) {
    if (*c < '0' || *c > '9' || ++digits > 9) return -1;
    n = n * 10 + (*c - '0');
  }
  return digits > 0 ? n : -1;
}

// The limit of 15 leaves room for the terminator in bot_name. Bytes above 126 are refused whether
// char is signed or not: as negative values they fail the lower bound instead.
bool printable_name(const char *text) {
  size_t length = std::strlen(text);
  if (length < 1 || length > 15) return false;
  for (const char *c = text; *c; ++c)
    if (*c < 32 || *c > 126) return false;
  return true;
}

// For an option that takes one argument: "--name=x" gives "x", "--name x"
// the next argument (and moves i past it), and a missing one gives null.
// `inline_value` is what followed "=", or null.
const char *option_argument(int argc, const char *const *argv, int &i, const char *inline_value) {
  // An empty text after "=" still counts as given: "--name=" yields "" and does not reach for the
  // next argument.
  if (inline_value) return inline_value;
  if (i + 1 >= argc) return nullptr;
  // The next argument is taken even when it begins with "-", so "--bot --name" is refused as an
  // unknown level, not as a missing one.
  return argv[++i];
}

}  // namespace

int bot_level_from_text(const char *text) {
  // The comparison is exact, so "Easy" or "har" gives -1.
  for (int level = kBotEasy; level <= kBotHard; ++level)
    if (std::strcmp(text, kLevelNames[level]) == 0) return level;
  return -1;
}

const char *bot_level_text(int level) {
  // The range check matters because -1 is an ordinary value of bot_level (take it from the
  // settings) and must not index the table.
  return level >= kBotEasy && level <= kBotHard ? kLevelNames[level] : "";
}

// Reads left to right and returns at the first refusal. Each branch checks its own option and
// moves i past the arguments it takes; rules between options wait until the loop is done, so that
// their order on the command line does not matter.
CommandLine parse_command_line(int argc, const char *const *argv) {
  // Everything starts as zero, which already means "not given": practice_bots 0 stands for the
  // settings, and empty texts for their defaults. Only the fields set next need another start;
  // bot_level needs -1 because 0 is a real level, easy.
  CommandLine r{};
  r.ok = true;
  r.broadcast = true;
  r.bot_level = -1;
  bool named = false;

  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    // Long options may carry their argument after "=".
    char option[32] = "";
    const char *inline_value = nullptr;
    if (std::strncmp(arg, "--", 2) == 0) {
      // "--bot=hard" splits into option "--bot" and inline_value "hard". Only the first "="
      // counts, so a file name after "--replay=" may contain more of them.
      const char *equals = std::strchr(arg, '=');
      size_t length = equals ? size_t(equals - arg) : std::strlen(arg);
      // No known option comes near this length, and the check keeps the copy and its terminator
      // inside the buffer.
      if (length >= sizeof option) return refuse(r, "unknown option %s", arg);
      std::memcpy(option, arg, length);
      option[length] = '\0';
      if (equals) inline_value = equals + 1;
    } else {
      // Short options are not split at "=". The cut copy serves only the comparisons with option;
      // messages and the other branches use the whole arg.
      std::snprintf(option, sizeof option, "%.31s", arg);
    }
    const bool takes_inline = std::strcmp(option, "--bot") == 0 || std::strcmp(option, "--name") == 0 ||
                              std::strcmp(option, "--replay") == 0;
    // Most branches below compare the whole arg, so "--big=1" would match none of them; refusing
    // it here gives the precise reason instead of "unknown option".
    if (inline_value && !takes_inline) return refuse(r, "option %s takes no argument after =", option);

    // Returning here skips the checks between options at the end, so "-p --bot easy --help" shows
    // the help. An argument refused earlier on the line still wins.
    if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
      r.help = true;
      return r;
    }
    // Like --version, the standings are printed and nothing else is done.
    if (std::strcmp(arg, "--standings") == 0) {
      r.standings = true;
      return r;
    }
    if (std::strcmp(arg, "--version") == 0) {
      r.version = true;
      return r;
    }
    if (std::strcmp(arg, "-s") == 0) {
      // broadcast doubles as the mark that no address has been given yet. An address taken by
      // --watch clears it too, so a later -s is refused here.
      if (!r.broadcast) return refuse(r, "-s given twice");
      if (i + 1 >= argc) return refuse(r, "-s needs an address (such as 192.168.1.20) or a host name");
      const char *address = argv[++i];
      // A leading "-" is refused so that "-s -p" does not take the option for an address. The
      // length check ensures that the copy below is never cut.
      if (address[0] == '\0' || address[0] == '-' || std::strlen(address) >= sizeof r.server_address)
        return refuse(r, "-s needs an address (such as 192.168.1.20) or a host name");
      std::snprintf(r.server_address, sizeof r.server_address, "%s", address);
      r.broadcast = false;
    } else if (std::strcmp(arg, "-p") == 0 || std::strcmp(arg, "--practice") == 0) {
      if (r.practice) return refuse(r, "%s given twice", arg);
      r.practice = true;
      // Both arguments are optional, in this order: a count, then a level.
      if (i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') {
        // A first digit makes the word a count, never a level: "3x" gives -1 here and is refused
        // by the range check, as 0 and 8 are.
        int n = plain_number(argv[i + 1]);
        if (n < kMinPracticeBots || n > kMaxPracticeBots)
          return refuse(r, "%s takes %d to %d computer tanks, not %s", arg, kMinPracticeBots, kMaxPracticeBots,
                        argv[i + 1]);
        r.practice_bots = n;
        // Steps past the count, so that the level check looks at the word after it. With "-p hard"
        // there is no count, and the same check sees "hard" directly.
        ++i;
      }
      // A word in the level's place is meant as one, so a misspelt or
      // capitalised level is named as such, with the ones there are.
      if (i + 1 < argc && argv[i + 1][0] != '-') {
        const char *level = argv[++i];
        r.bot_level = bot_level_from_text(level);
        if (r.bot_level < 0)
          return refuse(r, "unknown level \"%.40s\" for %s: easy, normal or hard", level, arg);
      }
    } else if (std::strcmp(arg, "--teams") == 0) {
      if (r.practice_teams) return refuse(r, "--teams given twice");
      // Whether -p was given is asked only after the loop, since it may still follow.
      r.practice_teams = true;
    } else if (std::strcmp(option, "--bot") == 0) {
      if (r.headless_bot) return refuse(r, "--bot given twice");
      // May move i onto the next argument; the loop's own ++i then passes it.
      const char *level = option_argument(argc, argv, i, inline_value);
      if (!level) return refuse(r, "--bot needs a level: easy, normal or hard");
      r.bot_level = bot_level_from_text(level);
      if (r.bot_level < 0) return refuse(r, "unknown level \"%.40s\" for --bot: easy, normal or hard", level);
      r.headless_bot = true;
    } else if (std::strcmp(option, "--name") == 0) {
      if (named) return refuse(r, "--name given twice");
      const char *name = option_argument(argc, argv, i, inline_value);
      if (!name) return refuse(r, "--name needs a name");
      if (!printable_name(name))
        return refuse(r, "--name takes 1 to 15 printable characters, not \"%.40s\"", name);
      // printable_name has limited the length, so the name fits whole.
      std::snprintf(r.bot_name, sizeof r.bot_name, "%s", name);
      named = true;
    } else if (std::strcmp(option, "--replay") == 0) {
      if (r.replay) return refuse(r, "--replay given twice");
      r.replay = true;
      // The file is optional: a word that is not an option is it.
      const char *file = inline_value;
      // The next word is looked at only when nothing followed "=". In "--replay --watch" the
      // second word stays an option for the next round.
      if (file == nullptr && i + 1 < argc && argv[i + 1][0] != '-') file = argv[++i];
      if (file != nullptr) {
        // Only "--replay=" or an explicitly empty argument gets here; a bare --replay leaves file
        // null and replay_file empty, which stands for the newest recording.
        if (file[0] == '\0') return refuse(r, "--replay= needs a file");
        if (std::strlen(file) >= sizeof r.replay_file) return refuse(r, "--replay: the file's name is too long");
        std::snprintf(r.replay_file, sizeof r.replay_file, "%s", file);
      }
    } else if (std::strcmp(arg, "--watch") == 0) {
      if (r.watch) return refuse(r, "--watch given twice");
      r.watch = true;
      // The address is optional: a word that is not an option is it.
      if (i + 1 < argc && argv[i + 1][0] != '-') {
        const char *address = argv[++i];
        // "-s A --watch B" names two addresses and is refused, while "-s A --watch" passes and
        // watches at A.
        if (!r.broadcast) return refuse(r, "--watch takes one address, or -s");
        if (std::strlen(address) >= sizeof r.server_address) return refuse(r, "--watch: the address is too long");
        std::snprintf(r.server_address, sizeof r.server_address, "%s", address);
        r.broadcast = false;
      }
    } else if (std::strcmp(arg, "--big") == 0) {
      if (r.watch_big) return refuse(r, "--big given twice");
      r.watch_big = true;
    } else if (std::strcmp(arg, "--headless") == 0) {
      if (r.watch_headless) return refuse(r, "--headless given twice");
      r.watch_headless = true;
    } else if (arg[0] == '-') {
      // Messages quote at most 60 characters of the argument, so that the text around it still
      // fits into error.
      return refuse(r, "unknown option %.60s", arg);
    } else {
      return refuse(r, "unexpected argument \"%.60s\"", arg);
    }
  }

  // From here on all options are known, so "--name NAME --bot easy" is judged like "--bot easy
  // --name NAME". The first rule broken gives the message.
  if (r.practice && r.headless_bot) return refuse(r, "-p and --bot cannot be used together");
  // Practice opens no socket at all, so an address would go unused.
  if (r.practice && !r.broadcast) return refuse(r, "-p plays without the network; it takes no -s");
  if (named && !r.headless_bot) return refuse(r, "--name goes with --bot");
  if (r.watch && (r.practice || r.headless_bot || r.replay))
    return refuse(r, "--watch watches a game; it takes no -p, --bot or --replay");
  if (r.watch_headless && !r.watch) return refuse(r, "--headless goes with --watch");
  if (r.practice_teams && !r.practice) return refuse(r, "--teams goes with -p");
  // Covers two cases with one message: --big without --watch, and --big together with --headless,
  // which has no window to fill.
  if (r.watch_big && (!r.watch || r.watch_headless)) return refuse(r, "--big goes with --watch, in a window");
  // The broadcast test catches an address, for which a recording has no use.
  if (r.replay && (r.practice || r.headless_bot || !r.broadcast))
    return refuse(r, "--replay plays a recording; it takes no -p, --bot or -s");
  return r;
}

// The ranges are written out in the text: 1 to 7 tanks repeats kMinPracticeBots and
// kMaxPracticeBots, and 1 to 15 characters repeats printable_name. A change there needs one here.
const char *command_line_usage() {
  return "Usage: armorlink [-s ADDRESS]\n"
         "       armorlink -p [N] [LEVEL] [--teams]\n"
         "       armorlink --bot LEVEL [--name NAME] [-s ADDRESS]\n"
         "       armorlink --replay [FILE]\n"
         "       armorlink --watch [ADDRESS] [--big | --headless]\n"
         "       armorlink --standings\n"
         "       armorlink -h | --help | --version\n"
         "\n"
         "A tank battle for up to eight players on a local network. Without options\n"
         "the game asks for a name, searches the LAN for a running game by broadcast\n"
         "and joins it, or hosts a new one when nobody answers.\n"
         "\n"
         "  -s ADDRESS        ask only the machine at ADDRESS, an IPv4 address such as\n"
         "                    192.168.1.20 or a host name, instead of broadcasting\n"
         "  -p, --practice [N] [LEVEL]\n"
         "                    practise alone against N computer tanks (1 to 7) at LEVEL\n"
         "                    easy, normal or hard, without any network; by default\n"
         "                    the settings bots (3) and botlevel (easy)\n"
         "      --teams       with -p: play in two teams, a triangle and a square\n"
         "      --bot LEVEL   a computer player at LEVEL on the LAN, without a window;\n"
         "                    it searches (or asks -s), joins or hosts like any copy\n"
         "      --name NAME   the computer player's name, 1 to 15 characters\n"
         "      --replay [FILE]\n"
         "                    play a recording in a window (without FILE, the newest\n"
         "                    in replays/): Space pauses, + and - change the speed,\n"
         "                    Left and Right seek 10 s, Home and End, N the next hit\n"
         "      --watch [ADDRESS]\n"
         "                    watch the game on the LAN (or the one at ADDRESS, its\n"
         "                    host or a member) without a slot in it; recorded in\n"
         "                    replays/ like any game; Escape leaves; F4 on the name\n"
         "                    screen does the same\n"
         "      --big         with --watch: the big screen, the arena over the whole\n"
         "                    window with names, scores, clock and hits (B toggles it;\n"
         "                    1 to 8 follow a player, 0 the whole arena again)\n"
         "      --headless    with --watch: no window, a line for what is seen\n"
         "      --standings   print the evening's standings (every match in results.csv\n"
         "                    here: matches, wins, mean place, hits, shots) and exit\n"
         "  -h, --help        show this help and exit\n"
         "      --version     show the version and exit\n"
         "\n"
         "Files, in the working folder: armorlink.ini, the settings, made or\n"
         "completed at every start; data.dat, the pictures, fonts and sounds;\n"
         "screen00000.bmp and on, the screenshots; results.csv, a line per player\n"
         "and match, and standings.csv, the totals counted from it; replays/, a recording of each\n"
         "game (the newest 20; the setting replays, 0 for none). The installed command\n"
         "/usr/games/armorlink runs the game in $XDG_DATA_HOME/armorlink\n"
         "(~/.local/share/armorlink by default).\n"
         "\n"
         "Exit status:\n"
         "  0  the player left the game, or SIGTERM, SIGINT or SIGHUP stopped it\n"
         "     (also after --help and --version)\n"
         "  1  the game could not start: no display, data.dat missing or damaged,\n"
         "     or its game port in use by another copy; or its X display went away\n"
         "     while it ran\n"
         "  2  the command line was refused: an unknown option, a missing or bad\n"
         "     argument, an address that does not parse or a host name not found;\n"
         "     or the recording for --replay is missing or cannot be played\n";
}

const char *command_line_help_hint() { return "Try 'armorlink --help' for the options."; }

// The two literals are joined by the compiler, so ARMORLINK_VERSION must be defined as a quoted
// string.
const char *program_version_line() { return "armorlink " ARMORLINK_VERSION; }

// Takes one of two ways: a text meant as an address is only parsed, anything else goes to the
// resolver. ok starts false and is set just before the two successful returns. dotted may be
// filled even on a refusal, so callers must test ok first.
AddressLookup resolve_server_address(const char *text) {
  AddressLookup r{};

  // Meant as an address: digits and dots only, or four parts that each
  // begin with a digit (a host name's last part never does in practice).
  bool digits_and_dots = text[0] != '\0';
  int parts = 1, parts_with_digit = (text[0] >= '0' && text[0] <= '9') ? 1 : 0;
  for (const char *c = text; *c; ++c) {
    if ((*c < '0' || *c > '9') && *c != '.') digits_and_dots = false;
    if (*c == '.') {
      ++parts;
      // After a final dot c[1] is the terminator, which is no digit, so the look ahead stays
      // inside the text.
      if (c[1] >= '0' && c[1] <= '9') ++parts_with_digit;
    }
  }
  if (digits_and_dots || (parts == 4 && parts_with_digit == 4)) {
    in_addr address{};
    // inet_pton takes exactly four decimal parts, so a short form such as "192.168.1" is refused
    // here, where getaddrinfo could have read it as some other address.
    if (inet_pton(AF_INET, text, &address) != 1) {
      std::snprintf(r.error, sizeof r.error,
                    "-s %.60s: not an IPv4 address (four numbers from 0 to 255 with dots, such as 192.168.1.20)",
                    text);
      return r;
    }
    inet_ntop(AF_INET, &address, r.dotted, sizeof r.dotted);
    if (address.s_addr == htonl(INADDR_ANY)) {
      std::snprintf(r.error, sizeof r.error,
                    "-s %.60s: no machine has this address; give the IPv4 address of the machine to ask", text);
      return r;
    }
    r.ok = true;
    return r;
  }

  addrinfo hints{};
  // Asking for IPv4 only is what permits the cast to sockaddr_in below; naming one socket type
  // keeps the same address from being listed once for each type.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo *found = nullptr;
  // This call waits for the resolver, so it can take a while when a name server does not answer.
  int status = getaddrinfo(text, nullptr, &hints, &found);
  // An empty list without an error code is treated as a failure too, since the code below reads
  // the first entry.
  if (status != 0 || !found) {
    std::snprintf(r.error, sizeof r.error, "-s %.60s: no IPv4 address found for this name (%s)", text,
                  status != 0 ? gai_strerror(status) : "no answer");
    if (found) freeaddrinfo(found);
    return r;
  }
  const sockaddr_in *first = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
  inet_ntop(AF_INET, &first->sin_addr, r.dotted, sizeof r.dotted);
  const bool blocked = first->sin_addr.s_addr == htonl(INADDR_ANY);
  freeaddrinfo(found);
  // Hosts files that block names map them there; it is no machine to ask.
  if (blocked) {
    std::snprintf(r.error, sizeof r.error,
                  "-s %.60s: the name stands for 0.0.0.0, which no machine has; give the IPv4 address of the "
                  "machine to ask",
                  text);
    return r;
  }
  r.ok = true;
  return r;
}
