// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Which keys do what. Every action takes one or two keys, named as Allegro
// names them (UP, RCONTROL, W, SPACE ...), in any letter case.
#include <cstddef>

struct KeySet;

enum ControlAction {
  ACTION_UP,
  ACTION_DOWN,
  ACTION_LEFT,
  ACTION_RIGHT,
  ACTION_STOP,
  ACTION_FIRE,
  ACTION_CHAT,
  ACTION_SCREENSHOT,
  ACTION_LEAVE,
  ACTION_COUNT
};

enum { KEYS_PER_ACTION = 2 };

struct KeyBindings {
  // Allegro scancodes; 0 where an action has fewer keys.
  int keys[ACTION_COUNT][KEYS_PER_ACTION];
};

// The keys the game always had: arrows, Shift, Ctrl, Enter, Print Screen, Escape.
KeyBindings default_key_bindings();

// "up", "fire" ...; the settings key is "key_" and this.
const char *action_name(int action);

// The scancode for a key name, whatever its case; 0 for no known key.
int key_from_name(const char *name);
// The upper-case name of a scancode; "" for none.
const char *key_name(int scancode);

// "UP" or "LCONTROL,RCONTROL" (commas or spaces between): false, with out
// untouched, unless it names one or two known keys.
bool parse_key_list(const char *text, int out[KEYS_PER_ACTION]);
// The keys as parse_key_list reads them back.
void format_key_list(const int keys[KEYS_PER_ACTION], char *out, size_t size);

// The action a key is bound to, skipping `except`; -1 for none.
int action_of_key(const KeyBindings &bindings, int scancode, int except);

// A readkey() value as the chat line takes it: every key still types what
// it types, whatever it also does in the game; a chat key becomes an Enter
// that sends the line, and Enter sends only while it is a chat key.
int chat_key(const KeyBindings &bindings, int key);

// Whether a key types a character into the chat line (letters, digits,
// Space, punctuation, the keypad's).
bool key_types_text(int scancode);
// Chat mode: some action is bound to a key that types. Then the chat line
// is opened first (by Enter or a chat key), keys type while it is open and
// play while it is closed, so that no key both types and acts.
bool chat_mode_needed(const KeyBindings &bindings);
// In chat mode, what a frame hands the chat line: CHAT_KEY_OPEN for the
// key that opens it, and while it is open every key as it types, Enter
// and a chat key that types nothing sending the line.
enum { CHAT_KEY_OPEN = 0x0001 };  // no key gives scancode 0 with a character
// In chat mode with the line closed: R, bound to no action, says the
// player is ready while a match waits (game/ready.h).
enum { CHAT_KEY_READY = 0x0002 };
int chat_open_key(const KeyBindings &bindings, int key);

// Held now, or tapped since the previous frame, on any key of the action.
bool action_down(const KeyBindings &bindings, int action, const KeySet &taps);
