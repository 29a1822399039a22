// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/search_screen.h"

#include <allegro.h>

#include <chrono>
#include <thread>

#include "assets/font_registry.h"
#include "game/game.h"
#include "net/net_state.h"
#include "platform/alfont.h"
#include "platform/window_hooks.h"
#include "support/services.h"
#include "ui/name_entry.h"
#include "ui/viewport.h"

namespace {

// One pass every 250 ms until a reply arrives or the time is up. The
// directed search's 3 ms deadline means exactly one pass: one query, one
// look for its answer. The broadcast search's passes and deadline have a
// random part, so that copies started together do not ask in step; and
// at its deadline it goes on asking while another searcher with a lower
// address still asks: that one will host, and answer (for a few seconds at
// most, should it never do so).
bool search(Game *game, NetState &net, bool directed, uint32_t deadline_ms) {
  // Without a display (a computer player on the network) it only searches.
  BITMAP *buffer = screen != nullptr ? create_bitmap(PICTURE_W, PICTURE_H) : nullptr;
  ALFONT_FONT *font = g_fonts->find_font("kelmor32");
  const uint32_t start = game->game_time();
  bool found = false;
  do {
    if (buffer) {
      // The title stays on its plate, as on the name screen before.
      draw_front_backdrop(buffer);
      if (font)
        alfont_textprintf_centre_aa_ex(buffer, font, PICTURE_W / 2, PICTURE_H / 2 - alfont_text_height(font) / 2,
                                       makecol(255, 255, 255), -1, "Searching for server...");
      g_viewport.copy_whole(buffer, screen);
    }
    // A plain sleep rather than Allegro's rest(): a copy without a display
    // has no Allegro timer to wait on.
    const uint32_t pass_ms = directed ? 250 : 200 + net.random_below(100);
    std::this_thread::sleep_for(std::chrono::milliseconds(pass_ms));
    found = directed ? net.poll_directed_search(game->server_address, 1023, game->server_port)
                     : net.poll_broadcast_search(game->server_address, 1023, game->server_port);
    if (found || close_requested()) break;
    const uint32_t waited = game->game_time() - start;
    if (waited <= deadline_ms) continue;
    if (directed || waited > deadline_ms + ROOM_SEARCH_GRACE_MS || !net.search_defers_to_lower()) break;
  } while (true);
  if (buffer) destroy_bitmap(buffer);
  net.stop_search();
  return found;
}

}  // namespace

bool search_for_server(Game *game, NetState &net, int broadcast_port) {
  net.start_broadcast_search(uint16_t(broadcast_port));
  return search(game, net, false, 3000 + net.random_below(500));
}

bool search_for_server_at(Game *game, NetState &net, const char *address, int broadcast_port) {
  net.start_directed_search(address, uint16_t(broadcast_port));
  return search(game, net, true, 3);
}
