// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// One accepted command line and what the parser makes of it.
struct ParseCase {
  // The rows hold bare pointers, so whatever they point at must outlive the table: string literals
  // do, and a string built for a row has to be declared before it in the test.
  std::vector<const char *> args;  // after the program's name
  bool help, version;
  const char *address;  // null: the LAN broadcast search
  bool practice;
  // 0 bots and level -1 mean the line gave none. They are independent: "-p hard" leaves the count
  // at 0 and still sets the level, and "-p 5" sets the count and leaves -1.
  int bots, level;
  bool bot;
  const char *name;
};

// Puts a program name in front, because the parser takes main's arguments and a row lists what
// follows that name. The array has no null after its last entry, unlike main's, so the parser must
// go by the count. The array is gone when this returns, so a result must not point into it.
CommandLine parse(const std::vector<const char *> &args) {
  std::vector<const char *> argv{"armorlink"};
  argv.insert(argv.end(), args.begin(), args.end());
  return parse_command_line(int(argv.size()), argv.data());
}

// Rebuilds the command line for failure messages, with a space before each argument so it can
// follow the program's name directly. Nothing is quoted: "Rusty Bolt" reads as two words here,
// though the parser gets it as one argument.
std::string joined(const std::vector<const char *> &args) {
  std::string s;
  for (const char *a : args) s += std::string(" ") + a;
  return s;
}

// Each row states the whole result, not just the option it is about, so an option that disturbs
// another's field fails here too. A new field in the result needs a column and a check below.
TEST(CommandLine, EveryOption) {
  // 199 characters is the longest address taken; EveryRefusal holds the other side of the limit
  // with 200.
  const std::string long_address(199, 'a');
  const ParseCase cases[] = {
      // what older command lines rely on
      {{}, false, false, nullptr, false, 0, -1, false, ""},
      {{"-s", "10.0.0.1"}, false, false, "10.0.0.1", false, 0, -1, false, ""},
      {{"-s", "gamebox"}, false, false, "gamebox", false, 0, -1, false, ""},
      {{"-s", long_address.c_str()}, false, false, long_address.c_str(), false, 0, -1, false, ""},
      // help and version, wherever they stand, end the reading there
      {{"-h"}, true, false, nullptr, false, 0, -1, false, ""},
      {{"--help"}, true, false, nullptr, false, 0, -1, false, ""},
      {{"-s", "10.0.0.1", "--help", "-x"}, true, false, "10.0.0.1", false, 0, -1, false, ""},
      {{"--version"}, false, true, nullptr, false, 0, -1, false, ""},
      // practice: a count, then a level, both optional
      {{"-p"}, false, false, nullptr, true, 0, -1, false, ""},
      {{"--practice"}, false, false, nullptr, true, 0, -1, false, ""},
      {{"-p", "5"}, false, false, nullptr, true, 5, -1, false, ""},
      {{"-p", "hard"}, false, false, nullptr, true, 0, kBotHard, false, ""},
      {{"-p", "1", "normal"}, false, false, nullptr, true, 1, kBotNormal, false, ""},
      {{"--practice", "7", "easy"}, false, false, nullptr, true, 7, kBotEasy, false, ""},
      // the computer player on the LAN
      {{"--bot", "hard"}, false, false, nullptr, false, 0, kBotHard, true, ""},
      {{"--bot=normal", "-s", "10.0.0.9"}, false, false, "10.0.0.9", false, 0, kBotNormal, true, ""},
      {{"--name", "Rusty Bolt", "--bot", "easy"}, false, false, nullptr, false, 0, kBotEasy, true,
       "Rusty Bolt"},
      {{"--bot", "easy", "--name=fifteen_chars__"}, false, false, nullptr, false, 0, kBotEasy, true,
       "fifteen_chars__"},
  };
  for (const ParseCase &c : cases) {
    SCOPED_TRACE("armorlink" + joined(c.args));
    CommandLine cl = parse(c.args);
    // A refused line ends the test here, since the fields of a refused result say nothing about
    // the rows' expectations. The parser's own error is printed with the failure.
    ASSERT_TRUE(cl.ok) << cl.error;
    EXPECT_EQ(cl.help, c.help);
    EXPECT_EQ(cl.version, c.version);
    // The search on the LAN has no column of its own: it must be on exactly when the row has no
    // address.
    EXPECT_EQ(cl.broadcast, c.address == nullptr);
    // A null address is turned into "" first, as a std::string must not be built from null. So
    // this also checks that a line without -s leaves the address empty.
    EXPECT_EQ(std::string(cl.server_address), c.address ? c.address : "");
    EXPECT_EQ(cl.practice, c.practice);
    EXPECT_EQ(cl.practice_bots, c.bots);
    // Practice and --bot share this one level: "-p hard" and "--bot hard" both give kBotHard, and
    // the practice and headless_bot flags tell the two apart.
    EXPECT_EQ(cl.bot_level, c.level);
    EXPECT_EQ(cl.headless_bot, c.bot);
    EXPECT_EQ(std::string(cl.bot_name), c.name);
  }
}

// Refusals, with a piece of the line that says why.
TEST(CommandLine, EveryRefusal) {
  const std::string too_long_address(200, 'a');
  struct Refusal {
    std::vector<const char *> args;
    // Just a piece of the message, so the words around it may change. Many pieces include the
    // offending argument, which makes the parser name what it refused.
    const char *error;
  };
  // Some rows pin down order and limits. "-p hard 3" fails because the count comes before the
  // level, "-s --help" because a word that begins with a dash is no address, even one that would
  // otherwise end the reading. 99999999999 does not fit in 32 bits and must be refused, not
  // wrapped into the range 1 to 7.
  const Refusal cases[] = {
      // refusals: unknown options and stray words
      {{"-x", "10.0.0.1"}, "unknown option -x"},
      {{"-sx", "10.0.0.1"}, "unknown option -sx"},
      {{"--server"}, "unknown option --server"},
      {{"--help=me"}, "takes no argument"},
      {{"10.0.0.1"}, "unexpected argument"},
      {{"-p", "3", "hard", "extra"}, "unexpected argument \"extra\""},
      {{"-p", "hard", "3"}, "unexpected argument \"3\""},
      {{"-p", "3", "HARD"}, "unknown level \"HARD\" for -p: easy, normal or hard"},
      {{"--practice", "extreme"}, "unknown level \"extreme\" for --practice: easy, normal or hard"},
      // refusals: missing or bad arguments
      {{"-s"}, "-s needs an address"},
      {{"-s", ""}, "-s needs an address"},
      {{"-s", "--help"}, "-s needs an address"},
      {{"-s", too_long_address.c_str()}, "-s needs an address"},
      {{"-s", "a", "-s", "b"}, "-s given twice"},
      {{"-p", "0"}, "1 to 7 computer tanks, not 0"},
      {{"-p", "8"}, "1 to 7 computer tanks, not 8"},
      {{"-p", "3x"}, "not 3x"},
      {{"-p", "99999999999"}, "not 99999999999"},
      {{"-p", "-p"}, "-p given twice"},
      {{"--bot"}, "--bot needs a level"},
      {{"--bot", "insane"}, "unknown level \"insane\""},
      {{"--bot="}, "unknown level \"\""},
      {{"--bot", "easy", "--bot", "hard"}, "--bot given twice"},
      {{"--big"}, "--big goes with --watch, in a window"},
      {{"--watch", "--big", "--headless"}, "--big goes with --watch, in a window"},
      {{"--watch", "--big", "--big"}, "--big given twice"},
      {{"--bot", "easy", "--name"}, "--name needs a name"},
      {{"--bot", "easy", "--name", ""}, "1 to 15 printable characters"},
      {{"--bot", "easy", "--name", "sixteen_chars___"}, "1 to 15 printable characters"},
      {{"--bot", "easy", "--name", "tab\there"}, "1 to 15 printable characters"},
      // refusals: options that do not go together
      {{"--name", "Solo"}, "--name goes with --bot"},
      {{"--teams"}, "--teams goes with -p"},
      {{"-p", "--teams", "--teams"}, "--teams given twice"},
      {{"-p", "--bot", "easy"}, "cannot be used together"},
      {{"-p", "2", "-s", "10.0.0.1"}, "takes no -s"},
  };
  for (const Refusal &c : cases) {
    SCOPED_TRACE("armorlink" + joined(c.args));
    CommandLine cl = parse(c.args);
    // Expectations, not assertions, so one wrong row does not hide the rows after it.
    EXPECT_FALSE(cl.ok);
    EXPECT_NE(std::string(cl.error).find(c.error), std::string::npos) << cl.error;
  }
}

// --replay with its optional file, and what it does not go with.
TEST(CommandLine, Replay) {
  struct Case {
    std::vector<const char *> args;
    bool ok;
    const char *file_or_error;  // the file (empty: the newest) or a piece of the refusal
  };
  // Well past what the parser accepts for a file name; the exact limit is not tested here.
  const std::string too_long(600, 'f');
  // The file is optional, so a following word with a dash is read as the next option: "--replay
  // --help" becomes a request for help, and "--replay -p" a clash. The clash is refused whichever
  // option comes first.
  const Case cases[] = {
      {{"--replay"}, true, ""},
      {{"--replay", "replays/2026-12-16_20-31-05.alr"}, true, "replays/2026-12-16_20-31-05.alr"},
      {{"--replay=game.alr"}, true, "game.alr"},
      {{"--replay", "--help"}, true, ""},
      {{"--replay="}, false, "needs a file"},
      {{"--replay", too_long.c_str()}, false, "too long"},
      {{"--replay", "a", "--replay", "b"}, false, "--replay given twice"},
      {{"--replay", "a", "b"}, false, "unexpected argument \"b\""},
      {{"--replay", "-p"}, false, "takes no -p, --bot or -s"},
      {{"-s", "10.0.0.1", "--replay"}, false, "takes no -p, --bot or -s"},
      {{"--bot", "easy", "--replay", "x.alr"}, false, "takes no -p, --bot or -s"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("armorlink" + joined(c.args));
    CommandLine cl = parse(c.args);
    EXPECT_EQ(cl.ok, c.ok) << cl.error;
    // The row that ends in --help is accepted too, but as a request for help, so its replay fields
    // are left unchecked.
    if (c.ok && !cl.help) {
      EXPECT_TRUE(cl.replay);
      EXPECT_STREQ(cl.replay_file, c.file_or_error);
    } else if (!c.ok) {
      EXPECT_NE(std::string(cl.error).find(c.file_or_error), std::string::npos) << cl.error;
    }
  }
}

// --standings, like --version, ends the reading where it stands.
TEST(CommandLine, StandingsEndTheReading) {
  // The -x after --standings would be refused if it were read, so that row passes only if reading
  // stops before it. With --version first, --standings is the part that goes unread.
  const struct {
    std::vector<const char *> args;
    bool standings;
  } cases[] = {
      {{"--standings"}, true},
      {{"-s", "10.0.0.1", "--standings", "-x"}, true},
      {{"--version", "--standings"}, false},
      {{"-p"}, false},
  };
  for (const auto &c : cases) {
    CommandLine cl = parse(c.args);
    ASSERT_TRUE(cl.ok) << cl.error;
    EXPECT_EQ(cl.standings, c.standings) << joined(c.args);
  }
  // The option takes no value, so the form with an equals sign is refused, not read as plain
  // --standings.
  EXPECT_FALSE(parse({"--standings=x"}).ok);
}

// Looks for fixed pieces of the help text, so a renamed option or file must be changed here as
// well. The exit statuses are searched with two spaces on both sides, since a bare digit could
// match elsewhere in the text.
TEST(CommandLine, UsageNamesEveryOptionTheSettingsAndTheExitStatuses) {
  const std::string usage = command_line_usage();
  for (const char *text : {"-s ADDRESS", "-p, --practice [N] [LEVEL]", "--bot LEVEL", "--name NAME", "-h, --help",
                           "--version", "--standings", "results.csv", "standings.csv", "--replay [FILE]", "replays/", "armorlink.ini", "working folder", "bots", "botlevel", "Exit status",
                           "  0  ", "  1  ", "  2  "})
    EXPECT_NE(usage.find(text), std::string::npos) << text;
  // The whole line is compared, so this must change together with the program's version.
  EXPECT_STREQ(program_version_line(), "armorlink 0.6.1");
}

// Addresses parse exactly; a text that looks like one but is not is
// refused without asking any name server; names go to the system's
// resolver (here "localhost", which every hosts file has).
TEST(CommandLine, ServerAddressesAndNames) {
  struct Case {
    const char *text;
    const char *dotted;  // null: refused
    const char *error;
  };
  const Case cases[] = {
      {"192.168.1.20", "192.168.1.20", nullptr},
      {"10.0.0.1", "10.0.0.1", nullptr},
      {"255.255.255.255", "255.255.255.255", nullptr},
      {"localhost", "127.0.0.1", nullptr},
      {"192.168.1.2OO", nullptr, "not an IPv4 address"},
      {"192.168.1.256", nullptr, "not an IPv4 address"},
      {"10.0.0", nullptr, "not an IPv4 address"},
      {"10.0.0.1.5", nullptr, "not an IPv4 address"},
      {"3232235796", nullptr, "not an IPv4 address"},
      {"10.0.0.1 ", nullptr, "not an IPv4 address"},
      {"0.0.0.0", nullptr, "no machine has this address"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    AddressLookup lookup = resolve_server_address(c.text);
    EXPECT_EQ(lookup.ok, c.dotted != nullptr) << lookup.error;
    if (c.dotted) {
      EXPECT_STREQ(lookup.dotted, c.dotted);
    } else {
      EXPECT_NE(std::string(lookup.error).find(c.error), std::string::npos) << lookup.error;
      // The refusal must also repeat the text as typed, so a slip such as the letters OO for zeros
      // can be seen.
      EXPECT_NE(std::string(lookup.error).find(c.text), std::string::npos) << lookup.error;
    }
  }
}

}  // namespace

// Stands after the unnamed namespace but can still call parse and joined, whose names are visible
// throughout this source file.
TEST(CommandLine, TeamsInPractice) {
  // --teams is taken on either side of -p, while EveryRefusal has it refused alone, so the parser
  // cannot refuse it before it has looked for -p in the rest of the line.
  const struct {
    std::vector<const char *> args;
    int bots, level;
  } cases[] = {
      {{"-p", "3", "hard", "--teams"}, 3, kBotHard},
      {{"--teams", "-p"}, 0, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("armorlink" + joined(c.args));
    const CommandLine cl = parse(c.args);
    ASSERT_TRUE(cl.ok) << cl.error;
    EXPECT_TRUE(cl.practice_teams);
    EXPECT_EQ(cl.practice_bots, c.bots);
    EXPECT_EQ(cl.bot_level, c.level);
  }
  EXPECT_FALSE(parse({"-p"}).practice_teams);
  // A count after --teams is a stray word, not practice's.
  EXPECT_FALSE(parse({"-p", "--teams", "5"}).ok);
}
