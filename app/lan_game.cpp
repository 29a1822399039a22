// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/lan_game.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "app/frame_loop.h"
#include "app/join_screen.h"
#include "app/net_link.h"
#include "platform/window_hooks.h"
#include "app/settings.h"
#include "app/watch_session.h"
#include "game/game.h"
#include "net/socket_layer.h"
#include "replay/replay_files.h"
#include "replay/replay_writer.h"
#include "ui/game_screen.h"

namespace {

// The player sees it on the screen; a terminal or a log gets it too.
void report_join_failure(const char *line) { std::fprintf(stderr, "armorlink: %s\n", line); }

}  // namespace

// Returns false without a word when keep is zero or less or no path can be made, and with a line
// on standard error when the file cannot be opened. In each case the caller still owns the writer
// and has to do without it.
bool open_recording(ReplayWriter &recording, const Game &game, int keep, uint32_t seed, uint32_t first,
                    time_t started) {
  char path[128];
  if (keep <= 0 || !replay_new_path(started, path, sizeof path)) return false;
  ReplayHeader h{};
  h.version = REPLAY_VERSION;
  h.kind = REPLAY_KIND_LAN;
  h.slot_marks = g_slot_marks ? 1 : 0;
  h.score_limit = game.match.score_limit;
  h.time_limit = game.match.time_limit;
  h.teams = game.teams.wanted ? 1 : 0;
  h.ready = game.ready.wanted ? 1 : 0;
  h.seed = seed;
  h.setup_ms = first;
  h.start_ms = first;
  h.wall_start = static_cast<int64_t>(started);
  std::snprintf(h.name, sizeof h.name, "%s", game.local.name);
  // Clamped to the lines the header has room for, since the loop below uses this count to index
  // h.notice.
  h.notice_count = static_cast<uint8_t>(game.notice_count < REPLAY_NOTICE_LINES ? game.notice_count
                                                                                 : REPLAY_NOTICE_LINES);
  h.notice_alone_only = game.notice_alone_only ? 1 : 0;
  h.notice_until = game.notice_until;
  static_assert(sizeof game.notice[0] == REPLAY_NOTICE_WIDTH, "the notice's lines and the recording's differ");
  for (int i = 0; i < h.notice_count; ++i) std::snprintf(h.notice[i], sizeof h.notice[i], "%s", game.notice[i]);
  if (recording.open(path, h)) {
    // Old recordings are pruned only once the new one is open, so a failed start costs none of
    // them.
    replay_prune(keep, path);
    return true;
  }
  std::fprintf(stderr, "armorlink: cannot record this game into %s\n", path);
  return false;
}

namespace {

// A move into another game goes on recording there, in a new file.
class LanRecording : public NextRecording {
 public:
  explicit LanRecording(int keep) : keep(keep) {}
  bool open(ReplayWriter &recording, const Game &game, uint32_t seed, uint32_t first, time_t started) override {
    return open_recording(recording, game, keep, seed, first, started);
  }
  int keep;
};

}  // namespace

bool play_lan_game(Game &game, NetLink &link, const char *server_address, const Settings &settings,
                   const char *player_name, bool *went_back) {
  // Before the search: a copy that cannot listen would find nobody (the
  // other copy answers from the same machine), host a game nobody can
  // join, and tell the player nothing of why.
  const uint16_t port = uint16_t(settings.server_port);
  const int error = net_stream_port_error(port);
  // Only a port already in use ends the start here; any other error is let through to the join.
  if (error == EADDRINUSE) {
    char second[64];
    std::snprintf(second, sizeof second, "(port %u in use)", unsigned(port));
    std::fprintf(stderr, "armorlink: Another copy of the game is running on this machine %s\n", second);
    show_refusal("Another copy of the game is running on this machine", second);
    return false;
  }
  WatchLine line;
  bool joined = false;
  // Each round is one try to join. A full game sends this copy to watch in its line; when its turn
  // comes, line.turn stays set and the next join_a_game() goes straight to that host, on a network
  // state made fresh by link.renew(). Leaving the line without a turn ends the loop unjoined.
  while (!close_requested()) {
    joined = join_a_game(&game, link, server_address, settings, player_name, report_join_failure, &line, went_back);
    line.let_go();
    if (joined || !line.full) break;
    line.full = false;
    watch_game(server_address, settings, false, &line);
    if (!line.turn) break;
    link.renew();
  }
  if (joined) {
    const time_t started = std::time(nullptr);
    const uint32_t first = game.game_time();
    // Mixing in the game time keeps two games begun in the same second apart: times 5 and 6
    // contribute 20480 and 24576. The recording's header and run_frames() must get the same seed
    // and first.
    const uint32_t seed = static_cast<uint32_t>(started) ^ (first << 12);
    ReplayWriter *recording = new ReplayWriter();
    if (!open_recording(*recording, game, settings.replays, seed, first, started)) {
      delete recording;
      // A null recording lets the game be played unrecorded.
      recording = nullptr;
    }
    LanRecording next(settings.replays);
    run_frames(game, link, settings.fps, recording, true, seed, first, &next);
    delete recording;  // writes its last second and the end
  }
  // True also when no game was joined, as after a close; false is kept for the port in use.
  return true;
}
