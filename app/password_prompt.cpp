// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/password_prompt.h"

#include <allegro.h>

#include <cstring>

#include "net/password.h"
#include "support/event_log.h"
#include "ui/password_entry.h"

// Asks for a private game's password at the window and turns the typed text into a key. The caller
// keeps the count of asks across calls, and key changes only when true comes back.
static_assert(int(PASSWORD_TYPED_MAX) == int(PASSWORD_MAX), "the screen takes what the key takes");

bool ask_game_password(const char *game, bool wrong, int fps, int &asked, PasswordKey &key, bool *gave_up) {
  if (gave_up != nullptr) *gave_up = false;
  if (screen == nullptr || asked >= kPasswordPrompts) return false;
  // Counted before the player answers, so going back with Escape uses up an ask too.
  ++asked;
  log_event("the game at %s is private: asking for its password%s", game,
            wrong ? " again (it refused the last one)" : "");
  char typed[PASSWORD_TYPED_MAX + 1] = "";
  const bool confirmed = enter_game_password(typed, game, wrong ? "The game refused that password" : nullptr, fps);
  if (!confirmed) {
    if (gave_up != nullptr) *gave_up = true;
    return false;
  }
  PasswordKey made;
  // The result is held until the text is wiped, so a failed make() leaves none behind either.
  const bool ok = made.make(typed);
  // Volatile writes: the compiler may not drop a clearing of a buffer
  // that is read no more.
  volatile char *wipe = typed;
  for (size_t i = 0; i < sizeof typed; ++i) wipe[i] = 0;
  if (!ok) return false;
  key = made;
  return true;
}
