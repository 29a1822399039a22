// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/replay_viewer.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>

#include "app/frame_loop.h"
#include "app/net_link.h"
#include "app/practice.h"
#include "app/recorded_feed.h"
#include "game/controls.h"
#include "game/game.h"
#include "platform/window_hooks.h"
#include "replay/replay_reader.h"
#include "support/clock.h"
#include "support/frame_pacer.h"
#include "support/services.h"
#include "ui/dirty_rects.h"
#include "ui/game_screen.h"
#include "ui/viewport.h"

namespace {

// Replays a recording by running its frames through a FrameRunner, with a playback clock deciding
// how many are due in each pass. The Viewer keeps that clock in position and its place in
// feed.index, the number of frames already run, so the picture shown belongs to frame feed.index -
// 1. The game only runs forwards, so a jump back builds a new session and runs it up to the
// target. Jumps end in settle(), which brings the clock back in line with the frame.
const int SPEEDS_X4[] = {1, 2, 4, 8, 16, 32};  // a quarter to eight times, in quarters
enum { SPEED_COUNT = 6, SPEED_NORMAL = 2, TIMELINE_H = 12, SEEK_MS = 10000 };

class Viewer {
 public:
  Viewer(const ReplayReader &r, int fps) : rec(r), feed(r), pacer(fps, monotonic) {}
  ~Viewer() { end_session(); }

  // The game as it was set up, before its first frame.
  void start_session() {
    end_session();
    const ReplayHeader &h = rec.header;
    game = new Game();
    link = new NetLink(*game);
    set_up_replay(*game, *link, feed);
    runner = new FrameRunner(*game, *link, true, false);
    runner->seeded = true;
    runner->seed = h.seed;
    runner->begin(h.start_ms);
  }

  void end_session() {
    // The reverse of the order in start_session(): the runner was given both others, and the link
    // holds a reference to the game. The nulls let this run twice and tell seek_frame() that no
    // session is open.
    delete runner;
    runner = nullptr;
    delete link;
    link = nullptr;
    delete game;
    game = nullptr;
  }

  uint32_t time_of(uint32_t frame) const { return rec.frames[frame].now - rec.header.start_ms; }

  // Runs the game on to frame target - 1 (from the start when it lies
  // behind) and draws it: the picture is the one play showed then.
  void seek_frame(uint32_t target) {
    if (target < 1) target = 1;
    if (target > rec.frame_count) target = rec.frame_count;
    // From index 500, target 700 runs 200 more frames, while target 300 starts over and runs 300.
    if (target < feed.index || runner == nullptr) start_session();
    while (feed.index < target) runner->run(feed, false);
    settle();
  }

  void seek_time(int64_t ms) {
    if (ms < 0) ms = 0;
    // The frames up to that time: the last one's picture is shown.
    uint32_t lo = 0, hi = rec.frame_count;
    // Ends with lo as the number of frames begun by ms: with frames at 0, 16 and 33 and ms at 20,
    // lo is 2, and seek_frame(2) shows the one at 16.
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (int64_t(time_of(mid)) <= ms) lo = mid + 1; else hi = mid;
    }
    seek_frame(lo);
  }

  // On to the next frame in which the player's tank scored or was hit.
  void next_hit() {
    while (feed.index < rec.frame_count) {
      const uint16_t hits = game->local.hits;
      const bool alive = game->local.flags & TANK_ALIVE;
      runner->run(feed, false);
      // A tank already dead before the frame does not count, so the wait to come back does not
      // stop the search. With no hit left, it ends on the last frame.
      if (game->local.hits > hits || (alive && !(game->local.flags & TANK_ALIVE))) break;
    }
    settle();
  }

  // After a jump: the position follows the frame, the sounds start from
  // here, the whole picture is drawn again.
  void settle() {
    position = time_of(feed.index - 1);
    runner->sound.reset(*game, runner->last);
    runner->repaint();
    runner->draw();
  }

  void draw_timeline() {
    BITMAP *back = runner->back;
    if (back == nullptr) return;
    const int y = PICTURE_H - TIMELINE_H;
    rectfill(back, 0, y, PICTURE_W - 1, PICTURE_H - 1, makecol(0, 0, 0));
    const uint32_t total = time_of(rec.frame_count - 1);
    const uint32_t at = time_of(feed.index - 1);
    const int bar_x = 140, bar_w = PICTURE_W - 140 - 150;
    rectfill(back, bar_x, y + 4, bar_x + bar_w, y + 7, makecol(90, 90, 90));
    // Width times milliseconds can pass 32 bits, hence the wider type. A one-frame recording has a
    // total of 0 and gets a full bar instead of a division by zero.
    const int filled = total > 0 ? int(int64_t(bar_w) * at / total) : bar_w;
    rectfill(back, bar_x, y + 4, bar_x + filled, y + 7, makecol(255, 255, 255));
    const int white = makecol(255, 255, 255);
    textprintf_ex(back, font, 4, y + 2, white, -1, "REPLAY %u:%02u/%u:%02u", unsigned(at / 60000),
                  unsigned(at / 1000 % 60), unsigned(total / 60000), unsigned(total / 1000 % 60));
    const int q = SPEEDS_X4[speed];
    char speed_text[16];
    if (q < 4)
      std::snprintf(speed_text, sizeof speed_text, "x1/%d", 4 / q);
    else
      std::snprintf(speed_text, sizeof speed_text, "x%d", q / 4);
    const bool at_end = feed.index >= rec.frame_count;
    textprintf_ex(back, font, PICTURE_W - 140, y + 2, white, -1, "%s %s", speed_text,
                  paused ? "paused" : at_end ? "end" : "");
    runner->screen->dirty->add_area(0, y, PICTURE_W, TIMELINE_H);
  }

  void run() {
    const bool shots = std::getenv("ARMORLINK_REPLAY_SCREENSHOTS") != nullptr;
    start_session();
    runner->run(feed, true);
    position = time_of(0);
    clear_keybuf();
    g_key_presses.take();
    uint32_t tick = g_clock->elapsed_ms();
    pacer.start();
    for (;;) {
      // As in play: the pass waits for its deadline just before it reads
      // the keys.
      pacer.wait();
      const KeySet taps = g_key_presses.take();
      clear_keybuf();
      const uint32_t real = g_clock->elapsed_ms();
      const uint32_t elapsed = real - tick;
      tick = real;
      if (action_down(g_controls.keys, ACTION_LEAVE, taps) || close_requested()) break;
      bool drawn = false;
      if (taps.has(KEY_SPACE)) paused = !paused;
      if ((taps.has(KEY_EQUALS) || taps.has(KEY_PLUS_PAD)) && speed < SPEED_COUNT - 1) ++speed;
      if ((taps.has(KEY_MINUS) || taps.has(KEY_MINUS_PAD)) && speed > 0) --speed;
      if (taps.has(KEY_LEFT)) {
        seek_time(int64_t(position) - SEEK_MS);
        drawn = true;
      } else if (taps.has(KEY_RIGHT)) {
        seek_time(int64_t(position) + SEEK_MS);
        drawn = true;
      } else if (taps.has(KEY_HOME)) {
        seek_frame(1);
        drawn = true;
      } else if (taps.has(KEY_END)) {
        seek_frame(rec.frame_count);
        drawn = true;
      } else if (taps.has(KEY_N)) {
        next_hit();
        drawn = true;
      }
      if (!paused && !drawn) position += double(elapsed) * SPEEDS_X4[speed] / 4.0;
      // The frames now due; the last one is shown, and with the test's
      // hook each one the player took a screenshot of.
      while (!drawn && feed.index < rec.frame_count && time_of(feed.index) <= position) {
        const bool last = feed.index + 1 >= rec.frame_count || time_of(feed.index + 1) > position;
        const bool shot = shots && rec.frames[feed.index].screenshot;
        runner->run(feed, last || shot);
        if (shot) GameScreen::take_screenshot(runner->back);
        if (shot && !last) runner->flush();
        drawn = last;
      }
      if (feed.index >= rec.frame_count) position = time_of(rec.frame_count - 1);
      if (!drawn) runner->draw();
      if (action_down(g_controls.keys, ACTION_SCREENSHOT, taps)) GameScreen::take_screenshot(runner->back);
      draw_timeline();
      runner->flush();
      if (take_repaint_request()) runner->repaint();
    }
  }

  const ReplayReader &rec;
  RecordedFeed feed;
  MonotonicClock monotonic;
  FramePacer pacer;
  Game *game = nullptr;
  NetLink *link = nullptr;
  FrameRunner *runner = nullptr;
  double position = 0;  // ms since the first frame's start
  int speed = SPEED_NORMAL;
  bool paused = false;
};

}  // namespace

void play_replay(const ReplayReader &recording, int fps) {
  install_close_button();
  Viewer *viewer = new Viewer(recording, fps);
  viewer->run();
  delete viewer;
}
