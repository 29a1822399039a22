// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "game/controls.h"
#include "ui/name_entry.h"

class IniFile;

// The settings after defaults and validation.
struct Settings {
  bool windowed;
  int depth;
  int broadcast_port;
  int server_port;
  int fps;     // frames a second the loops are paced to; 0 runs them unpaced
  int volume;  // 0 to 255; 0 is silence without even a sound driver's voices
  int scale;   // whole factor of the 800x600 picture on screen; 0 picks the largest that fits
  int bots;       // computer tanks in practice, 1..7
  int bot_level;  // their level in practice, kBotEasy..kBotHard (app/command_line.h)
  // "peers": addresses or names, comma-separated, that a search asks
  // directly besides its broadcast; empty when the key is missing (it is
  // not added to the file).
  char peers[256];
  // "password": the game password (net/password.h) as the file keeps it,
  // the key form ("key:" and 64 hex digits) once read: a password typed
  // into the file is put back as its key. Empty (and not added): none.
  char password[80];
  // The match a copy hosts: hits that win (0: none) and minutes (0: none).
  int score_limit;
  int time_limit;
  // "teams": 2 splits the players of a game this copy hosts into two
  // teams; 0 (the default) or 1 is every player for themselves.
  int teams;
  // "ready": 1 holds each match of a game this copy keeps until every
  // player has pressed R (game/ready.h); 0 (the default) starts at once.
  bool ready;
  // "key_<action>", "joystick", "joy_fire", "joy_stop", "joy_deadzone":
  // each read when present and never added, so a file without them keeps
  // its shape; a value that cannot be used gives that one the default.
  ControlSettings controls;
  int replays;  // "replays": recordings kept in replays/, newest first; 0 records nothing
  bool marks;  // "marks": the slot numbers on the tanks and in the panel; on unless 0
  // "name": the name last used, offered again on the name screen; empty
  // when the key is missing or empty. Written once a name is used.
  char name[PLAYER_NAME_MAX + 1];
};

enum : int { kDefaultFps = 100, kMaxFps = 1000, kDefaultVolume = 192, kMaxVolume = 255, kMaxScale = 4 };
enum : int { kDefaultPracticeBots = 3 };
enum : int { kDefaultReplays = 20, kMaxReplays = 10000 };
enum : int { kDefaultBroadcastPort = 17500, kDefaultServerPort = 17501 };


// Reads "mode", then "botlevel", "bots", "scale", "volume" and "fps", then
// "depth", "broadcastport" and "serverport", adding each missing key with
// its default. The order makes a fresh file list the four original keys
// first and the newer ones after them, oldest first. The controls,
// "marks", "replays", the match limits and "name" are read when present
// and never added. Every value the game cannot use (a number that is not
// a whole number in its range, an unknown level or key name) is named
// with the default taken instead in one line on standard error, and the
// default replaces it in the file. Does not save.
Settings read_settings(IniFile &ini);
