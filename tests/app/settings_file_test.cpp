// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "app/command_line.h"
#include "support/ini_file.h"
#include "app/settings.h"

namespace {

// Puts settings files through a start of the game and compares both the Settings read and the text
// left on disk. The fixture gives each test a temporary folder of its own. start() writes the
// given text, loads it into an IniFile, lets read_settings() take the values and put defaults into
// that IniFile, then saves it, and read() fetches the result. The tables cover ranges, refused
// values and where added lines land. The last two tests drive IniFile directly with overlong,
// missing and unwritable files.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's real name over the X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/armorlink-ini-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    path = dir + "/armorlink.ini";
  }
  void TearDown() override {
    // rmdir removes only an empty folder, so the file goes first. A test that never wrote it just
    // makes unlink fail, which is ignored.
    unlink(path.c_str());
    rmdir(dir.c_str());
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // anything loads it. Binary mode keeps "\r\n" as given.
  void write(const std::string &text) { std::ofstream(path, std::ios::binary) << text; }
  std::string read() {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // What a start of the game does to the settings file.
  Settings start(const std::string *contents) {
    // Null leaves the disk alone: the first start in a test then finds no file, and a later one
    // finds what the previous start saved.
    if (contents) write(*contents);
    IniFile ini;
    ini.load(path.c_str());
    // Replaced and added values exist only in ini until save() runs, so reading comes before
    // saving. Callers use the returned Settings after ini is gone.
    Settings s = read_settings(ini);
    ini.save();
    return s;
  }

  std::string dir, path;
};

TEST_F(IniFileTest, FreshStartWritesEveryKeyInOrder) {
  const char *fresh = "mode=windowed\nserverport=17501\nbroadcastport=17500\ndepth=32\nfps=100\nvolume=192\nscale=0\nbots=3\nbotlevel=easy\n";
  Settings s = start(nullptr);
  EXPECT_TRUE(s.windowed);
  EXPECT_EQ(s.depth, 32);
  EXPECT_EQ(s.broadcast_port, 17500);
  EXPECT_EQ(s.server_port, 17501);
  EXPECT_EQ(s.fps, 100);
  EXPECT_EQ(s.volume, 192);
  EXPECT_EQ(s.scale, 0);
  EXPECT_EQ(s.bots, 3);
  EXPECT_EQ(s.bot_level, kBotEasy);
  EXPECT_EQ(read(), fresh);
  // A second start reads the same values and leaves the file alone.
  start(nullptr);
  EXPECT_EQ(read(), fresh);
}

// "peers" is read as written and never added: a fresh file stays as it was.
TEST_F(IniFileTest, PeersAreReadAsWrittenAndNotAdded) {
  EXPECT_STREQ(start(nullptr).peers, "");
  EXPECT_EQ(read().find("peers"), std::string::npos);
  const std::string with = "peers=10.8.0.3, gamebox\n";
  EXPECT_STREQ(start(&with).peers, "10.8.0.3, gamebox");
  // Only this line is looked for, because the other keys are missing from the text and get added
  // around it.
  EXPECT_NE(read().find("peers=10.8.0.3, gamebox\n"), std::string::npos);
}

// The newer number keys: whole numbers in range are kept as written,
// anything else is replaced by the key's default.
TEST_F(IniFileTest, RangedKeysKeepWhatFitsAndReplaceTheRest) {
  struct Case {
    const char *fps, *volume, *scale;
    int want_fps, want_volume, want_scale;
    const char *fps_after, *volume_after, *scale_after;
  };
  // Each row tests three keys independently. The limits 1000, 255 and 4 are kept, and one more of
  // each gives 100, 192 and 0. In the last row "60fps" and "2x" fail on their trailing letters,
  // while " 7" counts as 7 and keeps its leading space in the file.
  const Case cases[] = {
      {"0", "0", "0", 0, 0, 0, "0", "0", "0"},
      {"1000", "255", "4", 1000, 255, 4, "1000", "255", "4"},
      {"1001", "256", "5", 100, 192, 0, "100", "192", "0"},
      {"-1", "-1", "-1", 100, 192, 0, "100", "192", "0"},
      {"60fps", " 7", "2x", 100, 7, 0, "100", " 7", "0"},
  };
  for (const Case &c : cases) {
    std::string before = std::string("mode=windowed\nserverport=1\nbroadcastport=2\ndepth=32\nfps=") + c.fps +
                         "\nvolume=" + c.volume + "\nscale=" + c.scale + "\n";
    Settings s = start(&before);
    EXPECT_EQ(s.fps, c.want_fps) << c.fps;
    EXPECT_EQ(s.volume, c.want_volume) << c.volume;
    EXPECT_EQ(s.scale, c.want_scale) << c.scale;
    // bots and botlevel are missing from the text before, so their defaults appear right under the
    // first line, while the three tested keys keep their places.
    EXPECT_EQ(read(), std::string("mode=windowed\nbots=3\nbotlevel=easy\nserverport=1\nbroadcastport=2\ndepth=32\nfps=") +
                          c.fps_after +
                          "\nvolume=" + c.volume_after + "\nscale=" + c.scale_after + "\n");
  }
}

// The practice keys: "bots" 1 to 7, "botlevel" one of three exact names;
// anything else is replaced by the default, in the file too.
TEST_F(IniFileTest, PracticeKeysKeepWhatFitsAndReplaceTheRest) {
  struct Case {
    const char *bots, *level;
    int want_bots, want_level;
    const char *bots_after, *level_after;
  };
  // Both ends of the 1 to 7 range are kept, and 0 and 8 become 3. Level names must match exactly:
  // "Hard" and "hard " both turn into easy. "5 tanks" gives 3, not 5.
  const Case cases[] = {
      {"1", "normal", 1, kBotNormal, "1", "normal"},
      {"7", "hard", 7, kBotHard, "7", "hard"},
      {"0", "Hard", 3, kBotEasy, "3", "easy"},
      {"8", "insane", 3, kBotEasy, "3", "easy"},
      {"-2", "", 3, kBotEasy, "3", "easy"},
      {"5 tanks", "hard ", 3, kBotEasy, "3", "easy"},
  };
  for (const Case &c : cases) {
    // Holds all the other keys that a start would add, so no line is inserted and the file can
    // differ only in the two practice keys.
    const std::string head = "mode=windowed\nserverport=1\nbroadcastport=2\ndepth=32\nfps=100\nvolume=192\nscale=0\n";
    std::string before = head + "bots=" + c.bots + "\nbotlevel=" + c.level + "\n";
    Settings s = start(&before);
    EXPECT_EQ(s.bots, c.want_bots) << c.bots;
    EXPECT_EQ(s.bot_level, c.want_level) << c.level;
    EXPECT_EQ(read(), head + "bots=" + c.bots_after + "\nbotlevel=" + c.level_after + "\n");
  }
}

// One file before and after a start, with the values the game got from it. The name becomes part
// of the test's name, so it must be unique and use only letters, digits and underscores.
struct StartCase {
  const char *name;
  const char *before;
  const char *after;
  bool windowed;
  int depth;
  int server_port;
};

// Each row runs as a test of its own, with a new fixture object and so a new folder.
class SettingsCases : public IniFileTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(SettingsCases, StartRewritesTheFile) {
  const StartCase &c = GetParam();
  std::string before = c.before;
  Settings s = start(&before);
  EXPECT_EQ(read(), c.after);
  EXPECT_EQ(s.windowed, c.windowed);
  EXPECT_EQ(s.depth, c.depth);
  EXPECT_EQ(s.server_port, c.server_port);
}

// Missing keys go right under the first line outside any named section, or at the end if there is
// none. A missing mode ends up below the other added keys, as when it is added first and each
// later key is pushed in above it. Refused values are replaced in place: depth=12 becomes 32 on
// its own line. Saving ends every line with a plain line feed, and a line starting with a
// semicolon comes back blank.
const StartCase kStartCases[] = {
    {"BadDepthBecomes32", "mode=windowed\nserverport=1\nbroadcastport=2\ndepth=12\n",
     "mode=windowed\nfps=100\nvolume=192\nscale=0\nbots=3\nbotlevel=easy\nserverport=1\nbroadcastport=2\ndepth=32\n", true, 32, 1},
    {"EveryAcceptedDepthKept", "mode=windowed\nserverport=1\nbroadcastport=2\ndepth=15\n",
     "mode=windowed\nfps=100\nvolume=192\nscale=0\nbots=3\nbotlevel=easy\nserverport=1\nbroadcastport=2\ndepth=15\n", true, 15, 1},
    {"CapitalWindowedMeansFullScreen", "mode=Windowed\nserverport=1\nbroadcastport=2\ndepth=16\n",
     "mode=Windowed\nfps=100\nvolume=192\nscale=0\nbots=3\nbotlevel=easy\nserverport=1\nbroadcastport=2\ndepth=16\n", false, 16, 1},
    // "mode " is another key: a second mode line goes in after the first line.
    {"SpacesAroundEqualsAreKept", "mode = windowed\nserverport=1\nbroadcastport=2\ndepth=32\n",
     "mode = windowed\nfps=100\nvolume=192\nscale=0\nbots=3\nbotlevel=easy\nmode=windowed\nserverport=1\nbroadcastport=2\ndepth=32\n", true, 32, 1},
    {"NumbersMustBeWholeNumbers", "mode=windowed\nserverport=17600abc\nbroadcastport=x9\ndepth= 24\n",
     "mode=windowed\nfps=100\nvolume=192\nscale=0\nbots=3\nbotlevel=easy\nserverport=17501\nbroadcastport=17500\ndepth= 24\n", true, 24, 17501},
    {"AddedKeysGoAfterALeadingComment", "# my settings\nother=1\n",
     "# my settings\nserverport=17501\nbroadcastport=17500\ndepth=32\nfps=100\nvolume=192\nscale=0\nbots=3\nbotlevel=easy\nmode=windowed\nother=1\n", true, 32,
     17501},
    {"CommentsBlanksAndOtherLinesSurvive",
     "mode=windowed\n\n' quote\n; not a comment\nserverport=5\n  spaced = yes \nbroadcastport=2\ndepth=8\n",
     "mode=windowed\nfps=100\nvolume=192\nscale=0\nbots=3\nbotlevel=easy\n\n' quote\n\nserverport=5\n  spaced = yes \nbroadcastport=2\ndepth=8\n", true, 8, 5},
    {"DuplicatesResolveToTheFirst", "mode=windowed\ndepth=12\ndepth=16\nserverport=1\nbroadcastport=2\n",
     "mode=windowed\nfps=100\nvolume=192\nscale=0\nbots=3\nbotlevel=easy\ndepth=32\ndepth=16\nserverport=1\nbroadcastport=2\n", true, 32, 1},
    {"LastLineWithoutLineEndKeepsEveryCharacter", "mode=windowed\nserverport=1\nbroadcastport=2\ndepth=24",
     "mode=windowed\nfps=100\nvolume=192\nscale=0\nbots=3\nbotlevel=easy\nserverport=1\nbroadcastport=2\ndepth=24\n", true, 24, 1},
    {"CrLfLinesAreRead", "mode=windowed\r\nserverport=3\r\nbroadcastport=2\r\ndepth=16\r\n",
     "mode=windowed\nfps=100\nvolume=192\nscale=0\nbots=3\nbotlevel=easy\nserverport=3\nbroadcastport=2\ndepth=16\n", true, 16, 3},
    // Keys under a named header are never found; an empty header returns to the top section.
    {"NamedSectionsHideKeysAndEmptyHeaderEndsThem",
     "[video]\ndepth=16\n[]\nmode=windowed\nserverport=4\nbroadcastport=2\n",
     "[video]\ndepth=16\n[]\nmode=windowed\ndepth=32\nfps=100\nvolume=192\nscale=0\nbots=3\nbotlevel=easy\nserverport=4\nbroadcastport=2\n", true, 32, 4},
    // The first line with an empty section is a comment inside [a]: the
    // keys land inside that section and are lost to the next start.
    {"KeysAddedInsideANamedSectionAfterItsComment", "[a]\n#c\n",
     "[a]\n#c\nserverport=17501\nbroadcastport=17500\ndepth=32\nfps=100\nvolume=192\nscale=0\nbots=3\nbotlevel=easy\nmode=windowed\n", true, 32, 17501},
    {"OnlyHeadersMeansKeysGoToTheEnd", "[a]\nx=1\n",
     "[a]\nx=1\nmode=windowed\nserverport=17501\nbroadcastport=17500\ndepth=32\nfps=100\nvolume=192\nscale=0\nbots=3\nbotlevel=easy\n", true, 32, 17501},
    // Lines that look odd but are key lines come back as they were.
    {"KeyLinesKeepTheirShape", "mode=windowed\n=orphan\n[[x]]\nk=v\n[]\nserverport=1\nbroadcastport=2\ndepth=32\n",
     "mode=windowed\nfps=100\nvolume=192\nscale=0\nbots=3\nbotlevel=easy\n=orphan\n[[x]]\nk=v\n[]\nserverport=1\nbroadcastport=2\ndepth=32\n", true, 32, 1},
};

INSTANTIATE_TEST_SUITE_P(Start, SettingsCases, ::testing::ValuesIn(kStartCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(IniFileTest, OverlongFieldsAreCutNotOverflowed) {
  std::string long_key(300, 'k'), long_value(900, 'v'), long_comment(800, '#'),
      long_header = "[" + std::string(400, 'h') + "]", huge(2500, 'x');
  write(long_key + "=" + long_value + "\n" + long_comment + "\n" + long_header + "\n" + huge + "=1\n");
  IniFile ini;
  ini.load(path.c_str());
  ASSERT_NE(ini.lines, nullptr);
  EXPECT_EQ(std::string(ini.lines->key), std::string(127, 'k'));
  // The first read of 1023 characters holds 300 of k, the equals sign and 722 of v, and the value
  // field keeps 511 of those.
  EXPECT_EQ(std::string(ini.lines->value), std::string(511, 'v'));
  IniLine *comment = ini.lines->next->next;  // after the key line's tail
  EXPECT_EQ(std::string(comment->text), std::string(511, '#'));
  EXPECT_EQ(std::string(comment->next->section).size(), 127u);
  // Lines come in reads of at most 1023 characters: the 1201-character key
  // line gives two lines and the 2502-character one three.
  int count = 0;
  for (IniLine *l = ini.lines; l; l = l->next) ++count;
  // Two for the key line, one each for the comment and the header, and three for the last line.
  EXPECT_EQ(count, 7);
  // The saved text is not compared; this only runs save() over fields that were cut.
  ini.save();
}

TEST_F(IniFileTest, MissingOrUnwritableFileIsNoError) {
  IniFile ini;
  ini.load((dir + "/nothing.ini").c_str());
  EXPECT_EQ(ini.lines, nullptr);
  EXPECT_FALSE(ini.has_key("mode"));
  EXPECT_EQ(ini.get_string("mode"), nullptr);
  // A missing key reads as 0, the same as a stored 0; has_key() tells them apart.
  EXPECT_EQ(ini.get_number("mode"), 0);
  // set_number() changes only a key that is already there and returns false otherwise;
  // add_number() creates one.
  EXPECT_FALSE(ini.set_number("mode", 1));
  // This ini is never saved: TearDown unlinks only armorlink.ini, so another file left in the
  // folder would make rmdir fail.
  ini.add_number("depth", -40);
  EXPECT_STREQ(ini.get_string("depth"), "-40");

  IniFile unwritable;
  // The parent folders do not exist, so the file can be neither read nor created.
  unwritable.load((dir + "/no/such/dir.ini").c_str());
  unwritable.add_string("a", "b");
  unwritable.save();  // nothing to see, nothing crashes
}

}  // namespace
