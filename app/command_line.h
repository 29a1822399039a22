// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The command line, read by one parser that touches nothing outside its
// arguments, so that every refusal and every option can be tested by a
// table; the few things that do reach outside (the name lookup for -s)
// come after it, in their own functions.

enum : int { kMinPracticeBots = 1, kMaxPracticeBots = 7 };
// Computer player levels, as numbers in CommandLine and Settings.
enum : int { kBotEasy = 0, kBotNormal = 1, kBotHard = 2 };

// What the command line asks for.
struct CommandLine {
  // false: the command line is refused; error says why (without the
  // program's name), and nothing else here is to be used.
  bool ok;
  char error[160];
  bool help;     // -h or --help: the usage on standard output
  bool version;  // --version
  bool standings;  // --standings: results.csv's totals on standard output

  bool broadcast;            // false when an address was given with -s
  char server_address[200];  // what followed -s, as typed

  bool practice;      // -p/--practice: alone against computer tanks, no network
  int practice_bots;  // 1..7, or 0: from the settings ("bots")
  int bot_level;      // kBotEasy..kBotHard, or -1: from the settings ("botlevel")
  bool practice_teams;  // --teams with -p: the practice game in two teams

  bool headless_bot;  // --bot LEVEL: a computer player on the LAN, no window
  char bot_name[16];  // --name NAME (1..15 printable characters); empty: from the level

  bool watch;           // --watch [ADDRESS]: watches a game, taking no slot
  bool watch_headless;  // --headless (with --watch): no window, a log of what is seen
  bool watch_big;       // --big (with --watch): the big screen from the start

  bool replay;            // --replay [FILE]: plays a recording in a window
  char replay_file[512];  // the FILE; empty: the newest in replays/
};

// Reads the arguments (argv[1] onwards). Options: -s ADDRESS,
// -p/--practice [N] [LEVEL] [--teams], --bot LEVEL, --name NAME, --replay [FILE],
// --watch [ADDRESS], --big, --headless,
// -h/--help, --version, --standings; the long ones with an argument also as
// --bot=LEVEL, --name=NAME and --replay=FILE. -h and --version end the reading where they stand.
CommandLine parse_command_line(int argc, const char *const *argv);

// "easy", "normal" or "hard" as kBotEasy..kBotHard; -1 for anything else.
int bot_level_from_text(const char *text);
const char *bot_level_text(int level);

// The text of --help: each option, the settings file, the exit statuses.
const char *command_line_usage();
// The line after a refusal: where the usage is.
const char *command_line_help_hint();
// "armorlink 0.6.1", the version the build was made as.
const char *program_version_line();

// The address for -s as the dotted text the search sends to.
struct AddressLookup {
  bool ok;
  char dotted[16];  // such as "192.168.1.20"
  char error[200];  // why not, when !ok (without the program's name)
};

// A text that looks like a dotted address (only digits and dots, or four
// parts that each begin with a digit) must be one exactly; anything else
// is a host name, looked up once for an IPv4 address (getaddrinfo), so
// that a typo such as 192.168.1.2OO is refused instead of being asked of
// a name server.
AddressLookup resolve_server_address(const char *text);
