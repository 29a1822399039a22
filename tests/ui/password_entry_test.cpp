// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/password_entry.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/password_prompt.h"
#include "net/password.h"

namespace {

// Checks password entry in three steps: key codes edit a buffer and give a result, the typed text
// is turned into stars, and the prompt gives up at once when there is no window. The key codes
// carry the scancode above the low eight bits and the character in them, as in Allegro's readkey.
const int kBackspace = (KEY_BACKSPACE << 8) | 8;
const int kDelete = KEY_DEL << 8;
const int kEnter = (KEY_ENTER << 8) | 13;
const int kEscape = (KEY_ESC << 8) | 27;

struct KeysCase {
  const char *what;
  std::vector<int> keys;
  std::string typed;
  PasswordKeyResult last;
};

TEST(PasswordEntry, Keys) {
  // Seventy keys overrun the limit: the first 63 stay, the rest are dropped and still report
  // PASSWORD_EDITED.
  std::vector<int> long_one(70, 'p');
  const KeysCase cases[] = {
      {"typed text with a space", {'t', 'a', ' ', 'k'}, "ta k", PASSWORD_EDITED},
      {"enter on nothing asks for one", {kEnter}, "", PASSWORD_MISSING},
      {"enter confirms", {'x', kEnter}, "x", PASSWORD_CONFIRMED},
      {"escape goes back", {'x', kEscape}, "x", PASSWORD_BACK},
      {"sixty-four characters and more are dropped", long_one, std::string(63, 'p'), PASSWORD_EDITED},
      {"backspace", {'a', 'b', kBackspace}, "a", PASSWORD_EDITED},
      {"delete empties", {'a', 'b', kDelete}, "", PASSWORD_EDITED},
      {"control and high bytes ignored", {9, 0xe9, 'z'}, "z", PASSWORD_EDITED},
  };
  for (const KeysCase &c : cases) {
    // The extra byte is for the terminator; the buffer starts empty for each case and carries over
    // from key to key.
    char typed[PASSWORD_TYPED_MAX + 1] = "";
    PasswordKeyResult last = PASSWORD_EDITED;
    for (int k : c.keys) last = password_screen_key(typed, k);
    EXPECT_EQ(c.typed, typed) << c.what;
    EXPECT_EQ(c.last, last) << c.what;
  }
}

// The screen shows one star a character and nothing of the text itself.
TEST(PasswordEntry, MaskedShowsOnlyTheLength) {
  const struct {
    const char *typed;
    // Counts the terminator, so room 5 shows four stars of the ten-character text.
    size_t room;
    const char *shown;
  } cases[] = {{"", 8, ""}, {"tank party", 16, "**********"}, {"tank party", 5, "****"}};
  for (const auto &c : cases) {
    char out[64];
    password_masked(c.typed, out, c.room);
    EXPECT_STREQ(c.shown, out) << c.typed;
  }
}

// Without a window (the headless computer player) nothing is asked: the
// join ends with its refusal as before, and the ask is not counted.
TEST(PasswordPrompt, NoWindowAsksNothing) {
  // Allegro's screen stays null until a graphics mode is set; the expectations below hold only in
  // that state.
  ASSERT_EQ(nullptr, screen);
  int asked = 0;
  PasswordKey key;
  // Starts true so that the check below proves the call cleared it.
  bool gave_up = true;
  EXPECT_FALSE(ask_game_password("198.18.0.11", false, 0, asked, key, &gave_up));
  EXPECT_EQ(0, asked);
  EXPECT_FALSE(gave_up);
  EXPECT_FALSE(key.set);
}

}  // namespace
