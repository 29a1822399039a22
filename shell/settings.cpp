// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/settings.h"

#include <cstring>

#include "shell/ini_file.h"

CommandLine parse_command_line(int argc, const char *const *argv) {
  CommandLine result{};
  result.broadcast = true;
  if (argc >= 3 && strncmp(argv[1], "-s", 2) == 0) {
    strncpy(result.server_address, argv[2], sizeof result.server_address - 1);
    result.server_address[sizeof result.server_address - 1] = '\0';
    result.broadcast = false;
  }
  return result;
}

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
  // ends up first: read here, these three land after the original four in
  // a fresh file, and just below the first line in an older one.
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
  return s;
}
