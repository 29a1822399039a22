// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/join_screen.h"

#include <allegro.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "app/net_link.h"
#include "assets/font_registry.h"
#include "assets/sprite_registry.h"
#include "game/game.h"
#include "net/net_state.h"
#include "platform/alfont.h"
#include "platform/window_hooks.h"
#include "support/services.h"
#include "app/settings.h"
#include "app/watch_session.h"
#include "ui/name_entry.h"
#include "ui/text_fit.h"
#include "ui/search_screen.h"
#include "ui/viewport.h"

namespace {

// Long enough to be read before the search screen comes back.
constexpr int kNoticeMs = 2000;

// A refusal waits this long at most for the player to read it.
constexpr int kRefusalMs = 60000;

// The two lines over the front screen, shrunk to the picture's width
// where they are long, and an optional smaller third one.
void draw_notice(const char *first, const char *second, const char *third) {
  BITMAP *buffer = create_bitmap(PICTURE_W, PICTURE_H);
  if (!buffer) return;
  draw_front_backdrop(buffer);
  const int white = makecol(255, 255, 255);
  const int width = PICTURE_W - 40;
  if (ALFONT_FONT *font = g_fonts->find_font(font_that_fits(first, "kelmor32", width))) {
    const int h = alfont_text_height(font);
    alfont_textprintf_centre_aa_ex(buffer, font, PICTURE_W / 2, PICTURE_H / 2 - h, white, -1, "%s", first);
  }
  if (ALFONT_FONT *font = g_fonts->find_font(font_that_fits(second, "kelmor32", width)))
    alfont_textprintf_centre_aa_ex(buffer, font, PICTURE_W / 2, PICTURE_H / 2, white, -1, "%s", second);
  if (ALFONT_FONT *font = g_fonts->find_font("kelmor20"); font != nullptr && third != nullptr)
    alfont_textprintf_centre_aa_ex(buffer, font, PICTURE_W / 2, PICTURE_H / 2 + 60, makecol(200, 200, 200), -1,
                                   "%s", third);
  g_viewport.copy_whole(buffer, screen);
  destroy_bitmap(buffer);
}

// The failure over the background, for a player at the screen; nothing
// without a display.
void show_notice(const char *first, const char *second) {
  if (screen == nullptr) return;
  draw_notice(first, second, nullptr);
  for (int waited = 0; waited < kNoticeMs && !close_requested(); waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace

bool join_a_game(Game *game, NetLink &link, const char *server_address, const Settings &settings,
                 const char *name, void (*report)(const char *line), WatchLine *line) {
  uint32_t peers[ROOM_PEERS];
  const int peer_count = resolve_peers(settings.peers, peers);
  for (int failures = 0; !close_requested(); ++failures) {
    if (failures > 0) link.renew();
    link.net().set_peers(peers, peer_count);
    // The turn in a full game's line came: its host is known, and a slot
    // free now is gone again soon.
    const bool turn = line != nullptr && line->turn;
    const bool hosting = !turn && failures >= kJoinAttempts;
    if (turn) {
      std::snprintf(game->server_address, sizeof game->server_address, "%s", line->host);
      game->server_port = int16_t(line->port);
      // What a search's answer would have set.
      NetState &net = link.net();
      std::snprintf(net.server_address, sizeof net.server_address, "%s", line->host);
      net.game_port = line->port;
      net.host_slot = line->host_slot;
    } else if (!hosting) {
      const bool found = server_address == nullptr
                             ? search_for_server(game, link.net(), settings.broadcast_port)
                             : search_for_server_at(game, link.net(), server_address, settings.broadcast_port);
      if (close_requested()) return false;
      // A full game answers no search: this copy waits in its line rather
      // than host a game of its own beside it.
      if (!found && line != nullptr && full_game_heard(server_address, settings, *line)) {
        report("the game is full; waiting in its line as a watcher");
        return false;
      }
      // Nobody answered: this copy hosts, and its notice says how to reach it.
      if (!found) link.note_hosting_alone(game->game_time());
      if (close_requested()) return false;
    }
    if (game->server_port == 0) game->server_port = int16_t(settings.server_port);
    link.net().start_listening(uint16_t(settings.server_port));
    // After the last failure the address stays "0.0.0.0": a game of its own.
    if (link.net().join(game->server_address, uint16_t(game->server_port), name)) {
      link.take_connection(name);
      if (line != nullptr) line->turn = false;
      return true;
    }
    // Another copy took the slot first (one of the original protocol knows
    // no line): back into the line, with the time waited so far.
    if (turn) {
      line->turn = false;
      line->full = true;
      report("the free slot was taken first; back in the line");
      return false;
    }
    // A full game says so at once: searching again would find the same
    // full game, so this copy waits in its line, or hosts and the others
    // find it.
    const bool full = link.net().join_turned_away;
    if (full && line != nullptr && full_game_heard(server_address, settings, *line)) {
      report("the game is full; waiting in its line as a watcher");
      return false;
    }
    if (full) failures = kJoinAttempts - 1;
    char line[200];
    const bool last = failures + 1 >= kJoinAttempts;
    std::snprintf(line, sizeof line, "could not join the game at %.60s port %u%s; %s", game->server_address,
                  unsigned(uint16_t(game->server_port)), full ? " (it is full)" : "",
                  last ? "hosting a game of its own" : "searching again");
    report(line);
    char where[120];
    std::snprintf(where, sizeof where, "Could not join %.60s", game->server_address);
    show_notice(where, last ? "Hosting a game..." : "Searching again...");
  }
  return false;
}

void show_refusal(const char *first, const char *second) {
  if (screen == nullptr) return;
  clear_keybuf();
  // Drawn again now and then: a window uncovered meanwhile shows it again.
  for (int waited = 0; waited < kRefusalMs && !close_requested() && !keypressed(); waited += 50) {
    if (waited % 500 == 0) draw_notice(first, second, "Press a key to leave");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  clear_keybuf();
}
