// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/key_bindings.h"

#include <allegro.h>
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "game/controls.h"

namespace {

// Translates key names to Allegro scancodes and back, and answers questions about a set of
// bindings: which action a key serves, whether it is down, and how a key press reaches the chat
// line. Both directions of translation scan one table, so a key without an entry there cannot be
// named. Scancode 0 stands for no key, both in an empty binding slot and as the result of a failed
// name lookup, so the searches through bindings must keep it from matching. No mutable state is
// kept; callers pass the bindings in.
struct KeyNameEntry {
  const char *name;
  int scancode;
};

// Our own table rather than scancode_to_name(): under X11 that one answers
// with the X keysym names, which differ from the names the file uses.
#define KEY_ENTRY(n) {#n, KEY_##n}
// The macro makes the name from whatever follows KEY_, so KEY_ENTRY(0_PAD) pairs "0_PAD" with
// KEY_0_PAD.
const KeyNameEntry kKeyNames[] = {
    KEY_ENTRY(A),         KEY_ENTRY(B),        KEY_ENTRY(C),          KEY_ENTRY(D),
    KEY_ENTRY(E),         KEY_ENTRY(F),        KEY_ENTRY(G),          KEY_ENTRY(H),
    KEY_ENTRY(I),         KEY_ENTRY(J),        KEY_ENTRY(K),          KEY_ENTRY(L),
    KEY_ENTRY(M),         KEY_ENTRY(N),        KEY_ENTRY(O),          KEY_ENTRY(P),
    KEY_ENTRY(Q),         KEY_ENTRY(R),        KEY_ENTRY(S),          KEY_ENTRY(T),
    KEY_ENTRY(U),         KEY_ENTRY(V),        KEY_ENTRY(W),          KEY_ENTRY(X),
    KEY_ENTRY(Y),         KEY_ENTRY(Z),        KEY_ENTRY(0),          KEY_ENTRY(1),
    KEY_ENTRY(2),         KEY_ENTRY(3),        KEY_ENTRY(4),          KEY_ENTRY(5),
    KEY_ENTRY(6),         KEY_ENTRY(7),        KEY_ENTRY(8),          KEY_ENTRY(9),
    KEY_ENTRY(0_PAD),     KEY_ENTRY(1_PAD),    KEY_ENTRY(2_PAD),      KEY_ENTRY(3_PAD),
    KEY_ENTRY(4_PAD),     KEY_ENTRY(5_PAD),    KEY_ENTRY(6_PAD),      KEY_ENTRY(7_PAD),
    KEY_ENTRY(8_PAD),     KEY_ENTRY(9_PAD),    KEY_ENTRY(F1),         KEY_ENTRY(F2),
    KEY_ENTRY(F3),        KEY_ENTRY(F4),       KEY_ENTRY(F5),         KEY_ENTRY(F6),
    KEY_ENTRY(F7),        KEY_ENTRY(F8),       KEY_ENTRY(F9),         KEY_ENTRY(F10),
    KEY_ENTRY(F11),       KEY_ENTRY(F12),      KEY_ENTRY(ESC),        KEY_ENTRY(TILDE),
    KEY_ENTRY(MINUS),     KEY_ENTRY(EQUALS),   KEY_ENTRY(BACKSPACE),  KEY_ENTRY(TAB),
    KEY_ENTRY(OPENBRACE), KEY_ENTRY(CLOSEBRACE), KEY_ENTRY(ENTER),    KEY_ENTRY(COLON),
    KEY_ENTRY(QUOTE),     KEY_ENTRY(BACKSLASH), KEY_ENTRY(BACKSLASH2), KEY_ENTRY(COMMA),
    KEY_ENTRY(STOP),      KEY_ENTRY(SLASH),    KEY_ENTRY(SPACE),      KEY_ENTRY(INSERT),
    KEY_ENTRY(DEL),       KEY_ENTRY(HOME),     KEY_ENTRY(END),        KEY_ENTRY(PGUP),
    KEY_ENTRY(PGDN),      KEY_ENTRY(LEFT),     KEY_ENTRY(RIGHT),      KEY_ENTRY(UP),
    KEY_ENTRY(DOWN),      KEY_ENTRY(SLASH_PAD), KEY_ENTRY(ASTERISK),  KEY_ENTRY(MINUS_PAD),
    KEY_ENTRY(PLUS_PAD),  KEY_ENTRY(DEL_PAD),  KEY_ENTRY(ENTER_PAD),  KEY_ENTRY(PRTSCR),
    KEY_ENTRY(PAUSE),     KEY_ENTRY(EQUALS_PAD), KEY_ENTRY(BACKQUOTE), KEY_ENTRY(SEMICOLON),
    KEY_ENTRY(LSHIFT),    KEY_ENTRY(RSHIFT),   KEY_ENTRY(LCONTROL),   KEY_ENTRY(RCONTROL),
    KEY_ENTRY(ALT),       KEY_ENTRY(ALTGR),    KEY_ENTRY(LWIN),       KEY_ENTRY(RWIN),
    KEY_ENTRY(MENU),      KEY_ENTRY(SCRLOCK),  KEY_ENTRY(NUMLOCK),    KEY_ENTRY(CAPSLOCK),
};
#undef KEY_ENTRY

// Indexed by ControlAction, so the order must follow that enum. An action added there without a
// name here leaves a null pointer, which action_name() would hand out.
const char *const kActionNames[ACTION_COUNT] = {"up",   "down", "left",       "right", "stop",
                                                "fire", "chat", "screenshot", "leave"};

// The terminating zero is not a separator, so the loop in parse_key_list() that skips separators
// stops at the end of the text.
bool is_separator(char c) { return c == ',' || c == ' ' || c == '\t'; }

}  // namespace

KeyBindings default_key_bindings() {
  // Zero-filling marks every second slot as empty unless it is set below.
  KeyBindings b{};
  b.keys[ACTION_UP][0] = KEY_UP;
  b.keys[ACTION_DOWN][0] = KEY_DOWN;
  b.keys[ACTION_LEFT][0] = KEY_LEFT;
  b.keys[ACTION_RIGHT][0] = KEY_RIGHT;
  b.keys[ACTION_STOP][0] = KEY_LSHIFT;
  b.keys[ACTION_STOP][1] = KEY_RSHIFT;
  b.keys[ACTION_FIRE][0] = KEY_LCONTROL;
  b.keys[ACTION_FIRE][1] = KEY_RCONTROL;
  b.keys[ACTION_CHAT][0] = KEY_ENTER;
  b.keys[ACTION_SCREENSHOT][0] = KEY_PRTSCR;
  b.keys[ACTION_LEAVE][0] = KEY_ESC;
  return b;
}

const char *action_name(int action) {
  return action >= 0 && action < ACTION_COUNT ? kActionNames[action] : "";
}

int key_from_name(const char *name) {
  if (name == nullptr) return 0;
  for (const KeyNameEntry &e : kKeyNames) {
    if (strcasecmp(e.name, name) == 0) return e.scancode;
  }
  return 0;
}

const char *key_name(int scancode) {
  for (const KeyNameEntry &e : kKeyNames) {
    if (e.scancode == scancode) return e.name;
  }
  return "";
}

bool parse_key_list(const char *text, int out[KEYS_PER_ACTION]) {
  if (text == nullptr) return false;
  int found[KEYS_PER_ACTION] = {0, 0};
  int count = 0;
  const char *p = text;
  for (;;) {
    while (is_separator(*p)) ++p;
    if (*p == '\0') break;
    const char *start = p;
    while (*p != '\0' && !is_separator(*p)) ++p;
    char word[32];
    const size_t length = static_cast<size_t>(p - start);
    // Checked before the lookup, so a third word fails even when it repeats a key: "A,B,A" is
    // refused, while "A,A,B" gives A and B.
    if (length >= sizeof word || count == KEYS_PER_ACTION) return false;
    std::memcpy(word, start, length);
    word[length] = '\0';
    const int code = key_from_name(word);
    if (code == 0) return false;
    // "UP,up" ends as KEY_UP and 0, since the repeat does not use up the second slot.
    if (count == 1 && found[0] == code) continue;  // the same key twice is that key once
    found[count++] = code;
  }
  if (count == 0) return false;
  out[0] = found[0];
  out[1] = found[1];
  return true;
}

void format_key_list(const int keys[KEYS_PER_ACTION], char *out, size_t size) {
  if (size == 0) return;
  out[0] = '\0';
  if (keys[0] != 0 && keys[1] != 0) {
    std::snprintf(out, size, "%s,%s", key_name(keys[0]), key_name(keys[1]));
  } else if (keys[0] != 0 || keys[1] != 0) {
    // A lone key may sit in either slot; the text does not keep which one it was.
    std::snprintf(out, size, "%s", key_name(keys[0] != 0 ? keys[0] : keys[1]));
  }
}

int action_of_key(const KeyBindings &bindings, int scancode, int except) {
  // Without this, 0 would match the first action that has an empty slot.
  if (scancode <= 0) return -1;
  for (int a = 0; a < ACTION_COUNT; ++a) {
    // Lets a caller ask whether another action already holds a key; with -1 no action is skipped.
    // If several hold it, the lowest action number wins.
    if (a == except) continue;
    for (int k : bindings.keys[a]) {
      if (k == scancode) return a;
    }
  }
  return -1;
}

int chat_key(const KeyBindings &bindings, int key) {
  // readkey() puts the character in the low byte and the scancode above it.
  const int scancode = (key >> 8) & 0x7f;
  bool sends = false;
  for (int k : bindings.keys[ACTION_CHAT]) sends = sends || (k != 0 && k == scancode);
  // The character is replaced by the 13 on which Game::edit_chat_line() sends. With chat on T,
  // 0x1474 (T with 't') becomes 0x140d.
  if (sends) return (scancode << 8) | '\r';
  // An Enter that is no chat key loses its character, so the line editor neither sends nor types
  // anything for it.
  if ((key & 0xff) == '\r') return scancode << 8;
  return key;
}

bool key_types_text(int scancode) {
  // Allegro numbers the letters, the digits and the keypad digits consecutively, so one range
  // covers them; the other typing keys are listed below.
  if (scancode >= KEY_A && scancode <= KEY_9_PAD) return true;
  static const int typing[] = {KEY_TILDE,   KEY_MINUS,      KEY_EQUALS,   KEY_OPENBRACE, KEY_CLOSEBRACE, KEY_COLON,
                               KEY_QUOTE,   KEY_BACKSLASH,  KEY_BACKSLASH2, KEY_COMMA,   KEY_STOP,       KEY_SLASH,
                               KEY_SPACE,   KEY_SLASH_PAD,  KEY_ASTERISK, KEY_MINUS_PAD, KEY_PLUS_PAD,   KEY_DEL_PAD,
                               KEY_ABNT_C1, KEY_YEN,        KEY_AT,       KEY_CIRCUMFLEX, KEY_COLON2,    KEY_EQUALS_PAD,
                               KEY_BACKQUOTE, KEY_SEMICOLON};
  for (int k : typing)
    if (k == scancode) return true;
  return false;
}

// One typing key on any action is enough: fire on SPACE turns chat mode on, while the default
// bindings leave it off.
bool chat_mode_needed(const KeyBindings &bindings) {
  for (const auto &keys : bindings.keys)
    for (int k : keys)
      if (k != 0 && key_types_text(k)) return true;
  return false;
}

int chat_open_key(const KeyBindings &bindings, int key) {
  const int scancode = (key >> 8) & 0x7f;
  // Unlike in chat_key(), Enter keeps its character here even when bound to nothing, so a line can
  // be sent when the only chat key is a letter.
  if ((key & 0xff) == '\r') return key;
  bool chat = false;
  for (int k : bindings.keys[ACTION_CHAT]) chat = chat || (k != 0 && k == scancode);
  // A chat key that types (T, say) types; Enter sends.
  if (chat && !key_types_text(scancode)) return (scancode << 8) | '\r';
  return key;
}

bool action_down(const KeyBindings &bindings, int action, const KeySet &taps) {
  for (int k : bindings.keys[action]) {
    // Skips empty slots and keeps the scancode below KEY_MAX, the size of Allegro's key table. The
    // action itself is not checked and must be below ACTION_COUNT.
    if (k > 0 && k < KEY_MAX && key_down(k, taps)) return true;
  }
  return false;
}
