// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The controls screen, reached with F3 from the name entry: every action
// with its keys; Up and Down choose one, Enter takes the next key pressed
// for it, Escape goes back and writes what changed to the settings file.
#include "game/key_bindings.h"

class IniFile;

struct ControlsScreen {
  KeyBindings keys;
  int chosen = 0;        // the action the arrow points at
  bool waiting = false;  // the next key pressed goes to the chosen action
  bool changed = false;
  bool done = false;
  char message[96] = "";  // the line under the list
};

// The line the screen shows while an action is on a key that types (chat
// mode, key_bindings.h); "" while none is.
const char *chat_mode_note(const KeyBindings &keys);

// One key pressed (an Allegro scancode), applied to the screen.
void controls_screen_press(ControlsScreen &s, int scancode);

// Writes every action's keys as "key_<action>" lines: a line that is there
// already takes the new keys, a missing one is added. Does not save.
void store_key_bindings(IniFile &ini, const KeyBindings &keys);

// Shows the screen until Escape (or the window's close button); the keys
// changed there are stored in g_settings, saved and taken into g_controls.
void run_controls_screen(int fps);
