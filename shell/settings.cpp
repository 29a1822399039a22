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

Settings read_settings(IniFile &ini) {
  Settings s{};

  if (ini.has_key("mode")) {
    s.windowed = strcmp(ini.get_string("mode"), "windowed") == 0;
  } else {
    ini.add_string("mode", "windowed");
    s.windowed = true;
  }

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
