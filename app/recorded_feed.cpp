// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/recorded_feed.h"

#include <cstdio>

#include "app/practice.h"
#include "game/game.h"

// Copies the recorded match settings into the game, then branches on the header's kind: a LAN
// recording gets its first network view, connection and notice, while any other is set up as
// practice from the header's seed.
void set_up_replay(Game &game, NetLink &link, RecordedFeed &feed) {
  const ReplayHeader &h = feed.rec.header;
  set_match_limits(game, h.score_limit, h.time_limit);
  game.teams.wanted = h.teams != 0;
  game.ready.wanted = h.ready != 0;
  if (h.kind == REPLAY_KIND_LAN) {
    // This leaves applied at 1, so receive does not put frame 0's changes in twice.
    feed.first_view(link);
    link.take_connection(h.name);
    game.notice_count = h.notice_count;
    game.notice_alone_only = h.notice_alone_only != 0;
    game.notice_until = h.notice_until;
    for (int i = 0; i < h.notice_count && i < Game::NOTICE_LINES; ++i)
      std::snprintf(game.notice[i], sizeof game.notice[i], "%s", h.notice[i]);
    return;
  }
  PracticeStart start{};
  start.seed = h.seed;
  start.computers = h.computers;
  start.level = static_cast<BotLevel>(h.level);
  std::snprintf(start.name, sizeof start.name, "%s", h.name);
  start.setup_ms = h.setup_ms;
  set_up_practice(game, link, start);
  feed.rewind();
}
