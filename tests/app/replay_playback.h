// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A recording played again as the replay viewer plays it, without a
// window: the game, its link, the recorded feed and the frame loop, set up
// and begun in the viewer's order. step() plays one frame.
#include <memory>

#include "app/frame_loop.h"
#include "app/net_link.h"
#include "app/recorded_feed.h"
#include "game/game.h"
#include "replay/replay_reader.h"

struct ReplayPlayback {
  // into: the record to play into (a fresh one when null).
  explicit ReplayPlayback(const ReplayReader &reader, Game *into = nullptr)
      : owned(into == nullptr ? new Game() : nullptr),
        game(into != nullptr ? *into : *owned),
        link(game),
        feed(reader),
        frames(reader.frame_count) {
    set_up_replay(game, link, feed);
    runner = std::make_unique<FrameRunner>(game, link, false, false);
    runner->seeded = true;
    runner->seed = reader.header.seed;
    runner->begin(reader.header.start_ms);
  }
  bool done() const { return feed.index >= frames; }
  void step() { runner->run(feed, false); }

  std::unique_ptr<Game> owned;
  Game &game;
  NetLink link;
  RecordedFeed feed;
  std::unique_ptr<FrameRunner> runner;
  uint32_t frames;
};
