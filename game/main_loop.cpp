// SPDX-License-Identifier: GPL-2.0-or-later
#include <allegro.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/sprite_registry.h"
#include "game/controls.h"
#include "game/game.h"
#include "game/sound_cues.h"
#include "net/net_state.h"
#include "shell/frame_pacer.h"
#include "shell/services.h"
#include "ui/dirty_rects.h"
#include "ui/text_layer.h"
#include "ui/viewport.h"

// Whole pixels for the network, truncated toward zero; a shot that has
// ended keeps flying off the field, so values outside 0..65535 wrap like
// the 16-bit field they go into instead of being undefined.
uint16_t wire_coordinate(double v) {
  if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
  return static_cast<uint16_t>(static_cast<int32_t>(v));
}

namespace {

// Opt-in for fault tests: with ARMORLINK_FRAME_LOG=path set, each second
// the longest frame of that second is appended to the file as
// "<game time ms> <longest frame ms>". For the benchmarks,
// ARMORLINK_FRAME_INTERVALS=path appends the time from the start of each
// frame to the start of the next, in microseconds, one line each. Nothing
// is allocated per frame: the interval file writes through a buffer of
// its own and both files are flushed once a second.
struct FrameLog {
  FILE *file = nullptr;
  FILE *intervals = nullptr;
  uint32_t second_start = 0;
  uint32_t longest = 0;
  int64_t last_start_ns = -1;
  char interval_buffer[16384];

  explicit FrameLog(uint32_t now) : second_start(now) {
    const char *path = std::getenv("ARMORLINK_FRAME_LOG");
    if (path != nullptr && path[0] != '\0') file = std::fopen(path, "a");
    const char *interval_path = std::getenv("ARMORLINK_FRAME_INTERVALS");
    if (interval_path != nullptr && interval_path[0] != '\0') intervals = std::fopen(interval_path, "a");
    if (intervals != nullptr) std::setvbuf(intervals, interval_buffer, _IOFBF, sizeof interval_buffer);
  }
  ~FrameLog() {
    if (file != nullptr) std::fclose(file);
    if (intervals != nullptr) std::fclose(intervals);
  }
  void frame(uint32_t now, uint32_t dt, int64_t start_ns) {
    if (intervals != nullptr) {
      if (last_start_ns >= 0)
        std::fprintf(intervals, "%lld\n", static_cast<long long>((start_ns - last_start_ns) / 1000));
      last_start_ns = start_ns;
    }
    if (file == nullptr && intervals == nullptr) return;
    if (dt > longest) longest = dt;
    if (now - second_start < 1000) return;
    if (file != nullptr) {
      std::fprintf(file, "%u %u\n", static_cast<unsigned>(now), static_cast<unsigned>(longest));
      std::fflush(file);
    }
    if (intervals != nullptr) std::fflush(intervals);
    second_start = now;
    longest = 0;
  }
  bool wants_start_time() const { return intervals != nullptr; }
};

}  // namespace

BITMAP *Game::create_backdrop(int w, int h) {
  BITMAP *backdrop = create_bitmap(w, h);
  if (backdrop == nullptr) return nullptr;
  clear_bitmap(backdrop);
  BITMAP *background = g_sprites->current_bitmap("background");
  if (background != nullptr) blit(background, backdrop, 0, 0, 0, 0, w, h);
  BITMAP *grass = g_sprites->current_bitmap("grass");
  if (grass != nullptr) blit(grass, backdrop, 0, 0, 5, 5, 600, 500);
  rect(backdrop, 4, 4, 605, 505, makecol(255, 255, 255));
  return backdrop;
}

bool Game::edit_chat_line(int key) {
  const int c = key & 0xff;
  size_t length = std::strlen(chat_line);
  if (c == 8 && length > 0) chat_line[--length] = '\0';
  if ((key & ~0xff) == (KEY_DEL << 8)) {
    chat_line[0] = '\0';
    length = 0;
  }
  bool sent = false;
  if (c == 13 && length > 0) {
    net->send_chat_line(chat_line);
    chat_line[0] = '\0';
    length = 0;
    sent = true;
  }
  if (c >= 32 && c <= 126 && length < CHAT_LINE_MAX) {
    chat_line[length] = static_cast<char>(c);
    chat_line[length + 1] = '\0';
  }
  return sent;
}

void Game::draw_frame(BITMAP *back, BITMAP *backdrop) {
  dirty->restore(backdrop, back);
  TextLayer &text = *next_text;
  text.lay_out(*this);
  if (shown_text == nullptr) {
    // Everything afresh, in the picture's order.
    text.draw_chat(back);
    dirty->add_area(5, 500, back->w - 5, back->h - 500);
    draw_field_or_rankings(back);
    draw_status_panel(back);
    return;
  }
  // The texts are drawn again when they say something new, or when the
  // backdrop was just put back over part of them.
  const bool changed = !shown_text->drawn || !text.same_as(*shown_text);
  bool redraw = changed || dirty->touches(CHAT_AREA_X, CHAT_AREA_Y, CHAT_AREA_W, CHAT_AREA_H) ||
                dirty->touches(text.panel_x, PANEL_AREA_Y, text.panel_w, PANEL_AREA_H);
  if (redraw) {
    clear_text_areas(backdrop, back, text);
    text.draw_chat(back);
  }
  const int first = dirty->current_count;
  draw_field_or_rankings(back);
  // The panel lies over the field. Should anything have been drawn where
  // it is (a tank far outside the arena, as a peer may report), the texts
  // go back on top, as in a picture drawn from scratch; drawing the field
  // again gives the same pixels.
  if (!redraw &&
      dirty->added_touches(first, text.panel_x, PANEL_AREA_Y, text.panel_w, PANEL_AREA_H)) {
    redraw = true;
    clear_text_areas(backdrop, back, text);
    text.draw_chat(back);
    draw_field_or_rankings(back);
  }
  if (redraw) text.draw_panel(back);
  if (changed) {
    dirty->add_area(CHAT_AREA_X, CHAT_AREA_Y, CHAT_AREA_W, CHAT_AREA_H);
    dirty->add_area(text.panel_x, PANEL_AREA_Y, text.panel_w, PANEL_AREA_H);
    *shown_text = text;
    shown_text->drawn = true;
  }
}

void Game::draw_field_or_rankings(BITMAP *back) {
  if (local.flags & TANK_ALIVE) {
    draw_playfield(back);
  } else {
    draw_rankings(back);
  }
}

void Game::take_screenshot(BITMAP *picture) {
  if (picture == nullptr) return;
  BITMAP *shot = create_bitmap(PICTURE_W, PICTURE_H);
  if (shot == nullptr) return;
  char name[32];
  // Five digits give 100000 names; with all of them taken nothing is saved.
  for (int n = 0; n < 100000; ++n) {
    std::snprintf(name, sizeof name, "screen%05d.bmp", n);
    if (exists(name)) continue;
    blit(picture, shot, 0, 0, 0, 0, PICTURE_W, PICTURE_H);
    save_bitmap(name, shot, nullptr);
    break;
  }
  destroy_bitmap(shot);
}

void Game::take_move(uint32_t now) {
  const int before = net->local_slot;
  const bool computer_driven = before >= 0 && before < GAME_PLAYERS && computer[before];
  char name[sizeof local.name];
  std::snprintf(name, sizeof name, "%s", local.name);
  const bool moved = net->move_to_heard_game(name);
  const int after = net->local_slot;
  if (before >= 0 && before < GAME_PLAYERS) computer[before] = false;
  if (after >= 0 && after < GAME_PLAYERS) computer[after] = computer_driven;
  // The game joined brings its own arena; a copy that could not join
  // hosts afresh in its own.
  take_connection(name);
  powerup_kind = POWERUP_NONE;
  reset_tank(after, now);
  dirty->add_area(0, 0, PICTURE_W, PICTURE_H);
  if (!moved) return;
  notice_count = 0;
  std::snprintf(notice[notice_count++], sizeof notice[0], "%s", "Joined the game at");
  std::snprintf(notice[notice_count++], sizeof notice[0], "%s", net->moved_to);
  notice_until = now + NOTICE_MS;
  notice_alone_only = false;
}

bool Game::run(int fps) {
  install_close_button();
  chat_line[0] = '\0';
  for (bool &latch : fire_latch) latch = false;
  // A copy without a display draws nothing at all.
  BITMAP *backdrop = headless ? nullptr : create_backdrop(PICTURE_W, PICTURE_H);
  BITMAP *back = headless ? nullptr : create_bitmap(PICTURE_W, PICTURE_H);

  {
    const uint32_t start = game_time();
    for (int s = 0; s < GAME_PLAYERS; ++s) {
      if (runs_slot(s)) reset_tank(s, start);
    }
    // Before a slot is known (a copy that never joined) the local tank
    // still takes the field.
    if (!runs_slot(net->local_slot)) reset_tank(net->local_slot, start);
  }
  powerup_kind = POWERUP_NONE;

  uint32_t last = game_time();
  FrameLog frame_log(last);
  SoundCues sound;
  sound.reset(*this, last);
  if (!headless) clear_keybuf();
  g_key_presses.take();  // presses made on the screens before count for nothing here
  dirty->add_area(0, 0, PICTURE_W, PICTURE_H);
  MonotonicClock monotonic;
  FramePacer pacer(fps, monotonic);
  pacer.start();

  bool left = false;
  for (;;) {
    const uint32_t now = game_time();
    const uint32_t dt = now - last;
    last = now;
    frame_log.frame(now, dt, frame_log.wants_start_time() ? monotonic.now_ns() : 0);
    g_sprites->advance_animations(static_cast<int>(dt));
    if (take_repaint_request()) dirty->add_area(0, 0, PICTURE_W, PICTURE_H);

    // A practice game has no network at all. What arrived is read here;
    // what this frame changes goes out after its steps, below.
    if (!offline) net->pump_receive();
    if (!offline && net->move_wanted()) take_move(now);
    begin_frame_rules(now);

    for (int i = 0; i < net->max_players && i < GAME_PLAYERS; ++i) {
      Tank &p = players[i];
      if (i == net->local_slot) {
        net->get_player_info(i, p.name, p.shots, p.hits);
      } else if (net->is_remote_slot(i)) {
        update_remote(i, dt);
        net->get_player_info(i, p.name, p.shots, p.hits);
      }
    }

    // The frame waits for its deadline here, just before the input is read,
    // rather than after drawing, so that no sleep lies between a key press
    // being read and the state update that carries it.
    pacer.wait();
    const KeySet taps = g_key_presses.take();
    TankInput inputs[GAME_PLAYERS] = {};
    const int me = net->local_slot;
    if (!headless && me < GAME_PLAYERS && !computer[me]) {
      inputs[me].move = read_move_input(taps);
      inputs[me].fire = read_fire_input(taps);
    }
    if (computer_input != nullptr) computer_input->decide(*this, now, inputs);
    run_rules(now, dt, inputs);

    while (!headless && keypressed()) edit_chat_line(readkey());

    // Published once the frame's own steps are done and sent at once: a
    // turn, stop or shot read in this frame reaches the others in it.
    net->set_local_position(wire_coordinate(local.x), wire_coordinate(local.y));
    net->set_local_tank_info(local.move_dir, local.facing, local.flags);
    net->set_local_projectile(wire_coordinate(local.shot_x), wire_coordinate(local.shot_y),
                              local.shot_dir, local.shot_kind);
    net->set_local_info(local.name, local.shots, local.hits);
    if (!offline) net->pump_send();

    sound.listen(*this, now);
    sound.play();

    if (back != nullptr && backdrop != nullptr) {
      draw_frame(back, backdrop);
      dirty->flush(back);
    }
    if (!headless && key_down(KEY_PRTSCR, taps)) take_screenshot(back);
    if (!headless && key_down(KEY_ESC, taps)) {
      left = true;
      break;
    }
    if (close_requested()) break;
  }

  if (back != nullptr) destroy_bitmap(back);
  if (backdrop != nullptr) destroy_bitmap(backdrop);
  return left;
}
