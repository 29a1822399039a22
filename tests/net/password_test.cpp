// SPDX-License-Identifier: GPL-2.0-or-later
// The game password's arithmetic against published vectors (RFC 4231 for
// HMAC-SHA-256, RFC 7914's PBKDF2-HMAC-SHA-256), and the settings file's
// form of a kept key there and back.
#include "net/password.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Two lower-case digits a byte, the form the vectors below are written in, so a mismatch prints as
// readable text; 0x0b gives "0b". The third char of the buffer holds snprintf's terminating zero.
std::string hex(const uint8_t *b, size_t n) {
  std::string s;
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", b[i]);
    s += two;
  }
  return s;
}

// The terminating zero is left out: a key or salt one byte longer would give another result than
// the published one.
std::vector<uint8_t> bytes(const char *text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

TEST(Password, HmacSha256AgainstRfc4231) {
  const struct {
    std::vector<uint8_t> key, data;
    const char *mac;
  } cases[] = {
      // Test case 1: twenty 0x0b bytes, "Hi There".
      {std::vector<uint8_t>(20, 0x0b), bytes("Hi There"),
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      // Test case 2: "Jefe".
      {bytes("Jefe"), bytes("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
  };
  for (const auto &c : cases) {
    uint8_t out[PASSWORD_ANSWER_BYTES];
    ASSERT_TRUE(password_hmac(c.key.data(), c.key.size(), c.data.data(), c.data.size(), out));
    EXPECT_EQ(hex(out, sizeof out), c.mac);
  }
}

TEST(Password, Pbkdf2Sha256AgainstRfc7914) {
  const std::vector<uint8_t> salt = bytes("salt");
  uint8_t key[64];
  // 64 bytes are two SHA-256 outputs of 32, so this also covers the derivation going on to a
  // second block; each expected line below is one block.
  ASSERT_TRUE(password_derive("passwd", salt.data(), salt.size(), 1, key, sizeof key));
  EXPECT_EQ(hex(key, sizeof key),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
}

// A copy that typed the password and one that kept its key answer the
// host's challenge alike; a wrong password answers otherwise.
TEST(Password, TheKeptKeyAndTheTypedPasswordGiveTheSameAnswer) {
  PasswordKey host;
  ASSERT_TRUE(host.make("tank party"));
  char kept[PASSWORD_SETTING_MAX + 1];
  password_key_to_setting(host, kept, sizeof kept);
  uint8_t challenge[PASSWORD_CHALLENGE_BYTES];
  // The challenge differs on every run, so the expected answer is worked out from the host's key
  // instead of being written down here.
  password_random(challenge, sizeof challenge);
  uint8_t expected[PASSWORD_ANSWER_BYTES];
  ASSERT_TRUE(host.answer(challenge, expected));
  const struct {
    const char *setting;
    bool matches;
  } cases[] = {{"tank party", true}, {kept, true}, {"tank party ", false}, {"Tank party", false}, {"x", false}};
  for (const auto &c : cases) {
    // One call takes both forms. The typed text is all the joiner has, so deriving a key must give
    // the same result in every copy; a random salt kept by the host would break the first case.
    const PasswordKey joiner = password_key_of_setting(c.setting);
    uint8_t answer[PASSWORD_ANSWER_BYTES];
    // A wrong password still yields an answer; only the comparison tells it apart. The trailing
    // space and the capital T count as differences.
    ASSERT_TRUE(joiner.answer(challenge, answer));
    EXPECT_EQ(password_answers_match(answer, expected), c.matches) << c.setting;
  }
  EXPECT_FALSE(PasswordKey{}.make(""));
  EXPECT_FALSE(password_key_of_setting("").set);
}

TEST(Password, TheSettingsFormThereAndBack) {
  PasswordKey k;
  ASSERT_TRUE(k.make("secret"));
  char text[PASSWORD_SETTING_MAX + 1];
  password_key_to_setting(k, text, sizeof text);
  EXPECT_EQ(std::strlen(text), size_t(PASSWORD_SETTING_MAX));
  EXPECT_EQ(std::string(text).find("secret"), std::string::npos);
  PasswordKey back;
  ASSERT_TRUE(password_key_from_setting(text, back));
  EXPECT_EQ(hex(back.key, sizeof back.key), hex(k.key, sizeof k.key));
  const std::string good = text;
  // In turn: a plain password, the prefix alone, one character short, one too many, and a G, which
  // is no hex digit, at index 10.
  const std::string refused[] = {"secret", "key:", good.substr(0, good.size() - 1), good + "0",
                                 std::string(good).replace(10, 1, "G")};
  for (const std::string &r : refused) {
    EXPECT_FALSE(password_key_from_setting(r.c_str(), back)) << r;
    // The key read back above is still in here when the loop starts, so the first refusal also
    // shows that a failed read clears it.
    EXPECT_FALSE(back.set);
  }
  EXPECT_TRUE(password_setting_is_key(text));
  // Sharing the letters "key" is not enough, so such a password is still taken as typed.
  EXPECT_FALSE(password_setting_is_key("keys are fun"));
}

}  // namespace
