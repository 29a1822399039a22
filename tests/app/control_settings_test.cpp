// SPDX-License-Identifier: GPL-2.0-or-later
// The controls in the settings file: read when present, never added, and a
// value the game cannot use gives that one setting its default.
#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/settings.h"
#include "tests/app/settings_start.h"
#include "support/ini_file.h"

namespace {

struct ControlCase {
  const char *file;       // lines after "mode=windowed"
  int action;             // the action whose keys are checked
  int first, second;      // its keys after reading
  bool complains;         // one line on standard error
};

const ControlCase kCases[] = {
    {"", ACTION_FIRE, KEY_LCONTROL, KEY_RCONTROL, false},
    {"key_fire=SPACE\n", ACTION_FIRE, KEY_SPACE, 0, false},
    {"key_up=w\n", ACTION_UP, KEY_W, 0, false},
    {"key_stop=Tab,capslock\n", ACTION_STOP, KEY_TAB, KEY_CAPSLOCK, false},
    {"key_leave=Q\n", ACTION_LEAVE, KEY_Q, 0, false},
    {"key_fire=CTRL\n", ACTION_FIRE, KEY_LCONTROL, KEY_RCONTROL, true},
    {"key_up=\n", ACTION_UP, KEY_UP, 0, true},
    {"key_down=A,B,C\n", ACTION_DOWN, KEY_DOWN, 0, true},
    {"key_chat=F1 F2\n", ACTION_CHAT, KEY_F1, KEY_F2, false},
    // A key that another action has is refused, as on the controls screen.
    {"key_up=UP\nkey_down=UP\n", ACTION_DOWN, KEY_DOWN, 0, true},
    {"key_fire=UP\n", ACTION_FIRE, KEY_LCONTROL, KEY_RCONTROL, true},
    {"key_stop=LSHIFT,RCONTROL\n", ACTION_STOP, KEY_LSHIFT, KEY_RSHIFT, true},
    // Names are matched exactly, as every key in the file is.
    {"KEY_FIRE=SPACE\n", ACTION_FIRE, KEY_LCONTROL, KEY_RCONTROL, false},
};

using ControlSettingsTest = SettingsStart;

TEST_F(ControlSettingsTest, KeysFromTheFileTable) {
  for (const ControlCase &c : kCases) {
    const std::string text = std::string("mode=windowed\n") + c.file;
    std::string after, said;
    const Settings s = start(text, &after, &said);
    EXPECT_EQ(s.controls.keys.keys[c.action][0], c.first) << c.file;
    EXPECT_EQ(s.controls.keys.keys[c.action][1], c.second) << c.file;
    const long lines = std::count(said.begin(), said.end(), '\n');
    EXPECT_EQ(lines, c.complains ? 1 : 0) << c.file << said;
    // A line the game takes stays as the player wrote it; a refused one
    // holds the keys used instead.
    if (c.complains) {
      char keys[48];
      format_key_list(s.controls.keys.keys[c.action], keys, sizeof keys);
      const std::string line = std::string("key_") + action_name(c.action) + "=" + keys + "\n";
      EXPECT_NE(after.find(line), std::string::npos) << c.file << after;
    } else {
      EXPECT_NE(after.find(c.file), std::string::npos) << c.file << after;
    }
    // The other actions keep their defaults.
    const KeyBindings d = default_key_bindings();
    for (int a = 0; a < ACTION_COUNT; ++a) {
      if (a == c.action) continue;
      EXPECT_EQ(s.controls.keys.keys[a][0], d.keys[a][0]) << c.file << " " << action_name(a);
    }
  }
}

// Two actions that trade keys clash with nobody.
TEST_F(ControlSettingsTest, SwappedKeysAreTaken) {
  std::string after, said;
  const Settings s = start("mode=windowed\nkey_up=DOWN\nkey_down=UP\n", &after, &said);
  EXPECT_EQ(s.controls.keys.keys[ACTION_UP][0], KEY_DOWN);
  EXPECT_EQ(s.controls.keys.keys[ACTION_DOWN][0], KEY_UP);
  EXPECT_EQ(said, "");
}

// A file that has none of the new keys gets none of them: its lines are
// exactly what start-up always wrote.
TEST_F(ControlSettingsTest, NothingIsAddedAndPadAndMarksDefault) {
  std::string after, said;
  const Settings s = start("", &after, &said);
  EXPECT_EQ(after.find("key_"), std::string::npos);
  EXPECT_EQ(after.find("joy"), std::string::npos);
  EXPECT_EQ(after.find("marks"), std::string::npos);
  EXPECT_EQ(after.find("name"), std::string::npos);
  EXPECT_EQ(said, "");
  EXPECT_TRUE(s.marks);
  EXPECT_EQ(s.controls.pad.joystick, 1);
  EXPECT_EQ(s.controls.pad.fire_button, 1);
  EXPECT_EQ(s.controls.pad.stop_button, 2);
  EXPECT_EQ(s.controls.pad.deadzone, 50);
}

struct PadCase {
  const char *file;
  int joystick, fire, stop, deadzone;
  bool marks;
  int complaints;
};

const PadCase kPads[] = {
    {"joystick=2\njoy_fire=4\njoy_stop=3\njoy_deadzone=20\nmarks=0\n", 2, 4, 3, 20, false, 0},
    {"joystick=0\njoy_fire=0\n", 0, 0, 2, 50, true, 0},
    {"joystick=x\njoy_deadzone=100\nmarks=2\n", 1, 1, 2, 50, true, 3},
    {"joy_fire=-1\njoy_stop=7b\n", 1, 1, 2, 50, true, 2},
};

TEST_F(ControlSettingsTest, PadAndMarksTable) {
  for (const PadCase &c : kPads) {
    std::string after, said;
    const Settings s = start(std::string("mode=windowed\n") + c.file, &after, &said);
    EXPECT_EQ(s.controls.pad.joystick, c.joystick) << c.file;
    EXPECT_EQ(s.controls.pad.fire_button, c.fire) << c.file;
    EXPECT_EQ(s.controls.pad.stop_button, c.stop) << c.file;
    EXPECT_EQ(s.controls.pad.deadzone, c.deadzone) << c.file;
    EXPECT_EQ(s.marks, c.marks) << c.file;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.complaints) << c.file << said;
  }
}

}  // namespace

namespace {

// "replays": the recordings kept, read when present and never added.
TEST_F(ControlSettingsTest, ReplaysKeyTable) {
  struct Case {
    const char *file;
    int replays;
    int complaints;
  };
  const Case cases[] = {
      {"", 20, 0},
      {"replays=0\n", 0, 0},
      {"replays=5\n", 5, 0},
      {"replays=10000\n", 10000, 0},
      {"replays=10001\n", 20, 1},
      {"replays=-1\n", 20, 1},
      {"replays=many\n", 20, 1},
  };
  for (const Case &c : cases) {
    std::string after, said;
    const Settings s = start(std::string("mode=windowed\n") + c.file, &after, &said);
    EXPECT_EQ(s.replays, c.replays) << c.file;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.complaints) << c.file << said;
    EXPECT_EQ(after.find("replays") != std::string::npos, c.file[0] != '\0') << after;
  }
}

}  // namespace
