// SPDX-License-Identifier: GPL-2.0-or-later
#include <allegro.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/frame_loop.h"
#include "app/chat_commands.h"
#include "app/net_link.h"
#include "app/net_view.h"
#include "app/standings_file.h"
#include "app/stdin_lines.h"
#include "replay/replay_format.h"
#include "replay/replay_writer.h"
#include "assets/sprite_registry.h"
#include "game/controls.h"
#include "game/game.h"
#include "game/sound_cues.h"
#include "net/net_state.h"
#include "net/watch.h"
#include "platform/window_hooks.h"
#include "platform/window_title.h"
#include "support/event_log.h"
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

}  // namespace

void set_match_limits(Game &game, int score_limit, int time_limit) {
  set_match_limits(game.match, score_limit, time_limit);
}

void set_match_limits(Match &match, int score_limit, int time_limit) {
  match.score_limit = static_cast<uint16_t>(score_limit);
  match.time_limit = static_cast<uint16_t>(time_limit);
}

void MatchRecord::frame(const Game &game) {
  const Match &m = game.match;
  // Until the keeper has spoken, this copy's match is its own guess: it
  // may have come in during another match's results.
  if (!game.match_known()) {
    played = 0;
    return;
  }
  if (m.phase == MatchPhase::Playing) {
    played = m.number;
    return;
  }
  // A copy that joined during the results sees them but did not play.
  if (played != m.number || recorded == m.number) return;
  recorded = m.number;
  picture_due = !game.headless;
  append_results(m, game.ignores_hits);
}

void MatchRecord::append_results(const Match &m, const bool *marked) {
  FILE *f = std::fopen("results.csv", "a");
  if (f == nullptr) return;
  // A new file begins with the header; one kept from before the header
  // was written gets none in the middle of its lines.
  std::fseek(f, 0, SEEK_END);
  if (std::ftell(f) == 0) std::fprintf(f, "%s\n", RESULTS_CSV_HEADER);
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
      std::fprintf(f, "%s,%u,%u,%d,%s,%u,%u", when, unsigned(m.number), unsigned((m.length_ms + 500) / 1000),
                   place, name, unsigned(line.hits), unsigned(line.shots));
      // A team match adds, at the end so that the columns before keep
      // their places: the player's team, the triangle's and the square's
      // scores.
      if (m.teams_on)
        std::fprintf(f, ",%s,%u,%u", team_name(line.team), unsigned(m.team_score[0]), unsigned(m.team_score[1]));
      // A reader of the fields before reads on; the mark comes last.
      if (marked != nullptr && marked[s]) std::fputs(",ignores hits", f);
      std::fputc('\n', f);
    }
  }
  std::fclose(f);
}

void MatchRecord::save_picture(BITMAP *back, const Game &game) {
  if (!picture_due || back == nullptr) return;
  picture_due = false;
  // Each start of the game numbers its matches from 1, and results.csv
  // keeps those of every start: a picture never takes an earlier one's
  // name (match0001.bmp, then match0001-2.bmp and on). With all of them
  // taken nothing is saved.
  char name[32];
  for (int n = 1; n < 1000; ++n) {
    if (n == 1)
      std::snprintf(name, sizeof name, "match%04u.bmp", unsigned(game.match.number));
    else
      std::snprintf(name, sizeof name, "match%04u-%d.bmp", unsigned(game.match.number), n);
    if (exists(name)) continue;
    save_bitmap(name, back, nullptr);
    return;
  }
}

bool FrameFeed::receive(Game &game, NetLink &link, uint32_t now) {
  // A practice game has no network at all.
  if (game.offline) return false;
  link.net().pump_receive();
  if (!link.net().move_wanted()) return false;
  link.take_move(now);
  return true;
}

void FrameFeed::send(Game &game, NetLink &link) {
  if (!game.offline) link.net().pump_send();
}

ChatTyping chat_typing() {
  ChatTyping t;
  t.chat_mode = chat_mode_needed(g_controls.keys);
  return t;
}

int ChatTyping::key_for_line(int raw) {
  int key = ::chat_key(g_controls.keys, raw);
  if (!chat_mode) return key;
  // R bound to nothing says the player is ready while a match waits.
  if (!open && ((raw >> 8) & 0x7f) == KEY_R && action_of_key(g_controls.keys, KEY_R, -1) < 0) return CHAT_KEY_READY;
  // Closed, keys play, and only the one that opens the line reaches it;
  // open, every key types.
  if (!open && (key & 0xff) != '\r') return -1;
  key = open ? chat_open_key(g_controls.keys, raw) : CHAT_KEY_OPEN;
  if (key == CHAT_KEY_OPEN || (key & 0xff) == '\r' || (key & 0xff) == 27) open = !open;
  gate.swallow((raw >> 8) & 0x7f);
  return key;
}

int take_chat_key(KeyQueue &queue, ReplayFrameIn &record, ChatTyping &typing) {
  while (record.key_count < REPLAY_KEYS_MAX && queue.waiting()) {
    const int key = typing.key_for_line(queue.read());
    if (key < 0) continue;
    record.keys[record.key_count++] = static_cast<uint16_t>(key);
    return key;
  }
  return -1;
}

uint8_t pack_tank_input(const TankInput &in) {
  return uint8_t((in.move.stop ? 0x01 : 0) | (in.move.up ? 0x02 : 0) | (in.move.right ? 0x04 : 0) |
                 (in.move.down ? 0x08 : 0) | (in.move.left ? 0x10 : 0) | (in.fire ? 0x20 : 0));
}

TankInput unpack_tank_input(uint8_t bits) {
  TankInput in;
  in.move.stop = bits & 0x01;
  in.move.up = bits & 0x02;
  in.move.right = bits & 0x04;
  in.move.down = bits & 0x08;
  in.move.left = bits & 0x10;
  in.fire = bits & 0x20;
  return in;
}

FrameRunner::FrameRunner(Game &g, NetLink &l, bool draws, bool keeps) : game(g), link(l), keeps_results(keeps) {
  // A copy without a display draws nothing at all.
  if (!draws) return;
  screen = new GameScreen();
  backdrop = GameScreen::create_backdrop(PICTURE_W, PICTURE_H);
  back = create_bitmap(PICTURE_W, PICTURE_H);
}

FrameRunner::~FrameRunner() {
  if (back != nullptr) destroy_bitmap(back);
  if (backdrop != nullptr) destroy_bitmap(backdrop);
  delete screen;
}

void FrameRunner::begin(uint32_t start) {
  // The sprites' animations start with the game, so that a replay shows
  // them in step.
  g_sprites->restart_animations();
  if (seeded) srand(replay_frame_seed(seed, 0xFFFFFFFFu));
  game.start_play(start);
  game.match.begin(1);
  game.match_heard = false;
  // The first match waits for its players too, on the copy that keeps it.
  game.ready.phase = ReadyPhase::Off;
  game.ready_pressed = 0;
  if (game.keeps_match() && !game.offline) game.ready.hold(1);
  last = start;
  if (keeps_results) game.standings = rebuild_standings();
  sound.reset(game, last);
  // A game moved into starts with an empty feed, as its recording does;
  // the logs' places in the feeds stay, as their numbers go on.
  game.news.restart();
  news.reset(game, last);
  game.news.spawned_at = last;
  log_watch.names_self = true;
  log_news_lines.restart();
  log_watch.reset(game, last);
  repaint();
}

void FrameRunner::repaint() {
  if (screen != nullptr) screen->dirty->add_area(0, 0, PICTURE_W, PICTURE_H);
}

void FrameRunner::run(FrameFeed &feed, bool show) {
  if (seeded) srand(replay_frame_seed(seed, frames));
  ++frames;
  const uint32_t now = feed.now(game);
  dt = now - last;
  last = now;
  g_sprites->advance_animations(static_cast<int>(dt));
  if (take_repaint_request()) repaint();

  // What arrived is read here; what this frame changes goes out after its
  // steps, below.
  if (feed.receive(game, link, now)) {
    // The matches of the game left behind are not this game's.
    match_record = MatchRecord{};
    repaint();
  }
  link.read_news(now);
  link.read_match(now);
  game.begin_frame_rules(now);
  link.read_players(dt);

  TankInput inputs[GAME_PLAYERS] = {};
  feed.inputs(game, now, inputs);
  game.hold_fire(inputs);
  game.run_rules(now, dt, inputs);
  game.run_match(now, dt, feed.wall());
  if (keeps_results) {
    const uint16_t recorded = match_record.recorded;
    match_record.frame(game);
    if (match_record.recorded != recorded) game.standings = rebuild_standings();
  }
  game.standings_shown = feed.standings_held(game);

  for (int key = feed.chat_key(); key >= 0; key = feed.chat_key()) {
    if (game.take_ready_key(key)) continue;
    if (game.edit_chat_line(key) && !run_chat_command(game, game.chat_sent, now, &link)) link.send_chat_line(game.chat_sent);
  }
  if (const char *typed = feed.typed_line(); typed != nullptr && typed[0] != '\0')
    if (!run_chat_command(game, typed, now, &link)) link.send_chat_line(typed);
  if (keeps_results) log_direct_news();
  news.listen(game, now, game.news);
  direct_logged = game.news.written;
  if (keeps_results) {
    log_watch.listen(game, now, log_news_lines);
    log_news();
  }
  const int32_t saved = feed.saved_screenshot();
  if (saved >= 0) game.news.add(now, "saved screen%05d.bmp", static_cast<int>(saved));

  link.publish();
  link.publish_match(now);
  if (game.new_arena) repaint();
  game.new_arena = false;
  feed.send(game, link);

  if (show) {
    show_title();
    sound.listen(game, now);
    sound.play();
    draw();
    if (keeps_results) match_record.save_picture(back, game);
  }
  feed.frame_done();
}

void FrameRunner::log_news() {
  // The feed's events, as a player sees them but with every player named:
  // joins and leaves, hits, power-ups, hosts, matches and teams. Lines
  // beyond the ring's reach (many in one frame) are lost here as on the
  // screen.
  const News &n = log_news_lines;
  if (n.written - news_logged > News::LINES) news_logged = n.written - News::LINES;
  for (; news_logged < n.written; ++news_logged) {
    const NewsLine *l = n.line(news_logged);
    if (l != nullptr) log_event("%s", l->text);
  }
}

void FrameRunner::log_direct_news() {
  // The lines the feed got since the last frame's watch: the commands'
  // outcomes, removals, bans and votes, which no watch of the game tells.
  // They go into the log as the screen shows them; those of a feed left
  // since (a move) too.
  const News &n = game.news;
  if (n.written - direct_logged > News::LINES) direct_logged = n.written - News::LINES;
  for (; direct_logged < n.written; ++direct_logged) {
    const NewsLine *l = n.line(direct_logged);
    if (l != nullptr) log_event("%s", l->text);
  }
}

void FrameRunner::show_title() {
  const int slot = game.local_slot;
  if (screen == nullptr || slot < 0 || slot >= GAME_PLAYERS) return;
  if (slot == titled_slot && std::strcmp(game.local.name, titled_name) == 0) return;
  titled_slot = slot;
  std::snprintf(titled_name, sizeof titled_name, "%s", game.local.name);
  // The number as the panel counts the players.
  char title[64], plain[64];
  std::snprintf(title, sizeof title, "Armorlink " ARMORLINK_VERSION " \xE2\x80\x94 %s (slot %d)", titled_name, slot + 1);
  std::snprintf(plain, sizeof plain, "Armorlink " ARMORLINK_VERSION " - %s (slot %d)", titled_name, slot + 1);
  set_window_title_utf8(title, plain);
}

void FrameRunner::draw() {
  if (back != nullptr && backdrop != nullptr) screen->draw_frame(game, back, backdrop);
}

void FrameRunner::flush() {
  if (back != nullptr && backdrop != nullptr) screen->dirty->flush(back);
}

namespace {

class KeyboardBuffer : public KeyQueue {
 public:
  bool waiting() override { return keypressed(); }
  int read() override { return readkey(); }
};

// The devices, the clocks and the computer players, as a frame in play
// reads them; each frame also goes to the recording when one is open.
class LiveFeed : public FrameFeed {
 public:
  LiveFeed(FramePacer &pacer, MonotonicClock &monotonic, FrameLog &log, ReplayWriter *recording, uint32_t start)
      : pacer(pacer), monotonic(monotonic), log(log), recording(recording), last(start) {}

  uint32_t now(const Game &game) override {
    record = ReplayFrameIn{};
    record.now = game.game_time();
    log.frame(record.now, record.now - last, log.wants_start_time() ? monotonic.now_ns() : 0);
    last = record.now;
    return record.now;
  }

  void inputs(const Game &game, uint32_t now, TankInput *inputs) override {
    // The frame waits for its deadline here, just before the input is
    // read, rather than after drawing, so that no sleep lies between a key
    // press being read and the state update that carries it.
    pacer.wait();
    taps = typing.gate.pass(g_key_presses.take());
    const KeyBindings keys = typing.gate.active(g_controls.keys, game.chat_open);
    const int me = game.local_slot;
    if (!game.headless && me < GAME_PLAYERS && !game.computer[me]) {
      inputs[me].move = read_move_input(taps, keys);
      inputs[me].fire = read_fire_input(taps, keys);
    }
    if (game.computer_input != nullptr) game.computer_input->decide(game, now, inputs);
    for (int s = 0; s < GAME_PLAYERS; ++s) record.input[s] = pack_tank_input(inputs[s]);
    screenshot = !game.headless && action_down(keys, ACTION_SCREENSHOT, taps);
    leave = !game.headless && action_down(keys, ACTION_LEAVE, taps);
    headless = game.headless;
    typing.open = game.chat_open;
  }

  bool receive(Game &game, NetLink &link, uint32_t now) override {
    const bool moved = FrameFeed::receive(game, link, now);
    if (moved) {
      // Another game is another recording's matter: this one ends here,
      // playable to the frame before; run_frames opens the next.
      if (recording != nullptr) recording->close();
      this->moved = true;
    }
    bool captured = false;
    if (recording != nullptr && recording->is_open() && !game.offline) {
      capture_net_view(link.net(), view, now);
      record.net_view = view;
      captured = true;
    }
    if (serve != nullptr && !game.offline) serve_watchers(link.net(), now, captured);
    return moved;
  }

  // The watchers' feed: what this frame read, at most every WATCH_FEED_MS;
  // sends never wait (net/watch.h).
  void serve_watchers(NetState &net, uint32_t now, bool captured) {
    // A private game's watchers prove its password as its players did.
    serve->password = net.password;
    if (serve->tend(now)) {
      if (!captured) capture_net_view(net, view, now);
      std::memcpy(fed, view, sizeof fed);
      strip_kick_view(fed);
      const int total = net.watching_total();
      serve->feed(fed, now, static_cast<uint8_t>(total > 255 ? 255 : total), now);
    }
    net.watch_port = serve->port();
    net.watch_served = static_cast<uint8_t>(serve->served());
  }

  uint32_t wall() override {
    record.wall = static_cast<uint32_t>(std::time(nullptr));
    return record.wall;
  }

  int32_t saved_screenshot() override { return saved; }

  bool standings_held(const Game &game) override {
    if (game.headless || game.chat_open || key[KEY_TAB] == 0) return false;
    // Tab bound to an action (key_stop=Tab) does that instead.
    for (int a = 0; a < ACTION_COUNT; ++a)
      for (int k = 0; k < KEYS_PER_ACTION; ++k)
        if (g_controls.keys.keys[a][k] == KEY_TAB) return false;
    return true;
  }

  int chat_key() override { return headless ? -1 : take_chat_key(keyboard, record, typing); }

  const char *typed_line() override { return headless && reads_stdin ? stdin_lines.next() : nullptr; }

  void frame_done() override {
    record.screenshot = screenshot;
    record.saved = saved;
    saved = -1;
    if (recording != nullptr) recording->add_frame(record);
  }

  FramePacer &pacer;
  MonotonicClock &monotonic;
  FrameLog &log;
  ReplayWriter *recording;
  WatchServe *serve = nullptr;
  uint32_t last;
  ReplayFrameIn record{};
  KeyboardBuffer keyboard;
  uint8_t view[REPLAY_NET_VIEW_SIZE] = {};  // each frame's, over the one before
  uint8_t fed[REPLAY_NET_VIEW_SIZE];        // the view as the watchers get it
  KeySet taps;
  ChatTyping typing = chat_typing();
  bool screenshot = false;
  int32_t saved = -1;  // told by the next frame
  bool leave = false;
  bool headless = true;
  bool moved = false;  // this frame moved into another game
  bool reads_stdin = StdinLines::wanted();
  StdinLines stdin_lines;
};

}  // namespace

bool run_frames(Game &game, NetLink &link, int fps, ReplayWriter *recording, bool seeded, uint32_t seed,
                uint32_t start, NextRecording *next) {
  install_close_button();
  const bool headless = game.headless;
  FrameRunner runner(game, link, !headless, true);
  runner.seeded = seeded;
  runner.seed = seed;
  runner.begin(start != 0 ? start : game.game_time());

  FrameLog frame_log(runner.last);
  if (!headless) clear_keybuf();
  g_key_presses.take();  // presses made on the screens before count for nothing here
  MonotonicClock monotonic;
  FramePacer pacer(fps, monotonic);
  pacer.start();
  LiveFeed feed(pacer, monotonic, frame_log, recording, runner.last);
  // Every copy in a game on the LAN serves watchers, on its game port's
  // neighbour; one that cannot listen there serves none.
  WatchServe *serve = nullptr;
  if (!game.offline) {
    serve = new WatchServe();
    if (!serve->open(static_cast<uint16_t>(link.net().game_port + WATCH_PORT_OFFSET))) {
      delete serve;
      serve = nullptr;
    }
  }
  feed.serve = serve;
  struct Owned {
    WatchServe *&serve;
    ~Owned() { delete serve; }
  } owned{serve};

  for (;;) {
    runner.run(feed, true);
    if (feed.moved) {
      feed.moved = false;
      // The game moved into starts as a recording of it will set it up: a
      // fresh match record with this copy's limits, the dice seeded anew
      // from frame 0, every tank this copy runs on the field.
      const time_t started = std::time(nullptr);
      Match fresh;
      set_match_limits(fresh, game.match.score_limit, game.match.time_limit);
      game.match = fresh;
      runner.seed = static_cast<uint32_t>(started) ^ (runner.last << 12);
      runner.frames = 0;
      runner.begin(runner.last);
      if (recording != nullptr && next != nullptr && !next->open(*recording, game, runner.seed, runner.last, started))
        recording->close();
    }
    runner.flush();
    if (feed.screenshot) feed.saved = GameScreen::take_screenshot(runner.back);
    if (feed.leave) return true;
    if (close_requested()) return false;
  }
}
