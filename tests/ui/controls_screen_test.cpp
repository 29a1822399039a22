// SPDX-License-Identifier: GPL-2.0-or-later
// The controls screen's keys, without a window: choosing an action,
// taking the next key for it, refusing a key another action has, and the
// lines it writes to the settings file.
#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/ini_file.h"
#include "tests/test_support.h"
#include "ui/controls_screen.h"

namespace {

struct PressCase {
  const char *what;
  int presses[6];  // 0 ends the list
  int action;      // whose keys are checked after
  int first, second;
  bool changed, waiting;
  const char *message;  // a part of the line under the list
};

const PressCase kCases[] = {
    {"Down only moves the arrow", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, 0}, ACTION_FIRE, KEY_LCONTROL, KEY_RCONTROL, false, false, ""},
    {"up becomes W", {KEY_ENTER, KEY_W, 0}, ACTION_UP, KEY_W, 0, true, false, "up is now W"},
    {"a key of another action is refused", {KEY_ENTER, KEY_RCONTROL, 0}, ACTION_UP, KEY_UP, 0, false, true,
     "RCONTROL is already bound to fire"},
    {"Escape keeps the key", {KEY_ENTER, KEY_ESC, 0}, ACTION_UP, KEY_UP, 0, false, false, ""},
    {"its own key again", {KEY_ENTER, KEY_UP, 0}, ACTION_UP, KEY_UP, 0, true, false, "up is now UP"},
    {"Up wraps to leave", {KEY_UP, KEY_ENTER, KEY_Q, 0}, ACTION_LEAVE, KEY_Q, 0, true, false, "leave is now Q"},
    {"Shift alone for chat", {KEY_UP, KEY_UP, KEY_UP, KEY_ENTER, KEY_LSHIFT, 0}, ACTION_CHAT, KEY_ENTER, 0, false,
     true, "LSHIFT is already bound to stop"},
};

TEST(ControlsScreen, PressesTable) {
  ensure_headless_allegro(32);
  for (const PressCase &c : kCases) {
    ControlsScreen s;
    s.keys = default_key_bindings();
    for (int i = 0; i < 6 && c.presses[i] != 0; ++i) controls_screen_press(s, c.presses[i]);
    EXPECT_EQ(c.first, s.keys.keys[c.action][0]) << c.what;
    EXPECT_EQ(c.second, s.keys.keys[c.action][1]) << c.what;
    EXPECT_EQ(c.changed, s.changed) << c.what;
    EXPECT_EQ(c.waiting, s.waiting) << c.what;
    EXPECT_NE(std::string::npos, std::string(s.message).find(c.message)) << c.what << ": " << s.message;
    EXPECT_FALSE(s.done) << c.what;
  }
  ControlsScreen s;
  s.keys = default_key_bindings();
  controls_screen_press(s, KEY_ENTER);
  controls_screen_press(s, KEY_ESC);  // keeps the key, stays
  EXPECT_FALSE(s.done);
  controls_screen_press(s, KEY_ESC);
  EXPECT_TRUE(s.done);
}

// A line that is there takes the new keys where it stands; missing ones
// are added; every other line stays as it was.
TEST(ControlsScreen, WritesTheKeysToTheFile) {
  ensure_headless_allegro(32);
  const std::string path = scratch_path("controls.ini");
  std::ofstream(path, std::ios::binary) << "mode=windowed\nkey_fire=LCONTROL\n# mine\nfps=100\n";
  IniFile ini;
  ini.load(path.c_str());
  KeyBindings keys = default_key_bindings();
  keys.keys[ACTION_FIRE][0] = KEY_SPACE;
  keys.keys[ACTION_FIRE][1] = 0;
  keys.keys[ACTION_UP][0] = KEY_W;
  store_key_bindings(ini, keys);
  ini.save();
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string file = text.str();
  EXPECT_EQ(0u, file.find("mode=windowed\n"));
  EXPECT_NE(std::string::npos, file.find("\nkey_fire=SPACE\n# mine\nfps=100\n")) << file;
  EXPECT_NE(std::string::npos, file.find("key_up=W\n")) << file;
  EXPECT_NE(std::string::npos, file.find("key_stop=LSHIFT,RSHIFT\n")) << file;
  EXPECT_EQ(std::string::npos, file.find("key_fire=LCONTROL")) << file;
}

TEST(ControlsScreen, SaysWhenAKeyThatTypesTurnsChatModeOn) {
  KeyBindings keys = default_key_bindings();
  EXPECT_STREQ("", chat_mode_note(keys));
  keys.keys[ACTION_FIRE][0] = KEY_SPACE;
  EXPECT_STREQ("A key here types: Enter opens the chat first", chat_mode_note(keys));
}

}  // namespace
