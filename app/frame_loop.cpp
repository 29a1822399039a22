// SPDX-License-Identifier: GPL-2.0-or-later
#include <allegro.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/frame_loop.h"
#include "app/net_link.h"
#include "assets/sprite_registry.h"
#include "game/controls.h"
#include "game/game.h"
#include "game/sound_cues.h"
#include "net/net_state.h"
#include "platform/window_hooks.h"
#include "support/frame_pacer.h"
#include "support/services.h"
#include "support/timer.h"
#include "ui/dirty_rects.h"
#include "ui/game_screen.h"
#include "ui/viewport.h"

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

// A match's end as this copy keeps it: the final table appended to
// results.csv in the working folder, one line per player by place, the
// same lines on every copy (the host's table and its clock's end time);
// and the results screen saved as matchNNNN.bmp once it is drawn.
struct MatchRecord {
  uint16_t played = 0;     // the match this copy played in (0: none yet)
  uint16_t recorded = 0;   // the last match written
  bool picture_due = false;

  void frame(const Game &game) {
    const Match &m = game.match;
    if (m.phase == MatchPhase::Playing) {
      played = m.number;
      return;
    }
    // A copy that joined during the results sees them but did not play.
    if (played != m.number || recorded == m.number) return;
    recorded = m.number;
    picture_due = !game.headless;
    append_results(m);
  }

  static void append_results(const Match &m) {
    FILE *f = std::fopen("results.csv", "a");
    if (f == nullptr) return;
    char when[32] = "";
    const time_t ended = static_cast<time_t>(m.ended_at);
    struct tm local_time;
    if (local_wall_time(ended, &local_time)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local_time);
    int places[MATCH_PLAYERS];
    match_places(m.table, places);
    for (int place = 1; place <= MATCH_PLAYERS; ++place) {
      for (int s = 0; s < MATCH_PLAYERS; ++s) {
        if (places[s] != place) continue;
        const MatchLine &line = m.table[s];
        // A comma or quote in a name would split the line.
        char name[16];
        int n = 0;
        for (const char *c = line.name; *c != '\0' && n < 15; ++c) name[n++] = (*c == ',' || *c == '"') ? ' ' : *c;
        name[n] = '\0';
        std::fprintf(f, "%s,%u,%u,%d,%s,%u,%u\n", when, unsigned(m.number), unsigned((m.length_ms + 500) / 1000),
                     place, name, unsigned(line.hits), unsigned(line.shots));
      }
    }
    std::fclose(f);
  }

  void save_picture(BITMAP *back, const Game &game) {
    if (!picture_due || back == nullptr) return;
    picture_due = false;
    char name[32];
    std::snprintf(name, sizeof name, "match%04u.bmp", unsigned(game.match.number));
    save_bitmap(name, back, nullptr);
  }
};

}  // namespace

void set_match_limits(Game &game, int score_limit, int time_limit) {
  game.match.score_limit = static_cast<uint16_t>(score_limit);
  game.match.time_limit = static_cast<uint16_t>(time_limit);
}

bool run_frames(Game &game, NetLink &link, int fps) {
  install_close_button();
  const bool headless = game.headless;
  // A copy without a display draws nothing at all.
  GameScreen *screen = headless ? nullptr : new GameScreen();
  BITMAP *backdrop = headless ? nullptr : GameScreen::create_backdrop(PICTURE_W, PICTURE_H);
  BITMAP *back = headless ? nullptr : create_bitmap(PICTURE_W, PICTURE_H);
  game.start_play(game.game_time());
  game.match.begin(1);
  MatchRecord match_record;

  uint32_t last = game.game_time();
  FrameLog frame_log(last);
  SoundCues sound;
  sound.reset(game, last);
  if (!headless) clear_keybuf();
  g_key_presses.take();  // presses made on the screens before count for nothing here
  if (screen != nullptr) screen->dirty->add_area(0, 0, PICTURE_W, PICTURE_H);
  MonotonicClock monotonic;
  FramePacer pacer(fps, monotonic);
  pacer.start();

  bool left = false;
  for (;;) {
    const uint32_t now = game.game_time();
    const uint32_t dt = now - last;
    last = now;
    frame_log.frame(now, dt, frame_log.wants_start_time() ? monotonic.now_ns() : 0);
    g_sprites->advance_animations(static_cast<int>(dt));
    if (take_repaint_request() && screen != nullptr) screen->dirty->add_area(0, 0, PICTURE_W, PICTURE_H);

    // A practice game has no network at all. What arrived is read here;
    // what this frame changes goes out after its steps, below.
    if (!game.offline) link.net().pump_receive();
    if (!game.offline && link.net().move_wanted()) {
      link.take_move(now);
      if (screen != nullptr) screen->dirty->add_area(0, 0, PICTURE_W, PICTURE_H);
    }
    link.read_news();
    link.read_match(now);
    game.begin_frame_rules(now);
    link.read_players(dt);

    // The frame waits for its deadline here, just before the input is read,
    // rather than after drawing, so that no sleep lies between a key press
    // being read and the state update that carries it.
    pacer.wait();
    const KeySet taps = g_key_presses.take();
    TankInput inputs[GAME_PLAYERS] = {};
    const int me = game.local_slot;
    if (!headless && me < GAME_PLAYERS && !game.computer[me]) {
      inputs[me].move = read_move_input(taps);
      inputs[me].fire = read_fire_input(taps);
    }
    if (game.computer_input != nullptr) game.computer_input->decide(game, now, inputs);
    // While the results show, the tanks wait for the next match.
    if (game.match.phase == MatchPhase::Results)
      for (TankInput &input : inputs) input = TankInput{};
    game.run_rules(now, dt, inputs);
    game.run_match(now, dt, static_cast<uint32_t>(std::time(nullptr)));
    match_record.frame(game);

    while (!headless && keypressed()) {
      if (game.edit_chat_line(chat_key(g_controls.keys, readkey()))) link.send_chat_line(game.chat_sent);
    }

    link.publish();
    link.publish_match(now);
    if (game.new_arena && screen != nullptr) screen->dirty->add_area(0, 0, PICTURE_W, PICTURE_H);
    game.new_arena = false;
    if (!game.offline) link.net().pump_send();

    sound.listen(game, now);
    sound.play();

    if (back != nullptr && backdrop != nullptr) {
      screen->draw_frame(game, back, backdrop);
      screen->dirty->flush(back);
    }
    match_record.save_picture(back, game);
    if (!headless && action_down(g_controls.keys, ACTION_SCREENSHOT, taps)) GameScreen::take_screenshot(back);
    if (!headless && action_down(g_controls.keys, ACTION_LEAVE, taps)) {
      left = true;
      break;
    }
    if (close_requested()) break;
  }

  if (back != nullptr) destroy_bitmap(back);
  if (backdrop != nullptr) destroy_bitmap(backdrop);
  delete screen;
  return left;
}
