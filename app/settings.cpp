// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"
#include "game/match.h"
#include "support/ini_file.h"

namespace {

// A number key whose values outside lo..hi are replaced by its default.
int ranged_number(IniFile &ini, const char *key, int fallback, int lo, int hi) {
  if (!ini.has_key(key)) {
    ini.add_number(key, fallback);
    return fallback;
  }
  int n = ini.get_number(key);
  if (n < lo || n > hi) {
    ini.set_number(key, fallback);
    return fallback;
  }
  return n;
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
    ini.set_string("botlevel", fallback);
    return kBotEasy;
  }
  return level;
}

// A key that is only read: its value when it is a whole number in lo..hi,
// else the fallback, with a line saying so when the key was there.
int optional_number(const IniFile &ini, const char *key, int fallback, int lo, int hi) {
  if (!ini.has_key(key)) return fallback;
  const char *text = ini.get_string(key);
  char *end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < lo || n > hi) {
    std::fprintf(stderr, "armorlink: %s=%s is not a number from %d to %d; using %d\n", key, text, lo, hi,
                 fallback);
    return fallback;
  }
  return static_cast<int>(n);
}

// Two actions on one key, as the controls screen refuses them: the later
// action that the file set gives way (or the earlier, when the later one
// has its default), and keeps its default, with a line saying so.
void refuse_clashing_keys(const IniFile &ini, KeyBindings &keys, const bool from_file[ACTION_COUNT]) {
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
    refused[loser] = true;
  }
}

ControlSettings read_controls(const IniFile &ini) {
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

  if (ini.has_key("depth")) {
    s.depth = ini.get_number("depth");
    if (s.depth != 8 && s.depth != 15 && s.depth != 16 && s.depth != 24 && s.depth != 32) {
      ini.set_number("depth", 32);
      s.depth = 32;
    }
  } else {
    ini.add_number("depth", 32);
    s.depth = 32;
  }

  if (ini.has_key("broadcastport")) {
    s.broadcast_port = ini.get_number("broadcastport");
  } else {
    ini.add_number("broadcastport", 17500);
    s.broadcast_port = 17500;
  }

  if (ini.has_key("serverport")) {
    s.server_port = ini.get_number("serverport");
  } else {
    ini.add_number("serverport", 17501);
    s.server_port = 17501;
  }

  // The match limits, like "peers", are read when present and not added:
  // a file written before them stays as it was.
  s.score_limit = optional_number(ini, "scorelimit", MATCH_DEFAULT_SCORE_LIMIT, 0, 9999);
  s.time_limit = optional_number(ini, "timelimit", MATCH_DEFAULT_TIME_LIMIT, 0, 999);
  if (ini.has_key("peers")) std::snprintf(s.peers, sizeof s.peers, "%s", ini.get_string("peers"));
  s.controls = read_controls(ini);
  s.marks = optional_number(ini, "marks", 1, 0, 1) != 0;
  s.replays = optional_number(ini, "replays", kDefaultReplays, 0, kMaxReplays);
  return s;
}
