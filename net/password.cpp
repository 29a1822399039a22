// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/password.h"

#include <gcrypt.h>

#include <cstdio>
#include <cstring>

namespace {

// libgcrypt wants its version checked once before any other call; the
// game keeps no secrets worth locked memory, so secure memory stays off.
bool ready() {
  static bool done = false;
  if (!done) {
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) return false;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    done = true;
  }
  return true;
}

// Capitals give -1 like any other character, so a key is read only in the lower-case form that
// password_key_to_setting writes.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The length is not checked here: text must hold 2 * bytes characters, which
// password_key_from_setting makes sure of first. A bad digit stops the loop with the earlier bytes
// already written to out.
bool read_hex(const char *text, uint8_t *out, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) {
    const int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    // "a3" gives hi 10 and lo 3, so 10 << 4 | 3 = 163.
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

}  // namespace

// "armorlink 0.6.1 " in ASCII: the game's own, so that a table made for
// another program's passwords is of no use here.
const uint8_t PASSWORD_SALT[PASSWORD_SALT_BYTES] = {'a', 'r', 'm', 'o', 'r', 'l', 'i', 'n',
                                                    'k', ' ', '0', '.', '6', '.', '1', ' '};

bool password_derive(const char *password, const uint8_t *salt, size_t salt_bytes, unsigned iterations,
                     uint8_t *key, size_t key_bytes) {
  if (!ready()) return false;
  return gcry_kdf_derive(password, std::strlen(password), GCRY_KDF_PBKDF2, GCRY_MD_SHA256, salt, salt_bytes,
                         iterations, key_bytes, key) == 0;
}

bool password_hmac(const uint8_t *key, size_t key_bytes, const uint8_t *data, size_t data_bytes, uint8_t *out) {
  if (!ready()) return false;
  gcry_mac_hd_t mac;
  if (gcry_mac_open(&mac, GCRY_MAC_HMAC_SHA256, 0, nullptr) != 0) return false;
  // Goes in as the room in out and comes back as the bytes written, hence the second test of it
  // below.
  size_t length = PASSWORD_ANSWER_BYTES;
  // The first step to fail skips the rest, and the handle is closed either way.
  const bool ok = gcry_mac_setkey(mac, key, key_bytes) == 0 && gcry_mac_write(mac, data, data_bytes) == 0 &&
                  gcry_mac_read(mac, out, &length) == 0 && length == PASSWORD_ANSWER_BYTES;
  gcry_mac_close(mac);
  return ok;
}

bool password_answers_match(const uint8_t *a, const uint8_t *b) {
  uint8_t differ = 0;
  // Differences are gathered instead of returned at the first one, so that each call goes through
  // all 32 bytes.
  for (int i = 0; i < PASSWORD_ANSWER_BYTES; ++i) differ = static_cast<uint8_t>(differ | (a[i] ^ b[i]));
  return differ == 0;
}

void password_random(uint8_t *out, size_t bytes) {
  if (ready()) gcry_randomize(out, bytes, GCRY_STRONG_RANDOM);
}

bool PasswordKey::make(const char *password) {
  // Cleared first, so that a failed make leaves no earlier key in use.
  set = false;
  if (password == nullptr || password[0] == '\0') return false;
  set = password_derive(password, PASSWORD_SALT, sizeof PASSWORD_SALT, PASSWORD_ITERATIONS, key, sizeof key);
  return set;
}

bool PasswordKey::answer(const uint8_t *challenge, uint8_t *out) const {
  return set && password_hmac(key, sizeof key, challenge, PASSWORD_CHALLENGE_BYTES, out);
}

bool password_setting_is_key(const char *text) { return std::strncmp(text, "key:", 4) == 0; }

bool password_key_from_setting(const char *text, PasswordKey &out) {
  // A refused text leaves out not set, whatever it held before.
  out = PasswordKey{};
  // A kept key is exactly 4 + 2 * 32 = 68 characters long.
  if (!password_setting_is_key(text) || std::strlen(text) != PASSWORD_SETTING_MAX) return false;
  if (!read_hex(text + 4, out.key, sizeof out.key)) return false;
  out.set = true;
  return true;
}

PasswordKey password_key_of_setting(const char *text) {
  PasswordKey k;
  // A text that begins "key:" but has another length or a bad digit is taken as a password too.
  if (!password_key_from_setting(text, k)) k.make(text);
  return k;
}

void password_key_to_setting(const PasswordKey &k, char *out, size_t size) {
  char text[PASSWORD_SETTING_MAX + 1] = "key:";
  size_t n = 4;
  // Each byte adds two digits, so n goes from 4 to 68; the last byte is written at 66 with 3 bytes
  // left, just enough for its digits and the terminator.
  for (uint8_t b : k.key) n += static_cast<size_t>(std::snprintf(text + n, sizeof text - n, "%02x", b));
  // The whole text needs a size of at least 69; snprintf cuts it to fit a smaller one.
  std::snprintf(out, size, "%s", text);
}
