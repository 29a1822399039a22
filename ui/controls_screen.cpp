// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/controls_screen.h"

#include <allegro.h>

#include <cstdio>
#include <cstring>

#include "assets/font_registry.h"
#include "assets/sprite_registry.h"
#include "game/controls.h"
#include "platform/alfont.h"
#include "platform/window_hooks.h"
#include "support/frame_pacer.h"
#include "support/ini_file.h"
#include "support/services.h"
#include "ui/text_fit.h"
#include "ui/viewport.h"

// Lets the player rebind keys on a copy of the bindings, which replaces the live ones only when
// the screen closes. Each pass of the loop takes the new presses, feeds them one by one to the
// press handler, which changes nothing but the ControlsScreen state, and then redraws the whole
// picture from that state. The handler has two modes: moving through the list, or waiting for the
// key of the chosen action. Once the loop ends, changed bindings go to the running game first and
// then to the settings file.
const char *chat_mode_note(const KeyBindings &keys) {
  return chat_mode_needed(keys) ? "A key here types: Enter opens the chat first" : "";
}

void controls_screen_press(ControlsScreen &s, int scancode) {
  if (s.done || scancode <= 0 || scancode >= KEY_MAX) return;
  const char *action = action_name(s.chosen);
  if (s.waiting) {
    // Escape is taken here before any binding, so it can never be bound from this screen; the old
    // keys are still in place because nothing is written until a key is accepted.
    if (scancode == KEY_ESC) {
      s.waiting = false;
      s.message[0] = '\0';
      return;
    }
    const int other = action_of_key(s.keys, scancode, s.chosen);
    if (other >= 0) {
      // The player keeps choosing: a key doing two things would do the
      // other one by surprise in the middle of a game.
      std::snprintf(s.message, sizeof s.message, "%s is already bound to %s; press another key", key_name(scancode),
                    action_name(other));
      // Still waiting, so the next press is tried for the same action.
      return;
    }
    s.keys.keys[s.chosen][0] = scancode;
    // The new key replaces the whole list: an action that had two keys ends with one.
    s.keys.keys[s.chosen][1] = 0;
    s.waiting = false;
    s.changed = true;
    std::snprintf(s.message, sizeof s.message, "%s is now %s", action, key_name(scancode));
    return;
  }
  switch (scancode) {
    case KEY_UP:
      // Adding ACTION_COUNT - 1 steps back without going negative: from 0 it gives the last
      // action, where (0 - 1) % ACTION_COUNT would be -1 and index outside the keys.
      s.chosen = (s.chosen + ACTION_COUNT - 1) % ACTION_COUNT;
      break;
    case KEY_DOWN:
      s.chosen = (s.chosen + 1) % ACTION_COUNT;
      break;
    case KEY_ENTER:
    case KEY_ENTER_PAD:
      s.waiting = true;
      std::snprintf(s.message, sizeof s.message, "Press the key for %s (Escape keeps it)", action_name(s.chosen));
      break;
    case KEY_ESC:
    // F3 leaves only from the list; while waiting it is handled above like other keys and can be
    // bound.
    case KEY_F3:
      s.done = true;
      break;
    default:
      break;
  }
}

void store_key_bindings(IniFile &ini, const KeyBindings &keys) {
  for (int a = 0; a < ACTION_COUNT; ++a) {
    char key[32], value[48];
    // The name shown on the screen is also part of the settings key, so rewording an action
    // changes which line is written.
    std::snprintf(key, sizeof key, "key_%s", action_name(a));
    format_key_list(keys.keys[a], value, sizeof value);
    if (!ini.set_string(key, value)) ini.add_string(key, value);
  }
}

namespace {

// The plate's inside, 140..660 less a margin, and the keys' column in it.
constexpr int kPlateInside = 500;
constexpr int kKeysX = 420;
// 230 pixels, ending 10 short of the plate's right edge at 660.
constexpr int kKeysWidth = 650 - kKeysX;

void draw_controls_screen(BITMAP *buffer, const ControlsScreen &s) {
  const int white = makecol(255, 255, 255);
  const int grey = makecol(200, 200, 200);
  const int chosen = makecol(255, 255, 0);
  clear_bitmap(buffer);
  BITMAP *background = g_sprites->current_bitmap("background");
  if (background != nullptr) blit(background, buffer, 0, 0, 0, 0, PICTURE_W, PICTURE_H);
  // A dark plate: the background's own light panel would swallow white text.
  rectfill(buffer, 140, 25, 660, 545, makecol(20, 24, 28));
  rect(buffer, 140, 25, 660, 545, grey);
  ALFONT_FONT *title = g_fonts->find_font("kelmor32");
  ALFONT_FONT *text = g_fonts->find_font("kelmor26");
  ALFONT_FONT *small = g_fonts->find_font("kelmor20");
  alfont_textprintf_centre_aa_ex(buffer, title, PICTURE_W / 2, 40, white, -1, "Controls");
  for (int a = 0; a < ACTION_COUNT; ++a) {
    // Rows share the space above the message at 440: index 8 starts at 388, index 9 at 424, so
    // check this spacing when adding actions.
    const int y = 100 + 36 * a;
    const int colour = a == s.chosen ? chosen : white;
    char keys[48];
    format_key_list(s.keys.keys[a], keys, sizeof keys);
    if (a == s.chosen) alfont_textprintf_aa_ex(buffer, text, 190, y, colour, -1, "%s", s.waiting ? "?" : ">");
    alfont_textprintf_aa_ex(buffer, text, 220, y, colour, -1, "%s", action_name(a));
    // Two long key names ("LCONTROL,RCONTROL") take a smaller size.
    const char *shown = keys[0] ? keys : "(none)";
    char fitted[48];
    cut_to_width(shown, "kelmor26", kKeysWidth, fitted, sizeof fitted);
    const char *font = font_that_fits(fitted, "kelmor26", kKeysWidth);
    alfont_textprintf_aa_ex(buffer, g_fonts->find_font(font), kKeysX, y + line_offset("kelmor26", font), colour, -1,
                            "%s", fitted);
  }
  char message[sizeof s.message];
  cut_to_width(s.message, "kelmor20", kPlateInside, message, sizeof message);
  alfont_textprintf_centre_aa_ex(buffer, g_fonts->find_font(font_that_fits(message, "kelmor20", kPlateInside)),
                                 PICTURE_W / 2, 440, chosen, -1, "%s", message);
  alfont_textprintf_centre_aa_ex(buffer, small, PICTURE_W / 2, 470, white, -1, "%s", chat_mode_note(s.keys));
  alfont_textprintf_centre_aa_ex(buffer, small, PICTURE_W / 2, 500, grey, -1,
                                 "Up, Down: choose   Enter: change   Escape: back");
}

}  // namespace

void run_controls_screen(int fps) {
  ControlsScreen s;
  s.keys = g_controls.keys;
  BITMAP *buffer = create_bitmap(PICTURE_W, PICTURE_H);
  MonotonicClock monotonic;
  FramePacer pacer(fps, monotonic);
  pacer.start();
  // Presses are read from the keyboard's own thread rather than readkey():
  // Shift, Ctrl and Alt alone never reach the key buffer, yet they are
  // keys a player may want.
  g_key_presses.take();
  while (!s.done && !close_requested()) {
    pacer.wait();
    const KeySet presses = g_key_presses.take();
    // A set keeps no press order, so keys from one pass are applied by ascending scancode, and
    // those after a closing key are dropped.
    for (int code = 1; code < KEY_MAX && !s.done; ++code) {
      if (presses.has(code)) controls_screen_press(s, code);
    }
    clear_keybuf();  // what the keys typed is not meant for the name
    // Without a buffer nothing is drawn, but presses are still handled, so Escape can end the
    // loop.
    if (buffer == nullptr) continue;
    draw_controls_screen(buffer, s);
    g_viewport.copy_whole(buffer, screen);
  }
  if (buffer != nullptr) destroy_bitmap(buffer);
  // Closing the window also comes through here, so bindings changed before that are kept too.
  if (!s.changed) return;
  g_controls.keys = s.keys;
  if (g_settings != nullptr) {
    store_key_bindings(*g_settings, s.keys);
    g_settings->save();
  }
}
