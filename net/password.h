// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The game password's arithmetic, through libgcrypt (no hash of our own):
// a key derived from the password and a salt (PBKDF2 with HMAC-SHA-256),
// and the answer to a challenge (HMAC-SHA-256 of the challenge under that
// key), so that a copy proves it knows the password without sending it.
// Every copy derives the key with the same salt, so that the settings
// file of the host and of every joiner can keep the key in place of the
// password as typed: whoever reads the file learns nothing of a password
// that may be used elsewhere too (though the key itself lets them in).
#include <cstddef>
#include <cstdint>

enum {
  PASSWORD_SALT_BYTES = 16,
  PASSWORD_CHALLENGE_BYTES = 16,
  PASSWORD_KEY_BYTES = 32,
  PASSWORD_ANSWER_BYTES = 32,
  PASSWORD_ITERATIONS = 10000,
  PASSWORD_MAX = 63,  // characters of a password as typed
};

// The key a password gives with a salt. false when libgcrypt fails.
bool password_derive(const char *password, const uint8_t *salt, size_t salt_bytes, unsigned iterations,
                     uint8_t *key, size_t key_bytes);
// HMAC-SHA-256 of data under key; out holds PASSWORD_ANSWER_BYTES.
bool password_hmac(const uint8_t *key, size_t key_bytes, const uint8_t *data, size_t data_bytes, uint8_t *out);
// Whether two answers are the same, in a time that does not tell where
// they first differ.
bool password_answers_match(const uint8_t *a, const uint8_t *b);
// Unpredictable bytes (libgcrypt's strong random): salts and challenges.
void password_random(uint8_t *out, size_t bytes);

// The salt every copy derives the key with.
extern const uint8_t PASSWORD_SALT[PASSWORD_SALT_BYTES];

// A game password as a copy keeps it.
struct PasswordKey {
  bool set = false;
  uint8_t key[PASSWORD_KEY_BYTES] = {};
  // From the password as typed; false (and not set) for an empty password
  // or when libgcrypt fails.
  bool make(const char *password);
  // The answer a copy that knows the password gives to challenge.
  bool answer(const uint8_t *challenge, uint8_t *out) const;
};

// The settings file's form of a kept key: "key:" and the key in
// lower-case hex. Texts that do not begin "key:" are passwords as typed.
enum { PASSWORD_SETTING_MAX = 4 + 2 * PASSWORD_KEY_BYTES };
bool password_setting_is_key(const char *text);
bool password_key_from_setting(const char *text, PasswordKey &out);
// Either form of the setting: the key it holds, or the one its password
// gives; not set for an empty text.
PasswordKey password_key_of_setting(const char *text);
void password_key_to_setting(const PasswordKey &key, char *out, size_t size);
