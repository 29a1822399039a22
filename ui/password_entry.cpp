// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/password_entry.h"

#include <allegro.h>

#include <cstdio>
#include <cstring>

#include "assets/font_registry.h"
#include "platform/alfont.h"
#include "platform/window_hooks.h"
#include "support/frame_pacer.h"
#include "support/services.h"
#include "ui/name_entry.h"
#include "ui/text_fit.h"
#include "ui/viewport.h"

// Edits a password in place, one key at a time, and runs the screen that asks for it. Each pass of
// the loop handles the queued keys, then repaints the picture with a masked copy in place of the
// typed text. Only a confirmed password is left in the caller's buffer; going back or closing the
// window zeroes it.
PasswordKeyResult password_screen_key(char *typed, int key) {
  const int c = key & 0xff;
  size_t length = std::strlen(typed);
  if (c == 27) return PASSWORD_BACK;
  if (c == 13) return length > 0 ? PASSWORD_CONFIRMED : PASSWORD_MISSING;
  if (c == 8 && length > 0) typed[--length] = '\0';
  if ((key & ~0xff) == (KEY_DEL << 8)) {
    // Zeroes every typed character, not just the first, so no tail stays behind the terminator.
    std::memset(typed, 0, length);
    length = 0;
  }
  // The 63rd character goes to index 62 and the terminator to 63, which fills the 64 bytes.
  if (c >= 32 && c <= 126 && length < PASSWORD_TYPED_MAX) {
    typed[length] = static_cast<char>(c);
    typed[length + 1] = '\0';
  }
  return PASSWORD_EDITED;
}

void password_masked(const char *typed, char *out, size_t size) {
  // There is no room even for a terminator, and size - 1 below would wrap round to a huge count.
  if (size == 0) return;
  size_t n = std::strlen(typed);
  // Longer text gets fewer stars: a size of 8 shows at most seven.
  if (n > size - 1) n = size - 1;
  std::memset(out, '*', n);
  out[n] = '\0';
}

bool enter_game_password(char *typed, const char *game, const char *refusal, int fps) {
  install_close_button();
  BITMAP *buffer = create_bitmap(PICTURE_W, PICTURE_H);
  // Starts empty whatever the caller passes, so an earlier attempt is not offered again.
  typed[0] = '\0';
  clear_keybuf();
  const int white = makecol(255, 255, 255);
  const int grey = makecol(200, 200, 200);
  const int warning = makecol(255, 220, 90);
  bool confirmed = false, back = false, missing = false;
  MonotonicClock monotonic;
  FramePacer pacer(fps, monotonic);
  pacer.start();
  char asks[120];
  // The name is cut at 60 characters, so the sentence takes at most 84 bytes with its terminator
  // and its ending is not lost.
  std::snprintf(asks, sizeof asks, "The game at %.60s is private", game);
  while (!confirmed && !back && !close_requested()) {
    pacer.wait();
    // Stops at the key that confirms or goes back; later keys stay in the queue.
    while (keypressed() && !confirmed && !back) {
      switch (password_screen_key(typed, readkey())) {
        case PASSWORD_CONFIRMED: confirmed = true; break;
        case PASSWORD_BACK: back = true; break;
        case PASSWORD_MISSING: missing = true; break;
        case PASSWORD_EDITED: if (typed[0] != '\0') missing = false; break;
      }
    }
    if (buffer == nullptr) continue;
    draw_front_backdrop(buffer);
    const int width = PICTURE_W - 40;
    if (refusal != nullptr)
      alfont_textprintf_centre_aa_ex(buffer, g_fonts->find_font(font_that_fits(refusal, "kelmor32", width)),
                                     PICTURE_W / 2, 170, warning, -1, "%s", refusal);
    alfont_textprintf_centre_aa_ex(buffer, g_fonts->find_font(font_that_fits(asks, "kelmor32", width)),
                                   PICTURE_W / 2, 210, white, -1, "%s", asks);
    alfont_textprintf_centre_aa_ex(buffer, g_fonts->find_font("kelmor32"), PICTURE_W / 2, 250, white, -1,
                                   "Enter its password:");
    char shown[PASSWORD_TYPED_MAX + 1];
    password_masked(typed, shown, sizeof shown);
    // The font is chosen by the width of the stars, not of the typed letters, since the stars are
    // what must fit the 290 pixels.
    const char *shown_font = font_that_fits(shown, "kelmor32", 600 - 310);
    alfont_textprintf_aa_ex(buffer, g_fonts->find_font(shown_font), 310, 280 + line_offset("kelmor32", shown_font),
                            white, -1, "%s", shown);
    if (missing)
      alfont_textprintf_centre_aa_ex(buffer, g_fonts->find_font("kelmor20"), PICTURE_W / 2 - 95, 345, warning, -1,
                                     "A password is needed: type it, then press Enter");
    alfont_textprintf_centre_aa_ex(buffer, g_fonts->find_font("kelmor20"), PICTURE_W / 2 - 95, 490, grey, -1,
                                   "Enter: join   Escape: back");
    g_viewport.copy_whole(buffer, screen);
  }
  if (buffer != nullptr) destroy_bitmap(buffer);
  // Clears the full 64 bytes however little was typed, so typed must really be that large.
  if (!confirmed) std::memset(typed, 0, PASSWORD_TYPED_MAX + 1);
  return confirmed;
}
