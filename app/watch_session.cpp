// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/watch_session.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <chrono>
#include <thread>

#include "app/frame_loop.h"
#include "app/headless_bot.h"
#include "app/join_screen.h"
#include "app/lan_game.h"
#include "app/net_link.h"
#include "app/net_view.h"
#include "app/watch_view.h"
#include "app/settings.h"
#include "assets/archive.h"
#include "assets/catalogue.h"
#include "game/controls.h"
#include "game/game.h"
#include "net/net_state.h"
#include "net/password.h"
#include "net/watch.h"
#include "platform/session_end.h"
#include "platform/window_hooks.h"
#include "replay/replay_writer.h"
#include "support/clock.h"
#include "support/event_log.h"
#include "support/frame_pacer.h"
#include "support/services.h"
#include "ui/big_screen.h"
#include "ui/game_screen.h"
#include "ui/viewport.h"

namespace {

// How long a round of the question waits for answers, and how often the
// question goes out within it (datagrams get lost).
constexpr uint32_t ASK_ROUND_MS = 1200;
constexpr uint32_t ASK_AGAIN_MS = 300;
// A member that took the connection but sends no feed this long is left.
constexpr uint32_t FIRST_FRAME_MS = 3000;
// How long a copy that found no game to join asks whether a full one is
// there: a full game does not answer the search.
constexpr uint32_t FULL_ROUND_MS = 700;

// Escape in a window while no feed shows: the watcher leaves all the same.
bool leave_pressed(bool headless) {
  return !headless && action_down(g_controls.keys, ACTION_LEAVE, g_key_presses.take());
}

void say(bool headless, const char *line) {
  std::fprintf(headless ? stdout : stderr, headless ? "%s\n" : "armorlink: %s\n", line);
  std::fflush(headless ? stdout : stderr);
}

// A frame of the watcher: the clock and the keys of this copy, the network
// view of the member's feed; nothing is sent. Each frame goes to the
// recording as a LAN game's does.
class WatchFeed : public FrameFeed {
 public:
  WatchFeed(WatchClient &client, FeedReader &reader, WatchView &fed, FramePacer &pacer, ReplayWriter *recording)
      : client(client), reader(reader), fed(fed), pacer(pacer), recording(recording) {}
  uint32_t now(const Game &game) override {
    record = ReplayFrameIn{};
    record.now = game.game_time();
    return record.now;
  }
  bool receive(Game &, NetLink &link, uint32_t now) override {
    const int got = client.poll(reader);
    if (got < 0) lost = true;
    NetState &net = link.net();
    if (got > 0)
      fed.take(reader.view, reader.watching, net);
    else
      fed.quiet(net);
    if (recording != nullptr && recording->is_open()) {
      capture_net_view(net, view, now);
      record.net_view = view;
    }
    return false;
  }
  void send(Game &, NetLink &) override {}
  void inputs(const Game &game, uint32_t, TankInput *) override {
    pacer.wait();
    const KeySet taps = g_key_presses.take();
    clear_keybuf();
    screenshot = !game.headless && action_down(g_controls.keys, ACTION_SCREENSHOT, taps);
    leave = !game.headless && action_down(g_controls.keys, ACTION_LEAVE, taps);
    // The big screen's keys: B, and 1 to 8 or 0 for whom it follows.
    toggle_big = !game.headless && taps.has(KEY_B);
    follow_key = -2;
    for (int k = 0; k <= GAME_PLAYERS && !game.headless; ++k)
      if (taps.has(KEY_0 + k)) follow_key = k - 1;
  }
  uint32_t wall() override {
    record.wall = static_cast<uint32_t>(std::time(nullptr));
    return record.wall;
  }
  int chat_key() override { return -1; }
  void frame_done() override {
    record.screenshot = screenshot;
    if (recording != nullptr) recording->add_frame(record);
  }

  WatchClient &client;
  FeedReader &reader;
  WatchView &fed;
  FramePacer &pacer;
  ReplayWriter *recording;
  ReplayFrameIn record{};
  uint8_t view[REPLAY_NET_VIEW_SIZE] = {};
  bool lost = false;
  bool screenshot = false;
  bool leave = false;
  bool toggle_big = false;
  int follow_key = -2;  // -2 none; -1 the whole arena; else the slot
};

// Private games that turned this watcher away, by their host's address,
// each said once as it comes. None is asked again while the program runs:
// its password does not change meanwhile, and a game that refused it once
// would refuse it at every try.
struct RefusedGames {
  static constexpr int MAX = 16;
  uint32_t host[MAX] = {};
  int count = 0;
  uint32_t last_host = 0;
  WatchRefusal last = WatchRefusal::None;
  bool has(uint32_t h) const {
    for (int i = 0; i < count; ++i)
      if (host[i] == h) return true;
    return false;
  }
  // The line on the terminal (or the log) and in the event log; never
  // the password itself.
  void add(uint32_t h, WatchRefusal why, bool headless) {
    if (has(h)) return;
    if (count < MAX) host[count++] = h;
    last_host = h;
    last = why;
    char dotted[16], line[160];
    wire_address_to_text(h, dotted);
    std::snprintf(line, sizeof line, "the game at %s %s", dotted,
                  why == WatchRefusal::NeedsPassword
                      ? "is private: watching needs its password (password= in armorlink.ini)"
                      : "refused the password");
    say(headless, line);
    log_event("%s", line);
  }
  // Whether the offers name a game that did not refuse.
  bool other_than_refused(const WatchOffer *offers, int n) const {
    for (int i = 0; i < n; ++i)
      if (!has(offers[i].offer.host)) return true;
    return false;
  }
};

enum class FeedFound : uint8_t { Found, Closed, Refused };

// Finds a member that serves and connects to it; says once why not while
// it keeps looking. Closed when a close was requested meanwhile; Refused
// when every game it hears turned it away at the password.
FeedFound find_feed(WatchClient &client, FeedReader &reader, const char *address, const Settings &settings,
                    bool headless, const WatchLine *line, uint32_t waited_ms, RefusedGames &refused) {
  int said = -1;
  for (;;) {
    const uint32_t began = g_clock->elapsed_ms();
    uint32_t asked = 0;
    bool first = true;
    while (g_clock->elapsed_ms() - began < ASK_ROUND_MS) {
      if (close_requested() || leave_pressed(headless)) return FeedFound::Closed;
      const uint32_t now = g_clock->elapsed_ms();
      if (first || now - asked >= ASK_AGAIN_MS) {
        client.ask(uint16_t(settings.broadcast_port), address);
        asked = now;
        first = false;
      }
      client.poll_offers();
      rest(20);
    }
    // An address given names the game: its host, or a member of it.
    if (address != nullptr) {
      const uint32_t wanted = wire_address_from_text(address);
      int kept = 0;
      for (int i = 0; i < client.offer_count; ++i)
        if (client.offers[i].from == wanted || client.offers[i].offer.host == wanted)
          client.offers[kept++] = client.offers[i];
      client.offer_count = kept;
    }
    // A game whose answer says it is private asks for a password this
    // watcher does not have: it is told so without a try.
    for (int i = 0; i < client.offer_count; ++i)
      if (!client.password.set && (client.offers[i].offer.flags & WIRE_XWHO_PRIVATE) != 0)
        refused.add(client.offers[i].offer.host, WatchRefusal::NeedsPassword, headless);
    if (client.offer_count > 0 && !refused.other_than_refused(client.offers, client.offer_count))
      return FeedFound::Refused;
    int open_games = 0;
    for (int i = 0; i < client.offer_count; ++i)
      if (!refused.has(client.offers[i].offer.host)) client.offers[open_games++] = client.offers[i];
    client.offer_count = open_games;
    const int pick = line != nullptr ? pick_line_keeper(client.offers, client.offer_count)
                                     : pick_watch_server(client.offers, client.offer_count);
    if (pick >= 0 && client.connect(pick, line != nullptr, waited_ms)) {
      reader.reset();
      const uint32_t asked_at = g_clock->elapsed_ms();
      const uint32_t frames = reader.frames;
      while (reader.frames == frames && g_clock->elapsed_ms() - asked_at < FIRST_FRAME_MS) {
        if (close_requested() || leave_pressed(headless)) return FeedFound::Closed;
        if (client.poll(reader) < 0) break;
        rest(10);
      }
      if (reader.frames != frames) {
        char line[96];
        char host[16];
        wire_address_to_text(client.offers[pick].offer.host, host);
        std::snprintf(line, sizeof line, "watching the game at %s through %s", host, client.serving_text);
        say(headless, line);
        return FeedFound::Found;
      }
      if (client.refusal != WatchRefusal::None) {
        refused.add(client.offers[pick].offer.host, client.refusal, headless);
        if (!refused.other_than_refused(client.offers, client.offer_count)) return FeedFound::Refused;
        continue;
      }
    }
    const int why = client.offer_count > 0 ? 2 : client.game_heard ? 1 : 0;
    if (why != said) {
      said = why;
      say(headless, why == 2   ? "Every member of the game serves as many watchers as it can; still looking"
                    : why == 1 ? "This game cannot be watched: none of its copies serves watchers; still looking"
                               : "No game to watch found; still looking");
    }
  }
}

// The place in the line, on the terminal (or the log) and in the panel's
// free space, each time it changes.
void tell_place(Game &game, bool headless, int place, uint32_t now) {
  if (place <= 0) return;
  char ordinal[8], line[96];
  place_text(place, ordinal, sizeof ordinal);
  std::snprintf(line, sizeof line, "The game is full: watching, you are next in line (%s)", ordinal);
  say(headless, line);
  game.notice_count = 0;
  std::snprintf(game.notice[game.notice_count++], sizeof game.notice[0], "%s", "The game is full: watching,");
  std::snprintf(game.notice[game.notice_count++], sizeof game.notice[0], "next in line (%s)", ordinal);
  game.notice_until = now + 100 * Game::NOTICE_MS;
  game.notice_alone_only = false;
}

// What a computer without a window tells of what it sees: the players and
// the watchers when they change, the tanks shown every second.
struct WatchLog {
  char last[256] = "";
  uint32_t tanks_at = 0;
  void frame(const Game &game, uint32_t now) {
    char line[256];
    int used = std::snprintf(line, sizeof line, "players:");
    int players = 0;
    for (int s = 0; s < GAME_PLAYERS; ++s) {
      if (!game.roster[s].used) continue;
      ++players;
      used += std::snprintf(line + used, sizeof line - size_t(used), " %d %s;", s, game.roster[s].name);
      if (used >= int(sizeof line) - 1) break;
    }
    if (used < int(sizeof line) - 1)
      std::snprintf(line + used, sizeof line - size_t(used), " %d players, %u watching", players,
                    unsigned(game.watching));
    if (std::strcmp(line, last) != 0) {
      std::snprintf(last, sizeof last, "%s", line);
      std::printf("%s\n", line);
      std::fflush(stdout);
    }
    if (now - tanks_at < 1000) return;
    tanks_at = now;
    std::printf("tanks:");
    for (int s = 0; s < GAME_PLAYERS; ++s) {
      const Tank &t = game.players[s];
      if (!game.slot_in_play(s) || !(t.flags & TANK_ALIVE) || (t.flags & TANK_INVISIBLE)) continue;
      std::printf(" %d %.0f,%.0f;", s, t.x, t.y);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
};

}  // namespace

void WatchLine::let_go() {
  delete held;
  held = nullptr;
}

bool full_game_heard(const char *address, const Settings &settings, WatchLine &line) {
  WatchClient client;
  const uint32_t began = g_clock->elapsed_ms();
  uint32_t asked = 0;
  bool first = true;
  int full = -1;
  while (full < 0 && g_clock->elapsed_ms() - began < FULL_ROUND_MS && !close_requested()) {
    const uint32_t now = g_clock->elapsed_ms();
    if (first || now - asked >= ASK_AGAIN_MS) {
      client.ask(uint16_t(settings.broadcast_port), address);
      asked = now;
      first = false;
    }
    client.poll_offers();
    full = full_game_offer(client.offers, client.offer_count);
    if (full < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (full < 0) return false;
  wire_address_to_text(client.offers[full].offer.host, line.host);
  line.port = client.offers[full].offer.game_port;
  line.full = true;
  return true;
}

int watch_game(const char *address, const Settings &settings, bool headless, WatchLine *line, bool big) {
  if (!headless) install_close_button();
  if (headless && line == nullptr) {
    catch_bot_signals(request_close, nullptr);
    if (!start_without_display()) return 1;
  }
  Game *game = new Game();
  game->headless = headless;
  game->watcher = true;
  NetLink *link = new NetLink(*game);
  WatchClient *client = new WatchClient();
  FeedReader *reader = new FeedReader();
  int status = 0;
  const uint32_t began = g_clock->elapsed_ms();
  const uint32_t waited_before = line != nullptr ? line->waited_ms : 0;
  // A copy in the line follows whichever game its keeper is in: the host
  // it first found may have left the game since.
  const char *wanted = address;
  client->password = password_key_of_setting(settings.password);
  RefusedGames refused;
  FeedFound found = find_feed(*client, *reader, wanted, settings, headless, line, waited_before, refused);
  if (found == FeedFound::Found) {
    WatchView fed;
    fed.take(reader->view, reader->watching, link->net());
    link->take_connection("");
    // The link reads the keeper's words only in the frames to come.
    fed.reset();
    const time_t started = std::time(nullptr);
    const uint32_t first = game->game_time();
    const uint32_t seed = static_cast<uint32_t>(started) ^ (first << 12);
    ReplayWriter *recording = new ReplayWriter();
    if (!open_recording(*recording, *game, settings.replays, seed, first, started)) {
      delete recording;
      recording = nullptr;
    }
    FrameRunner runner(*game, *link, !headless, false);
    runner.seeded = true;
    runner.seed = seed;
    runner.begin(first);
    MonotonicClock monotonic;
    FramePacer pacer(settings.fps, monotonic);
    pacer.start();
    WatchFeed feed(*client, *reader, fed, pacer, recording);
    WatchLog log;
    int place_said = 0;
    // The big screen's view is this session's: on or off, and whom it follows.
    BigScreen *big_screen = nullptr;
    BITMAP *big_back = nullptr;
    int follow = BIG_WHOLE_ARENA;
    g_key_presses.take();
    for (;;) {
      const bool showing_big = big && !headless;
      runner.run(feed, !showing_big);
      if (showing_big) {
        if (big_screen == nullptr) {
          big_screen = new BigScreen();
          big_back = create_bitmap(PICTURE_W, PICTURE_H);
        }
        if (big_back != nullptr) {
          big_screen->draw(*game, big_back, follow);
          g_viewport.copy_whole(big_back, screen);
        }
      } else {
        runner.flush();
      }
      if (headless) log.frame(*game, runner.last);
      if (feed.screenshot) GameScreen::take_screenshot(showing_big && big_back != nullptr ? big_back : runner.back);
      if (feed.toggle_big) {
        big = !big;
        // Back to the players' picture: all of it is due again.
        if (!big) runner.repaint();
      }
      if (feed.follow_key >= -1) follow = feed.follow_key;
      if (feed.leave || close_requested()) break;
      if (line != nullptr && reader->place != place_said) {
        place_said = reader->place;
        tell_place(*game, headless, place_said, runner.last);
      }
      // The first in line takes a slot as soon as the feed shows one free.
      if (line != nullptr && reader->place == 1 && !feed.lost &&
          link->net().used_slot_count() < link->net().max_players) {
        wire_address_to_text(client->serving.offer.host, line->host);
        line->port = client->serving.offer.game_port;
        line->host_slot = link->net().host_slot;
        line->turn = true;
        say(headless, "A slot is free: joining the game");
        line->let_go();
        line->held = client;
        client = nullptr;
        break;
      }
      if (feed.lost) {
        say(headless, "the feed was lost; looking again");
        feed.lost = false;
        place_said = 0;
        const uint32_t waited = waited_before + (g_clock->elapsed_ms() - began);
        found = find_feed(*client, *reader, wanted, settings, headless, line, waited, refused);
        if (found != FeedFound::Found) break;
        fed.reset();
      }
    }
    delete recording;
    delete big_screen;
    if (big_back != nullptr) destroy_bitmap(big_back);
  }
  if (found == FeedFound::Refused) {
    // The end of watching, as a refused join is the end of joining.
    status = 1;
    char dotted[16], where[48];
    wire_address_to_text(refused.last_host, dotted);
    std::snprintf(where, sizeof where, "The game at %s is private", dotted);
    if (!headless)
      show_refusal(where, refused.last == WatchRefusal::NeedsPassword
                              ? "Watching needs its password: password= in armorlink.ini"
                              : "It refused the password");
  }
  if (line != nullptr) line->waited_ms = waited_before + (g_clock->elapsed_ms() - began);
  delete reader;
  delete client;
  delete link;
  delete game;
  return status;
}
