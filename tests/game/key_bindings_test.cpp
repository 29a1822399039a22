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

}  // namespace
