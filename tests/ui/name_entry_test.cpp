// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/name_entry.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds lists of key codes one at a time to name_screen_key, then checks the text left in the name
// buffer and the result of the last key. Each code holds the scancode above the low eight bits and
// the character in them, the layout Allegro's readkey returns.
const int kBackspace = (KEY_BACKSPACE << 8) | 8;
const int kDelete = KEY_DEL << 8;
// The low byte is zero, so this key can be told only by its scancode.
const int kEnter = (KEY_ENTER << 8) | 13;
const int kEscape = (KEY_ESC << 8) | 27;
const int kTab = (KEY_TAB << 8) | 9;

int ch(char c) { return c; }

struct KeysCase {
  const char *what;
  std::vector<int> keys;
  std::string name;
  NameKey last;  // what the last key did
};

TEST(NameEntry, Keys) {
  std::vector<int> sixteen(16, ch('a'));
  // A different last character shows which one was dropped: the name must end as fifteen a's.
  sixteen[15] = ch('z');
  const KeysCase cases[] = {
      {"typed text", {ch('B'), ch('o'), ch('b')}, "Bob", NAME_EDITED},
      {"enter on empty name asks for one", {kEnter}, "", NAME_MISSING},
      {"enter confirms", {ch('a'), kEnter}, "a", NAME_CONFIRMED},
      {"escape leaves, name or not", {ch('a'), kEscape}, "a", NAME_LEAVE},
      {"sixteenth character dropped", sixteen, "aaaaaaaaaaaaaaa", NAME_EDITED},
      {"backspace", {ch('a'), ch('b'), kBackspace}, "a", NAME_EDITED},
      {"backspace on empty", {kBackspace}, "", NAME_EDITED},
      {"delete empties", {ch('a'), ch('b'), kDelete}, "", NAME_EDITED},
      {"tab and high bytes ignored", {kTab, 0xe9, ch('x')}, "x", NAME_EDITED},
      {"keys after enter still edit", {ch('a'), kEnter, ch('x')}, "ax", NAME_EDITED},
  };
  for (const KeysCase &c : cases) {
    // Room for fifteen characters and the terminator.
    char name[16] = "";
    NameKey last = NAME_EDITED;
    // Earlier results are overwritten, so typing after enter ends as NAME_EDITED.
    for (int k : c.keys) last = name_screen_key(name, k);
    EXPECT_EQ(c.name, name) << c.what;
    EXPECT_EQ(c.last, last) << c.what;
  }
}

}  // namespace
