// SPDX-License-Identifier: GPL-2.0-or-later
// Keys by name, and the frame's readers following the bindings.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>

#include "game/controls.h"
#include "game/key_bindings.h"
#include "tests/test_support.h"

namespace {

struct ListCase {
  const char *text;
  bool ok;
  int first, second;
};

// Names in any case, one or two of them; anything else is refused whole.
const ListCase kLists[] = {
    {"UP", true, KEY_UP, 0},
    {"rcontrol", true, KEY_RCONTROL, 0},
    {"Space", true, KEY_SPACE, 0},
    {"w", true, KEY_W, 0},
    {"LSHIFT,RSHIFT", true, KEY_LSHIFT, KEY_RSHIFT},
    {" a , 5_pad ", true, KEY_A, KEY_5_PAD},
    {"F3 prtscr", true, KEY_F3, KEY_PRTSCR},
    {"ENTER,enter", true, KEY_ENTER, 0},
    {"", false, 0, 0},
    {" , ", false, 0, 0},
    {"UPP", false, 0, 0},
    {"CTRL", false, 0, 0},
    {"A,B,C", false, 0, 0},
    {"UP,NOPE", false, 0, 0},
    {"KEY_UP", false, 0, 0},
    {"AVERYLONGNAMETHATISNOKEYATALLANDMORE", false, 0, 0},
};

TEST(KeyBindings, ParsesKeyListsTable) {
  for (const ListCase &c : kLists) {
    int keys[KEYS_PER_ACTION] = {-1, -1};
    EXPECT_EQ(parse_key_list(c.text, keys), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(keys[0], c.first) << c.text;
      EXPECT_EQ(keys[1], c.second) << c.text;
    } else {
      EXPECT_EQ(keys[0], -1) << "a refused list leaves the keys alone: " << c.text;
    }
  }
}

// What is written reads back as the same keys, for every default.
TEST(KeyBindings, FormattedListsReadBack) {
  const KeyBindings d = default_key_bindings();
  for (int a = 0; a < ACTION_COUNT; ++a) {
    char text[48];
    format_key_list(d.keys[a], text, sizeof text);
    int keys[KEYS_PER_ACTION] = {0, 0};
    ASSERT_TRUE(parse_key_list(text, keys)) << action_name(a) << " " << text;
    EXPECT_EQ(keys[0], d.keys[a][0]);
    EXPECT_EQ(keys[1], d.keys[a][1]);
  }
  EXPECT_EQ(action_of_key(d, KEY_RCONTROL, -1), ACTION_FIRE);
  EXPECT_EQ(action_of_key(d, KEY_RCONTROL, ACTION_FIRE), -1);
  EXPECT_EQ(action_of_key(d, KEY_W, -1), -1);
}

// Letters type into the chat line even when they drive; the chat keys send.
TEST(KeyBindings, ChatKeysTable) {
  KeyBindings moved = default_key_bindings();
  moved.keys[ACTION_UP][0] = KEY_W;
  moved.keys[ACTION_CHAT][0] = KEY_TAB;
  const KeyBindings d = default_key_bindings();
  const struct {
    const KeyBindings *keys;
    int in, out;
  } cases[] = {
      {&d, (KEY_ENTER << 8) | 13, (KEY_ENTER << 8) | 13},
      {&d, (KEY_W << 8) | 'w', (KEY_W << 8) | 'w'},
      {&moved, (KEY_W << 8) | 'w', (KEY_W << 8) | 'w'},
      {&moved, (KEY_TAB << 8) | 9, (KEY_TAB << 8) | 13},
      {&moved, (KEY_ENTER << 8) | 13, KEY_ENTER << 8},
      {&moved, (KEY_BACKSPACE << 8) | 8, (KEY_BACKSPACE << 8) | 8},
  };
  for (const auto &c : cases) EXPECT_EQ(c.out, chat_key(*c.keys, c.in)) << std::hex << c.in;
}

class BoundKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_headless_allegro(32);
    for (int k = 0; k < KEY_MAX; ++k) key[k] = 0;
    saved = g_controls;
  }
  void TearDown() override {
    for (int k = 0; k < KEY_MAX; ++k) key[k] = 0;
    g_controls = saved;
  }
  void tap(int k) {
    key[k] = 1;
    presses.key_event(k);
    key[k] = 0;
    presses.key_event(k | 0x80);
  }
  ControlSettings saved;
  KeyPresses presses;
};

// Fire on Space and up on W: a tap of each counts in the next frame, and
// the keys they replaced do nothing any more.
TEST_F(BoundKeysTest, ReadersFollowTheBindingsAndCountTaps) {
  ASSERT_TRUE(parse_key_list("SPACE", g_controls.keys.keys[ACTION_FIRE]));
  ASSERT_TRUE(parse_key_list("W", g_controls.keys.keys[ACTION_UP]));
  tap(KEY_SPACE);
  tap(KEY_W);
  KeySet taps = presses.take();
  EXPECT_TRUE(read_fire_input(taps));
  EXPECT_TRUE(read_move_input(taps).up);
  tap(KEY_LCONTROL);
  tap(KEY_UP);
  taps = presses.take();
  EXPECT_FALSE(read_fire_input(taps));
  EXPECT_FALSE(read_move_input(taps).up);
  key[KEY_SPACE] = 1;  // held
  EXPECT_TRUE(read_fire_input(presses.take()));
}

// The pad of the settings: its number, its fire and stop buttons, and the
// dead zone a stick must leave before it drives. joy[] is filled here as
// a driver would fill it.
TEST_F(BoundKeysTest, PadSettingsTable) {
  const int saved_count = num_joysticks;
  const struct {
    const char *what;
    int joystick, fire_button, stop_button, deadzone;
    int pressed;      // button index pressed on pad 2 (from 0), -1 none
    int x_pos;        // pad 2's stick, -128..128
    bool fire, stop, right;
  } cases[] = {
      {"button 1 fires by default", 2, 1, 2, 50, 0, 0, true, false, false},
      {"button 4 mapped to fire", 2, 4, 2, 50, 3, 0, true, false, false},
      {"button 4 unmapped", 2, 1, 2, 50, 3, 0, false, false, false},
      {"button 3 mapped to stop", 2, 1, 3, 50, 2, 0, false, true, false},
      {"another pad chosen", 1, 1, 2, 50, 0, 128, false, false, false},
      {"no pad wanted", 0, 1, 2, 50, 0, 128, false, false, false},
      {"a pad past the last", 3, 1, 2, 50, 0, 128, false, false, false},
      {"a lean inside the dead zone", 2, 1, 2, 50, -1, 60, false, false, false},
      {"the same lean past a smaller one", 2, 1, 2, 20, -1, 60, false, false, true},
      {"full lean", 2, 1, 2, 95, -1, 128, false, false, true},
  };
  for (const auto &c : cases) {
    std::memset(joy, 0, sizeof(JOYSTICK_INFO) * MAX_JOYSTICKS);
    num_joysticks = 2;
    JOYSTICK_INFO &pad = joy[1];
    pad.num_buttons = 4;
    pad.num_sticks = 1;
    pad.stick[0].num_axis = 2;
    pad.stick[0].axis[0].pos = c.x_pos;
    if (c.pressed >= 0) pad.button[c.pressed].b = 1;
    g_controls.pad.joystick = c.joystick;
    g_controls.pad.fire_button = c.fire_button;
    g_controls.pad.stop_button = c.stop_button;
    g_controls.pad.deadzone = c.deadzone;
    const KeySet none;
    EXPECT_EQ(c.fire, read_fire_input(none)) << c.what;
    const MoveInput move = read_move_input(none);
    EXPECT_EQ(c.stop, move.stop) << c.what;
    EXPECT_EQ(c.right, move.right) << c.what;
    EXPECT_FALSE(move.left || move.up || move.down) << c.what;
  }
  std::memset(joy, 0, sizeof(JOYSTICK_INFO) * MAX_JOYSTICKS);
  num_joysticks = saved_count;
}

}  // namespace

// Chat mode comes on only when some action takes a key that types; then
// the open line's keys type (a chat key that types too), Enter sends.
TEST(KeyBindings, ChatModeTable) {
  const struct {
    const char *action_keys;
    int action;
    bool chat_mode;
  } modes[] = {
      {"UP", ACTION_UP, false},        {"RCONTROL", ACTION_FIRE, false}, {"SPACE", ACTION_FIRE, true},
      {"W", ACTION_UP, true},          {"Q", ACTION_LEAVE, true},        {"LSHIFT,SLASH", ACTION_STOP, true},
      {"8_PAD", ACTION_DOWN, true},    {"F12", ACTION_SCREENSHOT, false}, {"T", ACTION_CHAT, true},
  };
  for (const auto &m : modes) {
    KeyBindings b = default_key_bindings();
    ASSERT_TRUE(parse_key_list(m.action_keys, b.keys[m.action])) << m.action_keys;
    EXPECT_EQ(chat_mode_needed(b), m.chat_mode) << m.action_keys;
  }
  EXPECT_FALSE(chat_mode_needed(default_key_bindings()));
  KeyBindings t = default_key_bindings();
  t.keys[ACTION_CHAT][0] = KEY_T;
  t.keys[ACTION_CHAT][1] = KEY_TAB;
  EXPECT_EQ(chat_open_key(t, (KEY_T << 8) | 't'), (KEY_T << 8) | 't');
  EXPECT_EQ(chat_open_key(t, (KEY_TAB << 8) | 9), (KEY_TAB << 8) | 13);
  EXPECT_EQ(chat_open_key(t, (KEY_ENTER << 8) | 13), (KEY_ENTER << 8) | 13);
  EXPECT_EQ(chat_open_key(t, (KEY_Q << 8) | 'q'), (KEY_Q << 8) | 'q');
}

// A key that went into the chat line acts on nothing while the line is
// open, nor while it is held or its tap is pending after the line closed.
TEST_F(BoundKeysTest, KeysThatTypedDoNotAct) {
  ASSERT_TRUE(parse_key_list("Q", g_controls.keys.keys[ACTION_LEAVE]));
  ASSERT_TRUE(parse_key_list("SPACE", g_controls.keys.keys[ACTION_FIRE]));
  ChatGate gate;
  KeyBindings open = gate.active(g_controls.keys, true);
  key[KEY_LCONTROL] = 1;
  EXPECT_FALSE(read_move_input(KeySet{}, open).stop) << "no key acts while the line is open";
  key[KEY_LCONTROL] = 0;
  // "q" typed, then Enter closes the line while Q is still down.
  gate.swallow(KEY_Q);
  key[KEY_Q] = 1;
  presses.key_event(KEY_Q);
  KeySet taps = gate.pass(presses.take());
  KeyBindings keys = gate.active(g_controls.keys, false);
  EXPECT_FALSE(action_down(keys, ACTION_LEAVE, taps));
  // Let go: Q leaves again; Space, never typed, fires throughout.
  key[KEY_Q] = 0;
  presses.key_event(KEY_Q | 0x80);
  taps = gate.pass(presses.take());
  keys = gate.active(g_controls.keys, false);
  tap(KEY_SPACE);
  EXPECT_TRUE(read_fire_input(presses.take(), keys));
  tap(KEY_Q);
  EXPECT_TRUE(action_down(keys, ACTION_LEAVE, gate.pass(presses.take())));
  // A tap made while typing and already let go still counts for nothing.
  gate.swallow(KEY_Q);
  tap(KEY_Q);
  EXPECT_FALSE(gate.pass(presses.take()).has(KEY_Q));
}
