// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/name_entry.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds key codes one at a time to name_entry_key, then checks the edited buffer and whether any
// key confirmed it. The constants pack an Allegro scancode above a low byte of ASCII.
const int kBackspace = (KEY_BACKSPACE << 8) | 8;
// The low byte is zero, so only the scancode identifies this key.
const int kDelete = KEY_DEL << 8;
const int kEnter = (KEY_ENTER << 8) | 13;
const int kEscape = (KEY_ESC << 8) | 27;
const int kTab = (KEY_TAB << 8) | 9;

int ch(char c) { return c; }

struct KeysCase {
  const char *what;
  std::vector<int> keys;
  std::string name;
  bool confirmed;
};

TEST(NameEntry, Keys) {
  std::vector<int> sixteen(16, ch('a'));
  // Fifteen letters and the terminator fill name[16]; a different last letter shows up if it
  // overwrites an earlier one.
  sixteen[15] = ch('z');
  const KeysCase cases[] = {
      {"typed text", {ch('B'), ch('o'), ch('b')}, "Bob", false},
      {"enter on empty name does nothing", {kEnter}, "", false},
      {"sixteenth character dropped", sixteen, "aaaaaaaaaaaaaaa", false},
      {"backspace", {ch('a'), ch('b'), kBackspace}, "a", false},
      {"backspace on empty", {kBackspace}, "", false},
      {"delete empties", {ch('a'), ch('b'), kDelete}, "", false},
      {"tab, escape and high bytes ignored", {kTab, kEscape, 0xe9, ch('x')}, "x", false},
      {"enter confirms, later keys still edit", {ch('a'), kEnter, ch('x')}, "ax", true},
  };
  for (const KeysCase &c : cases) {
    char name[16] = "";
    bool confirmed = false;
    // Accumulated with |= so that a later false keeps Enter's true: a, Enter, x ends confirmed.
    for (int k : c.keys) confirmed |= name_entry_key(name, k);
    EXPECT_EQ(c.name, name) << c.what;
    EXPECT_EQ(c.confirmed, confirmed) << c.what;
  }
}

}  // namespace
