// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/join_screen.h"

#include <allegro.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "app/net_link.h"
#include "app/password_prompt.h"
#include "assets/font_registry.h"
#include "assets/sprite_registry.h"
#include "game/game.h"
#include "net/net_state.h"
#include "net/password.h"
#include "net/wire.h"
#include "platform/alfont.h"
#include "platform/window_hooks.h"
#include "support/event_log.h"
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
                 const char *name, void (*report)(const char *line), WatchLine *line, bool *went_back) {
  uint32_t peers[ROOM_PEERS];
  const int peer_count = resolve_peers(settings.peers, peers);
  PasswordKey password = password_key_of_setting(settings.password);
  int password_asks = 0;
  // The answers of the last search, those of them tried since, and every
  // game that could not be joined: an answer naming a dead address costs
  // one try, the others come next, and at the next search games that
  // never failed go first.
  SearchAnswer heard[DOOR_ANSWERS];
  int heard_count = 0;
  SearchAnswer tried[DOOR_ANSWERS];
  int tried_count = 0;
  SearchAnswer failed[DOOR_ANSWERS];
  int failed_count = 0;
  int searches = 0;
  // A game that keeps this copy out (its organiser banned it), until when.
  uint32_t barred_host = 0, barred_until = 0;
  for (int tries = 0; !close_requested(); ++tries) {
    if (tries > 0) link.renew();
    NetState &net = link.net();
    net.set_peers(peers, peer_count);
    net.password = password;
    net.removed_host = barred_host;
    net.removed_until = barred_until;
    // The turn in a full game's line came: its host is known, and a slot
    // free now is gone again soon.
    const bool turn = line != nullptr && line->turn;
    int pick = turn ? -1 : next_answer(heard, heard_count, tried, tried_count, failed, failed_count);
    const bool hosting = !turn && pick < 0 && searches >= kJoinAttempts;
    if (!turn && pick < 0 && !hosting) {
      const bool found = server_address == nullptr
                             ? search_for_server(game, net, settings.broadcast_port)
                             : search_for_server_at(game, net, server_address, settings.broadcast_port);
      ++searches;
      heard_count = 0;
      tried_count = 0;
      for (int i = 0; found && i < net.answer_count; ++i) heard[heard_count++] = net.answers[i];
      pick = next_answer(heard, heard_count, tried, tried_count, failed, failed_count);
      if (close_requested()) return false;
      // A full game answers no search: this copy waits in its line rather
      // than host a game of its own beside it.
      if (!found && line != nullptr && full_game_heard(server_address, settings, *line)) {
        report("the game is full; waiting in its line as a watcher");
        return false;
      }
    }
    if (turn) {
      std::snprintf(game->server_address, sizeof game->server_address, "%s", line->host);
      game->server_port = int16_t(line->port);
      // What a search's answer would have set.
      std::snprintf(net.server_address, sizeof net.server_address, "%s", line->host);
      net.game_port = line->port;
      net.host_slot = line->host_slot;
    } else if (pick >= 0) {
      net.take_answer(heard[pick]);
      char dotted[16];
      wire_address_to_text(heard[pick].host, dotted);
      std::snprintf(game->server_address, sizeof game->server_address, "%s", dotted);
      game->server_port = int16_t(heard[pick].port);
    } else {
      // Nobody answered, or only games that could not be joined: this copy
      // hosts, and its notice says how to reach it. One that searched the
      // LAN goes on asking it as any lone host does, so that a forged
      // answer strands nobody.
      std::snprintf(game->server_address, sizeof game->server_address, "%s", "0.0.0.0");
      game->server_port = 0;
      if (server_address == nullptr) net.asks_when_alone = true;
      link.note_hosting_alone(game->game_time());
    }
    if (game->server_port == 0) game->server_port = int16_t(settings.server_port);
    net.start_listening(uint16_t(settings.server_port));
    if (net.join(game->server_address, uint16_t(game->server_port), name)) {
      link.take_connection(name);
      if (line != nullptr) line->turn = false;
      if (pick < 0 && !turn)
        log_event("hosting a game on port %u as %s", unsigned(settings.server_port), name);
      else
        log_event("joined the game at %s port %u as %s (slot %u)", game->server_address,
                  unsigned(uint16_t(game->server_port)), name, unsigned(net.local_slot + 1));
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
    if (pick < 0) continue;  // hosting cannot fail; a close ends the loop
    // A private game that refused this copy's password (or found it has
    // none) would refuse it again: this is the end of the join, said in
    // the window and on standard error. The password itself is never shown.
    if (net.join_needs_password || net.join_wrong_password) {
      // At a window the player may type it (app/password_prompt.h); the
      // same answer is tried again with it.
      bool gave_up = false;
      if (ask_game_password(game->server_address, net.join_wrong_password, settings.fps, password_asks, password,
                            &gave_up))
        continue;
      if (gave_up) {
        char said[160];
        std::snprintf(said, sizeof said, "the game at %.60s is private and the player gave no password",
                      game->server_address);
        report(said);
        log_event("%s", said);
        if (went_back != nullptr) *went_back = true;
        return false;
      }
      char said[200];
      std::snprintf(said, sizeof said, "the game at %.60s port %u is private and %s", game->server_address,
                    unsigned(uint16_t(game->server_port)),
                    net.join_needs_password ? "this copy has no password (password= in armorlink.ini)"
                                            : "refused this copy's password");
      report(said);
      log_event("%s", said);
      char where[120];
      std::snprintf(where, sizeof where, "The game at %.60s is private", game->server_address);
      show_refusal(where, net.join_needs_password ? "It needs a password: password= in armorlink.ini"
                                                  : "It refused the password");
      return false;
    }
    // A game that banned this copy says for how long; it searches on, and
    // hosts, rather than knock there again.
    if (net.join_banned) {
      const unsigned minutes = unsigned((net.join_banned_seconds + 59) / 60);
      char said[200];
      std::snprintf(said, sizeof said, "banned from the game at %.60s port %u for %u more minutes",
                    game->server_address, unsigned(uint16_t(game->server_port)), minutes);
      report(said);
      log_event("%s", said);
      barred_host = heard[pick].host;
      barred_until = net.watch_clock() + net.join_banned_seconds * 1000u;
      if (barred_until == 0) barred_until = 1;
      char where[120], how_long[64];
      std::snprintf(where, sizeof where, "Banned from the game at %.60s", game->server_address);
      std::snprintf(how_long, sizeof how_long, "for %u more minutes", minutes);
      show_notice(where, how_long);
    }
    tried[tried_count++] = heard[pick];
    bool known = false;
    for (int i = 0; i < failed_count; ++i)
      known = known || (failed[i].host == heard[pick].host && failed[i].port == heard[pick].port);
    if (!known && failed_count < DOOR_ANSWERS) failed[failed_count++] = heard[pick];
    // A full game says so at once: searching again would find the same
    // full game, so this copy waits in its line when its members serve
    // one, or else hosts unless another answer is left.
    const bool full = net.join_turned_away;
    if (full && line != nullptr && full_game_heard(server_address, settings, *line)) {
      report("the game is full; waiting in its line as a watcher");
      return false;
    }
    if (full || net.join_banned) searches = kJoinAttempts;
    const bool another = next_answer(heard, heard_count, tried, tried_count, failed, failed_count) >= 0;
    const bool last = !another && searches >= kJoinAttempts;
    char said[200];
    std::snprintf(said, sizeof said, "could not join the game at %.60s port %u%s; %s", game->server_address,
                  unsigned(uint16_t(game->server_port)), full ? " (it is full)" : "",
                  another ? "trying another answer" : last ? "hosting a game of its own" : "searching again");
    report(said);
    log_event("%s", said);
    char where[120];
    std::snprintf(where, sizeof where, "Could not join %.60s", game->server_address);
    show_notice(where, another ? "Trying another game..." : last ? "Hosting a game..." : "Searching again...");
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
