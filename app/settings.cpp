// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"
#include "game/match.h"
#include "net/password.h"
#include "support/ini_file.h"

namespace {

// The whole number a value holds (spaces around it allowed), or false for
// anything else: "abc" or "60fps" are mistakes to be told of, not 0 or 60.
bool whole_number(const char *text, long *out) {
  char *end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  if (end == text || errno != 0) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  *out = n;
  return true;
}

// A value that cannot be used: one line naming the key, its value and the
// default taken instead, which the file then holds too.
void refuse_number(IniFile &ini, const char *key, const char *why, int fallback) {
  std::fprintf(stderr, "armorlink: %s=%s %s; using %d\n", key, ini.get_string(key), why, fallback);
  ini.set_number(key, fallback);
}

// A number key in lo..hi. A missing one is added with its default when
// `added` (the keys every start writes), else only read.
int number_key(IniFile &ini, const char *key, int fallback, int lo, int hi, bool added) {
  if (!ini.has_key(key)) {
    if (added) ini.add_number(key, fallback);
    return fallback;
  }
  long n = 0;
  if (!whole_number(ini.get_string(key), &n) || n < lo || n > hi) {
    char why[64];
    std::snprintf(why, sizeof why, "is not a number from %d to %d", lo, hi);
    refuse_number(ini, key, why, fallback);
    return fallback;
  }
  return static_cast<int>(n);
}

int ranged_number(IniFile &ini, const char *key, int fallback, int lo, int hi) {
  return number_key(ini, key, fallback, lo, hi, true);
}

int optional_number(IniFile &ini, const char *key, int fallback, int lo, int hi) {
  return number_key(ini, key, fallback, lo, hi, false);
}

// "botlevel": one of the level names; anything else is replaced by easy.
int level_key(IniFile &ini) {
  const char *fallback = bot_level_text(kBotEasy);
  if (!ini.has_key("botlevel")) {
    ini.add_string("botlevel", fallback);
    return kBotEasy;
  }
  int level = bot_level_from_text(ini.get_string("botlevel"));
  if (level < 0) {
    std::fprintf(stderr, "armorlink: botlevel=%s is not easy, normal or hard; using %s\n",
                 ini.get_string("botlevel"), fallback);
    ini.set_string("botlevel", fallback);
    return kBotEasy;
  }
  return level;
}

// "depth": one of the depths a screen can have.
int depth_key(IniFile &ini) {
  if (!ini.has_key("depth")) {
    ini.add_number("depth", 32);
    return 32;
  }
  long n = 0;
  if (!whole_number(ini.get_string("depth"), &n) || (n != 8 && n != 15 && n != 16 && n != 24 && n != 32)) {
    refuse_number(ini, "depth", "is not 8, 15, 16, 24 or 32", 32);
    return 32;
  }
  return static_cast<int>(n);
}

// "name": the name last typed on the name screen; none when missing or
// empty. A name the screen could not have taken is refused like any value.
void name_key(IniFile &ini, char *out, size_t size) {
  out[0] = '\0';
  if (!ini.has_key("name")) return;
  const char *text = ini.get_string("name");
  const size_t length = std::strlen(text);
  bool printable = length <= PLAYER_NAME_MAX;
  for (const char *c = text; *c; ++c)
    if (*c < 32 || *c > 126) printable = false;
  if (!printable) {
    std::fprintf(stderr, "armorlink: name=%s is not a name of 1 to %d printable characters; using none\n", text,
                 int(PLAYER_NAME_MAX));
    ini.set_string("name", "");
    return;
  }
  std::snprintf(out, size, "%s", text);
}

// Two actions on one key, as the controls screen refuses them: the later
// action that the file set gives way (or the earlier, when the later one
// has its default), and keeps its default, with a line saying so.
void refuse_clashing_keys(IniFile &ini, KeyBindings &keys, const bool from_file[ACTION_COUNT]) {
  const KeyBindings defaults = default_key_bindings();
  bool refused[ACTION_COUNT] = {};
  for (int round = 0; round < ACTION_COUNT; ++round) {
    int loser = -1, holder = -1, clash_key = 0;
    for (int a = 0; a < ACTION_COUNT && loser < 0; ++a) {
      for (int b = a + 1; b < ACTION_COUNT && loser < 0; ++b) {
        for (int k : keys.keys[b]) {
          if (k == 0 || (k != keys.keys[a][0] && k != keys.keys[a][1])) continue;
          if (from_file[b] && !refused[b]) {
            loser = b, holder = a;
          } else if (from_file[a] && !refused[a]) {
            loser = a, holder = b;
          } else {
            continue;
          }
          clash_key = k;
          break;
        }
      }
    }
    if (loser < 0) return;
    char fallback[48];
    format_key_list(defaults.keys[loser], fallback, sizeof fallback);
    char setting[32];
    std::snprintf(setting, sizeof setting, "key_%s", action_name(loser));
    std::fprintf(stderr, "armorlink: %s=%s: %s is already the key of %s; using %s\n", setting,
                 ini.get_string(setting), key_name(clash_key), action_name(holder), fallback);
    for (int i = 0; i < KEYS_PER_ACTION; ++i) keys.keys[loser][i] = defaults.keys[loser][i];
    ini.set_string(setting, fallback);
    refused[loser] = true;
  }
}

ControlSettings read_controls(IniFile &ini) {
  ControlSettings c;
  bool from_file[ACTION_COUNT] = {};
  for (int a = 0; a < ACTION_COUNT; ++a) {
    char key[32];
    std::snprintf(key, sizeof key, "key_%s", action_name(a));
    if (!ini.has_key(key)) continue;
    if (!parse_key_list(ini.get_string(key), c.keys.keys[a])) {
      char fallback[48];
      format_key_list(c.keys.keys[a], fallback, sizeof fallback);
      std::fprintf(stderr, "armorlink: %s=%s names no key or more than two; using %s\n", key,
                   ini.get_string(key), fallback);
      ini.set_string(key, fallback);
      continue;
    }
    from_file[a] = true;
  }
  refuse_clashing_keys(ini, c.keys, from_file);
  const PadSettings pad;
  c.pad.joystick = optional_number(ini, "joystick", pad.joystick, 0, 8);
  c.pad.fire_button = optional_number(ini, "joy_fire", pad.fire_button, 0, 32);
  c.pad.stop_button = optional_number(ini, "joy_stop", pad.stop_button, 0, 32);
  c.pad.deadzone = optional_number(ini, "joy_deadzone", pad.deadzone, 0, 95);
  return c;
}

// A password as typed is kept only until this start has read it: the file
// gets its key instead, which is all the game needs (net/password.h).
void password_key(IniFile &ini, char *out, size_t size) {
  out[0] = '\0';
  if (!ini.has_key("password")) return;
  const char *text = ini.get_string("password");
  PasswordKey k;
  if (password_key_from_setting(text, k)) {
    std::snprintf(out, size, "%s", text);
    return;
  }
  // Anything else is a password as typed, even one that begins "key:".
  k = password_key_of_setting(text);
  if (!k.set) return;
  password_key_to_setting(k, out, size);
  ini.set_string("password", out);
}

}  // namespace

Settings read_settings(IniFile &ini) {
  Settings s{};

  if (ini.has_key("mode")) {
    s.windowed = strcmp(ini.get_string("mode"), "windowed") == 0;
  } else {
    ini.add_string("mode", "windowed");
    s.windowed = true;
  }

  // A missing key goes in just below the first line, so the last one read
  // ends up first: read here, these land after the original four in a
  // fresh file (the newest last), and just below the first line in an
  // older one.
  s.bot_level = level_key(ini);
  s.bots = ranged_number(ini, "bots", kDefaultPracticeBots, kMinPracticeBots, kMaxPracticeBots);
  s.scale = ranged_number(ini, "scale", 0, 0, kMaxScale);
  s.volume = ranged_number(ini, "volume", kDefaultVolume, 0, kMaxVolume);
  s.fps = ranged_number(ini, "fps", kDefaultFps, 0, kMaxFps);
  s.depth = depth_key(ini);
  s.broadcast_port = ranged_number(ini, "broadcastport", kDefaultBroadcastPort, 1, 65535);
  s.server_port = ranged_number(ini, "serverport", kDefaultServerPort, 1, 65535);

  // The match limits, like "peers", are read when present and not added:
  // a file written before them stays as it was.
  s.score_limit = optional_number(ini, "scorelimit", MATCH_DEFAULT_SCORE_LIMIT, 0, 9999);
  s.time_limit = optional_number(ini, "timelimit", MATCH_DEFAULT_TIME_LIMIT, 0, 999);
  s.teams = optional_number(ini, "teams", 0, 0, 2);
  s.ready = optional_number(ini, "ready", 0, 0, 1) != 0;
  if (ini.has_key("peers")) std::snprintf(s.peers, sizeof s.peers, "%s", ini.get_string("peers"));
  password_key(ini, s.password, sizeof s.password);
  s.controls = read_controls(ini);
  s.marks = optional_number(ini, "marks", 1, 0, 1) != 0;
  s.replays = optional_number(ini, "replays", kDefaultReplays, 0, kMaxReplays);
  name_key(ini, s.name, sizeof s.name);
  return s;
}
