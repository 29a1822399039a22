// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/headless_bot.h"

#include <allegro.h>
#include <signal.h>

#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdio>

#include "app/bot_events.h"
#include "app/frame_loop.h"
#include "app/join_screen.h"
#include "app/net_link.h"
#include "assets/archive.h"
#include "assets/catalogue.h"
#include "game/controls.h"
#include "game/game.h"
#include "game/outcomes.h"
#include "net/net_state.h"
#include "platform/session_end.h"
#include "platform/window_hooks.h"
#include "support/services.h"
#include "app/settings.h"
#include "app/watch_session.h"

namespace {

volatile sig_atomic_t g_report_requested = 0;

void on_report_signal() { g_report_requested = 1; }

void catch_signals() { catch_bot_signals(request_close, on_report_signal); }

void log_join_failure(const char *line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// The slots in play, as "0 1 3".
void slots_in_play(const Game &game, char *out, size_t size) {
  size_t used = 0;
  out[0] = '\0';
  for (int s = 0; s < GAME_PLAYERS && used < size; ++s) {
    if (!game.slot_in_play(s)) continue;
    used += static_cast<size_t>(std::snprintf(out + used, size - used, used ? " %d" : "%d", s));
  }
}

// Hands each kill on to the network and to the log.
class LoggedOutcomes : public RuleOutcomes {
 public:
  LoggedOutcomes(BotEventLog &log, RuleOutcomes &network) : log_(log), network_(network) {}
  void hit(Game &game, int shooter, int victim, uint32_t now) override {
    log_.hit_given(game, victim);
    network_.hit(game, shooter, victim, now);
  }
  void powerup_taken(Game &game, int slot, uint32_t now) override {
    network_.powerup_taken(game, slot, now);
  }

 private:
  BotEventLog &log_;
  RuleOutcomes &network_;
};

// The computer's input for the copy's own tank, with the log's look at the
// frame before it.
class LoggedBrain : public ComputerInput {
 public:
  LoggedBrain(ComputerInput &brain, BotEventLog &log) : brain_(brain), log_(log) {}
  void decide(const Game &game, uint32_t now, TankInput *inputs) override {
    const Tank &me = game.local;
    // A respawn's jump is not driving.
    const double step = std::fabs(me.x - last_x_) + std::fabs(me.y - last_y_);
    if (started_ && step < 50) moved += step;
    last_x_ = me.x;
    last_y_ = me.y;
    if (g_report_requested) {
      // SIGUSR1: where the game stands, for an operator or a soak test.
      g_report_requested = 0;
      char slots[3 * GAME_PLAYERS + 1];
      slots_in_play(game, slots, sizeof slots);
      std::printf("report: host slot %u; players in slots %s; drove %.0f px, fired %u shots, %u hits\n",
                  unsigned(game.host_slot), slots, moved, unsigned(me.shots), unsigned(me.hits));
      // The others' tanks where this copy has them: after the fair-play
      // checks, so where it draws them, hits them and runs into them.
      for (int s = 0; s < GAME_PLAYERS; ++s) {
        if (s == game.local_slot || !game.slot_in_play(s)) continue;
        const Tank &t = game.players[s];
        std::printf("report: tank in slot %d at %.0f,%.0f, %s\n", s, t.x, t.y,
                    (t.flags & TANK_ALIVE) ? "alive" : "dead");
      }
      std::fflush(stdout);
    }
    if (!started_) {
      log_.start(game);
      started_ = true;
    } else {
      log_.frame(game);
    }
    brain_.decide(game, now, inputs);
  }

  double moved = 0;  // pixels driven

 private:
  ComputerInput &brain_;
  BotEventLog &log_;
  bool started_ = false;
  double last_x_ = 0, last_y_ = 0;
};

}  // namespace

bool start_without_display() {
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
    std::fprintf(stderr, "armorlink: cannot start the graphics library\n");
    return false;
  }
  set_color_depth(32);
  return load_obstacles() && load_tanks() && load_shots();
}

int play_headless_bot(const HeadlessBotPlan &plan, const Settings &settings, ComputerInput &brain) {
  catch_signals();
  if (!start_without_display()) return 1;

  Game *game = new Game();
  game->headless = true;
  set_match_limits(*game, settings.score_limit, settings.time_limit);
  game->teams.wanted = settings.teams == 2;
  game->ready.wanted = settings.ready;
  NetLink *link_owner = new NetLink(*game);
  NetLink &link = *link_owner;
  BotEventLog log(stdout, link);
  LoggedOutcomes outcomes(log, link.outcomes);
  LoggedBrain logged(brain, log);
  game->outcomes = &outcomes;
  game->computer_input = &logged;

  // A full game's line holds computer players too.
  WatchLine line;
  bool joined = false;
  while (!close_requested()) {
    joined = join_a_game(game, link, plan.server_address, settings, plan.name, log_join_failure, &line);
    line.let_go();
    if (joined || !line.full) break;
    line.full = false;
    watch_game(plan.server_address, settings, true, &line);
    if (!line.turn) break;
    link.renew();
  }
  if (joined) {
    const int me = game->local_slot;
    if (me >= 0 && me < GAME_PLAYERS) game->computer[me] = true;
    run_frames(*game, link, settings.fps);
    // What an operator (or a test) wants to know of the run as a whole.
    char slots[3 * GAME_PLAYERS + 1];
    slots_in_play(*game, slots, sizeof slots);
    std::printf("stopped: drove %.0f px, fired %u shots, %u hits; players in slots %s\n", logged.moved,
                unsigned(game->local.shots), unsigned(game->local.hits), slots);
    // Where this copy last took each other tank to be (after the checks).
    for (int s = 0; s < GAME_PLAYERS; ++s)
      if (s != game->local_slot && game->remote[s])
        std::printf("player in slot %d last taken at %d,%d%s\n", s, int(game->players[s].x), int(game->players[s].y),
                    game->ignores_hits[s] ? "; ignores hits" : "");
    std::printf("fair play: %u claims checked, %u refused\n", unsigned(link.fair.checked),
                unsigned(link.fair.log.refused));
  } else {
    std::printf("stopped before joining\n");
  }
  // The network first, closing every connection.
  delete link_owner;
  delete game;
  std::fflush(stdout);
  return 0;
}
