// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/ready_board.h"

#include <allegro.h>

#include "assets/font_registry.h"
#include "game/game.h"
#include "platform/alfont.h"
#include "support/services.h"
#include "ui/dirty_rects.h"
#include "ui/game_screen.h"

namespace {

// The board's rows over the arena: clear of the feed at its top left.
constexpr int BOARD_TOP = 150;
// With BOARD_TOP this bounds the area draw_ready_board marks dirty, so a row moved or added must
// stay between the two.
constexpr int BOARD_BOTTOM = 330;
constexpr int ARENA_MIDDLE = 305;

}  // namespace

// The standings cover the same arena, so the board gives way to them. The status panel asks here
// too, and while this is false its rows show tank status instead of readiness.
bool ready_board_shown(const Game &game) {
  return game.ready.held() && game.match.phase == MatchPhase::Playing && !game.standings_shown;
}

// The range check comes first because slot becomes a shift count below. The own slot answers from
// local_ready() before the shared bits carry the press. A ready value of 5, binary 101, marks
// slots 0 and 2.
bool ready_mark(const Game &game, int slot) {
  if (slot < 0 || slot >= GAME_PLAYERS) return false;
  if (slot == game.local_slot && game.local_ready()) return true;
  return (game.ready.ready >> slot) & 1;
}

// Writes two texts while counting down and three while waiting. add_text checks no bounds, so out
// must hold READY_TEXTS_MAX entries.
int ready_board_texts(const Game &game, PanelText *out) {
  int count = 0;
  if (!ready_board_shown(game)) return 0;
  const int white = makecol(255, 255, 255);
  if (game.ready.phase == ReadyPhase::Counting) {
    add_text(out, &count, ARENA_MIDDLE, BOARD_TOP + 10, "kelmor26", white, TEXT_CENTRE, "Match %u begins in",
             unsigned(game.ready.number));
    add_text(out, &count, ARENA_MIDDLE, BOARD_TOP + 50, "vorpex72", white, TEXT_CENTRE, "%d",
             game.ready.seconds_left());
    return count;
  }
  add_text(out, &count, ARENA_MIDDLE, BOARD_TOP, "kelmor32", white, TEXT_CENTRE, "%s", "Waiting for players");
  const bool me = !game.watcher && game.local_slot < GAME_PLAYERS;
  if (me)
    add_text(out, &count, ARENA_MIDDLE, BOARD_TOP + 45, "kelmor26", white, TEXT_CENTRE, "%s",
             game.local_ready() ? "You are ready" : "Press R when ready");
  // The keeper's count; this copy's own press shows at once.
  int ready = game.ready.ready_count();
  const int players = game.ready.player_count();
  // The own press is added only while its bit is still clear, or it would count twice. With 1 of 3
  // ready and the own bit unset, a press shows 2 of 3.
  if (me && game.local_ready() && !((game.ready.ready >> game.local_slot) & 1) && ready < players) ++ready;
  add_text(out, &count, ARENA_MIDDLE, BOARD_TOP + 85, "kelmor20", white, TEXT_CENTRE, "%d of %d ready", ready,
           players);
  return count;
}

void GameScreen::draw_ready_board(const Game &game, BITMAP *back) {
  PanelText texts[READY_TEXTS_MAX];
  const int count = ready_board_texts(game, texts);
  if (count == 0) return;
  dirty->add_corners(5, BOARD_TOP, 604, BOARD_BOTTOM);
  // Allegro keeps cr and cb one past the last pixel, but set_clip_rect takes inclusive corners,
  // hence the - 1 when the old clip is restored.
  const int cl = back->cl, ct = back->ct, cr = back->cr, cb = back->cb;
  set_clip_rect(back, 5, 5, 604, 504);
  const int shadow = makecol(0, 0, 0);
  for (int i = 0; i < count; ++i) {
    const PanelText &t = texts[i];
    ALFONT_FONT *f = g_fonts != nullptr ? g_fonts->find_font(t.font_name) : nullptr;
    // A dark shadow keeps it readable over tanks and grass alike.
    if (f != nullptr) {
      alfont_textprintf_centre_aa_ex(back, f, t.x + 2, t.y + 2, shadow, -1, "%s", t.text);
      alfont_textprintf_centre_aa_ex(back, f, t.x, t.y, t.colour, -1, "%s", t.text);
    } else {
      // Without the named font, Allegro's built-in one still shows the text, where
      // draw_panel_texts would skip it. Both branches centre every text and ignore its align.
      textout_centre_ex(back, font, t.text, t.x + 1, t.y + 1, shadow, -1);
      textout_centre_ex(back, font, t.text, t.x, t.y, t.colour, -1);
    }
  }
  set_clip_rect(back, cl, ct, cr - 1, cb - 1);
}
