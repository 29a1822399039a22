// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/lan_game.h"

#include <cstdio>

#include "app/frame_loop.h"
#include "app/join_screen.h"
#include "app/settings.h"
#include "support/timer.h"

namespace {

// The player sees it on the screen; a terminal or a log gets it too.
void report_join_failure(const char *line) { std::fprintf(stderr, "armorlink: %s\n", line); }

}  // namespace

void play_lan_game(Game &game, NetLink &link, const char *server_address, const Settings &settings,
                   const char *player_name) {
  timeBeginPeriod(1);
  if (join_a_game(&game, link, server_address, settings, player_name, report_join_failure))
    run_frames(game, link, settings.fps);
  timeEndPeriod(1);
}
