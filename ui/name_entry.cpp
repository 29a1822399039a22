// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/name_entry.h"

#include <allegro.h>

#include <cstring>

#include "assets/font_registry.h"
#include "assets/sprite_registry.h"
#include "platform/alfont.h"
#include "platform/window_hooks.h"
#include "support/frame_pacer.h"
#include "support/services.h"
#include "ui/controls_screen.h"
#include "ui/text_fit.h"
#include "ui/viewport.h"

// Edits a name in place, one key at a time, and runs the screen on which it is typed. Each pass of
// the screen's loop feeds the queued keys through the editor, redraws the whole picture into a
// buffer and copies that to the screen. The editor keeps no state but the text itself; the loop
// turns its results into the flags that end the screen or show the warning.
NameKey name_screen_key(char *name, int key) {
  const int c = key & 0xff;
  size_t length = std::strlen(name);
  if (c == 27) return NAME_LEAVE;
  if (c == 13) return length > 0 ? NAME_CONFIRMED : NAME_MISSING;
  if (c == 8 && length > 0) name[--length] = '\0';
  if ((key & ~0xff) == (KEY_DEL << 8)) {
    name[0] = '\0';
    length = 0;
  }
  // Printable ASCII only. At 14 characters the new one goes to index 14 and the terminator to 15,
  // the last of the 16 bytes; at 15 it is ignored.
  if (c >= 32 && c <= 126 && length < PLAYER_NAME_MAX) {
    name[length] = static_cast<char>(c);
    name[length + 1] = '\0';
  }
  return NAME_EDITED;
}

// Paints over what the last pass drew; with no background picture the buffer is cleared instead,
// and with no title font the title is left out.
void draw_front_backdrop(BITMAP *buffer) {
  BITMAP *background = g_sprites->current_bitmap("background");
  if (background != nullptr)
    blit(background, buffer, 0, 0, 0, 0, PICTURE_W, PICTURE_H);
  else
    clear_bitmap(buffer);
  if (ALFONT_FONT *title = g_fonts->find_font("vorpex72"))
    alfont_textprintf_centre_aa_ex(buffer, title, PICTURE_W / 2, 70, makecol(40, 40, 255), -1, "Armorlink 0.6.1");
}

// practice and watch are only ever set to true here, so the caller must initialise them. On
// leaving, name keeps whatever was typed so far.
bool enter_player_name(char *name, int fps, bool *practice, bool *watch) {
  install_close_button();
  BITMAP *buffer = create_bitmap(PICTURE_W, PICTURE_H);
  // Cuts a longer offered name to 15 characters, so the length taken for each key stays in range.
  name[PLAYER_NAME_MAX] = '\0';
  clear_keybuf();
  const int white = makecol(255, 255, 255);
  const int grey = makecol(200, 200, 200);
  const int warning = makecol(255, 220, 90);
  bool confirmed = false, leave = false, missing = false;
  MonotonicClock monotonic;
  FramePacer pacer(fps, monotonic);
  pacer.start();
  while (!confirmed && !leave && !close_requested()) {
    // The sleep opens the pass, so the keys are read right after it and a
    // confirmed name returns without waiting.
    pacer.wait();
    while (keypressed() && !confirmed && !leave) {
      const int key = readkey();
      if ((key >> 8) == KEY_F3) {
        run_controls_screen(fps);
        // Keys left over from the controls screen must not land in the name.
        clear_keybuf();
        break;
      }
      if (practice != nullptr && (key >> 8) == KEY_F2) {
        if (name[0] == '\0') std::strcpy(name, "Player");
        *practice = true;
        confirmed = true;
        continue;
      }
      // Watching needs no name: nobody sees a watcher's.
      if (watch != nullptr && (key >> 8) == KEY_F4) {
        *watch = true;
        confirmed = true;
        continue;
      }
      switch (name_screen_key(name, key)) {
        case NAME_CONFIRMED: confirmed = true; break;
        case NAME_LEAVE: leave = true; break;
        case NAME_MISSING: missing = true; break;
        // The warning goes once there is a character; Backspace on an empty name also counts as
        // edited, but leaves it showing.
        case NAME_EDITED: if (name[0] != '\0') missing = false; break;
      }
    }
    // Without a buffer nothing is drawn, yet the keys still work.
    if (buffer == nullptr) continue;
    draw_front_backdrop(buffer);
    alfont_textprintf_centre_aa_ex(buffer, g_fonts->find_font("kelmor32"), PICTURE_W / 2, 250,
                                   white, -1, "Enter your player name:");
    // Up to the arena's edge, however wide the letters.
    const char *name_font = font_that_fits(name, "kelmor32", 600 - 310);
    alfont_textprintf_aa_ex(buffer, g_fonts->find_font(name_font), 310, 280 + line_offset("kelmor32", name_font),
                            white, -1, "%s", name);
    if (missing)
      // Under the name's band, centred on the arena as the lines below.
      alfont_textprintf_centre_aa_ex(buffer, g_fonts->find_font("kelmor20"), PICTURE_W / 2 - 95, 345, warning, -1,
                                     "A name is needed: type one, then press Enter");
    if (practice != nullptr) {
      alfont_textprintf_centre_aa_ex(buffer, g_fonts->find_font("kelmor20"), PICTURE_W / 2 - 95, 460, grey, -1,
                                     watch != nullptr ? "F2: practice against computer tanks   F4: watch"
                                                      : "F2: practice against computer tanks");
    }
    alfont_textprintf_centre_aa_ex(buffer, g_fonts->find_font("kelmor20"), PICTURE_W / 2 - 95, 490, grey, -1,
                                   "F3: keys and controls   Escape: leave");
    g_viewport.copy_whole(buffer, screen);
  }
  if (buffer != nullptr) destroy_bitmap(buffer);
  return confirmed;
}
