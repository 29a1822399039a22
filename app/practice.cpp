// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/practice.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/frame_loop.h"
#include "app/net_link.h"
#include "bots/computer_players.h"
#include "game/game.h"
#include "net/net_state.h"
#include "replay/replay_files.h"
#include "replay/replay_writer.h"
#include "ui/game_screen.h"

// Sets up and plays a game against computer tanks. The set-up depends only on the game, the link
// and the PracticeStart, so a recording that keeps those values can repeat it. The random seed
// comes first, then the arena, which must exist before it is offered to the network state.
// play_practice builds the start, attaches the computer players and an optional recording, and
// hands control to the frame loop.
void set_up_practice(Game &game, NetLink &link, const PracticeStart &start) {
  std::srand(start.seed);
  game.lay_out_obstacles();
  link.offer_layout();
  // The network state stays, unpumped, as in a game on the network: the
  // frame loop reads the same things from it.
  link.net().host_new_game(0);
  game.start_practice(start.computers, start.setup_ms);
  // The panel names them by level, so the player knows what they face.
  for (int s = 1; s <= start.computers; ++s) bot_player_name(start.level, s, game.players[s].name);
  link.take_connection(start.name);
}

bool play_practice(Game &game, NetLink &link, const char *player_name, int computers, BotLevel level, int fps,
                   int keep_replays) {
  if (computers < PRACTICE_MIN_BOTS) computers = PRACTICE_MIN_BOTS;
  if (computers > PRACTICE_MAX_BOTS) computers = PRACTICE_MAX_BOTS;
  const time_t started = std::time(nullptr);
  PracticeStart start{};
  // The shifted game time sets apart two games begun within the same second.
  start.seed = static_cast<uint32_t>(started) ^ (game.game_time() << 12);
  start.computers = computers;
  start.level = level;
  std::snprintf(start.name, sizeof start.name, "%s", player_name ? player_name : "");
  start.setup_ms = game.game_time();
  set_up_practice(game, link, start);
  ComputerPlayers brains(start.seed, level);
  brains.prepare_arena(game);
  // The game holds a bare pointer to this local object, so it is cleared again once the frames
  // have run; left in place, it would dangle after the return.
  game.computer_input = &brains;

  const uint32_t first = game.game_time();
  ReplayWriter *recording = nullptr;
  char path[128];
  if (keep_replays > 0 && replay_new_path(started, path, sizeof path)) {
    ReplayHeader h{};
    h.version = REPLAY_VERSION;
    h.kind = REPLAY_KIND_PRACTICE;
    h.computers = static_cast<uint8_t>(computers);
    h.level = static_cast<uint8_t>(level);
    h.slot_marks = g_slot_marks ? 1 : 0;
    // The limits and the team setting are not part of PracticeStart, so the header takes them from
    // the game itself.
    h.score_limit = game.match.score_limit;
    h.time_limit = game.match.time_limit;
    h.teams = game.teams.wanted ? 1 : 0;
    h.seed = start.seed;
    h.setup_ms = start.setup_ms;
    h.start_ms = first;
    h.wall_start = static_cast<int64_t>(started);
    std::snprintf(h.name, sizeof h.name, "%s", start.name);
    recording = new ReplayWriter();
    if (recording->open(path, h)) {
      replay_prune(keep_replays, path);
    } else {
      std::fprintf(stderr, "armorlink: cannot record this game into %s\n", path);
      delete recording;
      // The null pointer lets the game be played without a recording.
      recording = nullptr;
    }
  }
  const bool left = run_frames(game, link, fps, recording, true, start.seed, first);
  game.computer_input = nullptr;
  delete recording;  // writes its last second and the end
  return left;
}
