// SPDX-License-Identifier: GPL-2.0-or-later
// Every settings key and a value the game cannot use: one line on standard
// error naming the key, its value and the default used instead, and that
// default in the file from then on. Usable values stay as they are.
#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/command_line.h"
#include "app/settings.h"
#include "net/password.h"
#include "tests/app/settings_start.h"
#include "support/ini_file.h"

namespace {

struct ValueCase {
  const char *line;   // as written in the file, after "mode=windowed"
  const char *after;  // that key's line once the game has started
  int (*read)(const Settings &);
  int value;          // what the game uses
};

int fps(const Settings &s) { return s.fps; }
int volume(const Settings &s) { return s.volume; }
int scale(const Settings &s) { return s.scale; }
int bots(const Settings &s) { return s.bots; }
int level(const Settings &s) { return s.bot_level; }
int depth(const Settings &s) { return s.depth; }
int server_port(const Settings &s) { return s.server_port; }
int broadcast_port(const Settings &s) { return s.broadcast_port; }
int score_limit(const Settings &s) { return s.score_limit; }
int time_limit(const Settings &s) { return s.time_limit; }
int replays(const Settings &s) { return s.replays; }
int teams(const Settings &s) { return s.teams; }
int marks(const Settings &s) { return s.marks ? 1 : 0; }
int joystick(const Settings &s) { return s.controls.pad.joystick; }
int deadzone(const Settings &s) { return s.controls.pad.deadzone; }
int fire_key(const Settings &s) { return s.controls.keys.keys[ACTION_FIRE][0]; }

const ValueCase kCases[] = {
    {"fps=60", "fps=60", fps, 60},
    {"fps=abc", "fps=100", fps, 100},
    {"fps=60fps", "fps=100", fps, 100},
    {"fps=1001", "fps=100", fps, 100},
    {"volume=255", "volume=255", volume, 255},
    {"volume=loud", "volume=192", volume, 192},
    {"scale=3", "scale=3", scale, 3},
    {"scale=2x", "scale=0", scale, 0},
    {"bots=7", "bots=7", bots, 7},
    {"bots=seven", "bots=3", bots, 3},
    {"botlevel=hard", "botlevel=hard", level, kBotHard},
    {"botlevel=insane", "botlevel=easy", level, kBotEasy},
    {"depth=16", "depth=16", depth, 16},
    {"depth=12", "depth=32", depth, 32},
    {"depth=deep", "depth=32", depth, 32},
    {"serverport=17600", "serverport=17600", server_port, 17600},
    {"serverport=abc", "serverport=17501", server_port, 17501},
    {"serverport=70000", "serverport=17501", server_port, 17501},
    {"broadcastport=0", "broadcastport=17500", broadcast_port, 17500},
    {"scorelimit=0", "scorelimit=0", score_limit, 0},
    {"scorelimit=ten", "scorelimit=10", score_limit, 10},
    {"timelimit=-5", "timelimit=10", time_limit, 10},
    {"replays=many", "replays=20", replays, 20},
    {"teams=2", "teams=2", teams, 2},
    {"teams=3", "teams=0", teams, 0},
    {"marks=0", "marks=0", marks, 0},
    {"marks=2", "marks=1", marks, 1},
    {"joystick=x", "joystick=1", joystick, 1},
    {"joy_deadzone=100", "joy_deadzone=50", deadzone, 50},
    {"key_fire=SPACE", "key_fire=SPACE", fire_key, KEY_SPACE},
    {"key_fire=CTRL", "key_fire=LCONTROL,RCONTROL", fire_key, KEY_LCONTROL},
};

using SettingsValues = SettingsStart;

TEST_F(SettingsValues, EveryKeyRefusesWhatItCannotUse) {
  for (const ValueCase &c : kCases) {
    std::string after, said;
    const Settings s = start(std::string("mode=windowed\n") + c.line + "\n", &after, &said);
    EXPECT_EQ(c.read(s), c.value) << c.line;
    EXPECT_NE(after.find(std::string("\n") + c.after + "\n"), std::string::npos) << c.line << "\n" << after;
    const bool refused = std::string(c.line) != c.after;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), refused ? 1 : 0) << c.line << "\n" << said;
    if (!refused) continue;
    // The line names the key with its value and the default taken.
    const std::string fallback = std::string(c.after).substr(std::string(c.after).find('=') + 1);
    EXPECT_EQ(said.rfind(std::string("armorlink: ") + c.line + " ", 0), 0u) << said;
    EXPECT_NE(said.find("; using " + fallback + "\n"), std::string::npos) << said;
  }
}

// "name": the last name used, read when present; one the name screen
// could not have taken is refused, and the file then holds no name.
TEST_F(SettingsValues, NameTable) {
  struct Case {
    const char *file, *name, *after;
    int complaints;
  };
  const Case cases[] = {
      {"name=Ann\n", "Ann", "name=Ann\n", 0},
      {"name=\n", "", "name=\n", 0},
      {"name=Sixteen_letters_\n", "", "name=\n", 1},
      {"", "", nullptr, 0},
  };
  for (const Case &c : cases) {
    std::string after, said;
    const Settings s = start(std::string("mode=windowed\n") + c.file, &after, &said);
    EXPECT_STREQ(s.name, c.name) << c.file;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.complaints) << c.file << said;
    if (c.after != nullptr)
      EXPECT_NE(after.find(c.after), std::string::npos) << after;
    else
      EXPECT_EQ(after.find("name"), std::string::npos) << after;
  }
}

// "password": a password as typed is read and put back as its key, the
// key is kept as it is, and nothing is added when the key is missing.
TEST_F(SettingsValues, PasswordTable) {
  PasswordKey k;
  ASSERT_TRUE(k.make("tank party"));
  char key[PASSWORD_SETTING_MAX + 1];
  password_key_to_setting(k, key, sizeof key);
  PasswordKey odd;
  ASSERT_TRUE(odd.make("key:abc"));
  char odd_key[PASSWORD_SETTING_MAX + 1];
  password_key_to_setting(odd, odd_key, sizeof odd_key);
  const std::string kept = std::string("password=") + key + "\n";
  struct Case {
    std::string file;
    const char *password;  // the setting the game uses
  } cases[] = {
      {"password=tank party\n", key},
      {kept, key},
      {"password=key:abc\n", odd_key},  // a password that looks like a key
      {"password=\n", ""},
      {"", ""},
  };
  for (const Case &c : cases) {
    std::string after, said;
    const Settings s = start("mode=windowed\n" + c.file, &after, &said);
    EXPECT_STREQ(s.password, c.password) << c.file;
    EXPECT_EQ(said, "") << c.file;
    if (c.password[0] != '\0') {
      EXPECT_NE(after.find(std::string("password=") + c.password + "\n"), std::string::npos) << after;
    }
    EXPECT_EQ(after.find("tank party"), std::string::npos) << after;
    if (c.file.empty()) {
      EXPECT_EQ(after.find("password"), std::string::npos) << after;
    }
  }
}

}  // namespace
