#pragma once
class IniFile;

// What the command line asks for.
struct CommandLine {
  bool broadcast;               // false when an address was given with -s
  char server_address[200];     // the address to ask, when one was given
};

// "-s ADDRESS" (any first argument beginning with -s counts) names the
// machine to ask; any other command line means a LAN broadcast search.
CommandLine parse_command_line(int argc, const char *const *argv);

// The four settings after defaults and validation.
struct Settings {
  bool windowed;
  int depth;
  int broadcast_port;
  int server_port;
};

// Reads "mode", "depth", "broadcastport" and "serverport" in that order,
// adding each missing key with its default and replacing a depth the game
// cannot run at by 32. Does not save.
Settings read_settings(IniFile &ini);
