// SPDX-License-Identifier: GPL-2.0-or-later
// A watcher's record as the member's feed leaves it: the match, the hold
// and the teams of the keeper, whether the member watched keeps the match
// itself or follows another copy's, and however the member's frames fell
// between the feed's.
#include "app/watch_view.h"

#include <gtest/gtest.h>

#include "app/net_link.h"
#include "app/net_view.h"
#include "game/game.h"
#include "net/net_state.h"
#include "tests/test_support.h"

namespace {

struct Headless {
  Headless() { ensure_headless_allegro(32); }
};

constexpr WireMatch KEPT_MATCH = {3, 0, 10, 10, 540000, 60000, 0, {}, {}};
constexpr WireHold WAITING = {1, 1, 3, 0x03, 0x02, 0};
constexpr WireHold COUNTING = {1, 2, 3, 0x03, 0x03, 4000};

// Two players, Ann in slot 0 and Bob in slot 1; the member watched is one
// of them, and slot 0 keeps the match.
struct Member {
  explicit Member(int self) {
    net.local_slot = static_cast<uint16_t>(self);
    net.host_slot = 0;
    for (int k = 0; k < 2; ++k) {
      net.slots[k].state = k == self ? SlotState::Local : SlotState::Remote;
      std::snprintf(net.slots[k].name, sizeof net.slots[k].name, "%s", k == 0 ? "Ann" : "Bob");
      net.slots[k].flags = TANK_ALIVE;
      net.speaks_match_said[k] = 1;
      net.talks_said[k] = TALK_READY | TALK_TEAM;
    }
  }
  // The keeper's words: sent by the keeper, heard by the follower. Either
  // way the member's own link has read them when its view is captured (a
  // word is marked heard for one frame only, which the feed, every 50 ms,
  // mostly misses).
  void words(const WireMatch &m, const WireHold &h, const WireTeams &t) {
    if (net.local_slot == 0) {
      net.send_match(m);
      net.send_hold(h);
      net.send_teams(t);
    } else {
      net.match = m;
      net.hold = h;
      net.teams = t;
    }
    net.match_heard = net.hold_heard = net.teams_heard = 0;
  }
  void capture(uint8_t view[REPLAY_NET_VIEW_SIZE]) const { capture_net_view(net, view, 0); }
  NetState net{GAME_PLAYERS};
};

class FedWatcher : public ::testing::Test {
 protected:
  void SetUp() override { game.watcher = true; }
  // One frame of the watcher's with a frame of the feed.
  void fed_frame(const uint8_t view[REPLAY_NET_VIEW_SIZE], NetLink &link, uint32_t now) {
    fed.take(view, 1, net);
    link.read_news(now);
    link.read_match(now);
  }
  Headless headless;
  Game game;
  NetState net{GAME_PLAYERS};
  WatchView fed;
};

TEST_F(FedWatcher, TheWatcherTakesTheKeepersMatchHoldAndTeamsThroughEitherMember) {
  WireTeams teams{};
  teams.mode = 2;
  teams.team[0] = 1;
  teams.team[1] = 2;
  teams.score[1] = 4;
  const struct {
    const char *what;
    int member;
  } cases[] = {
      {"the keeper itself", 0},
      {"a member that follows the keeper", 1},
  };
  for (const auto &c : cases) {
    Game watcher;
    watcher.watcher = true;
    NetState wnet{GAME_PLAYERS};
    WatchView view_in;
    Member member(c.member);
    member.words(KEPT_MATCH, WAITING, teams);
    uint8_t view[REPLAY_NET_VIEW_SIZE] = {};
    member.capture(view);
    NetLink link(watcher, wnet);
    // The first frame sets the watcher up; the frames after it read.
    view_in.take(view, 1, wnet);
    link.take_connection("");
    view_in.reset();
    for (uint32_t now = 1000; now <= 1100; now += 50) {
      view_in.take(view, 1, wnet);
      link.read_news(now);
      link.read_match(now);
    }
    EXPECT_EQ(watcher.match.number, 3) << c.what;
    EXPECT_EQ(watcher.match.score_limit, 10) << c.what;
    EXPECT_EQ(watcher.match.time_limit, 10) << c.what;
    EXPECT_EQ(watcher.ready.phase, ReadyPhase::Waiting) << c.what;
    EXPECT_EQ(watcher.ready.ready, 0x02) << c.what;
    EXPECT_EQ(watcher.ready.players, 0x03) << c.what;
    EXPECT_TRUE(watcher.teams.on()) << c.what;
    EXPECT_EQ(watcher.teams.team[1], 1) << c.what;  // the square
    EXPECT_EQ(watcher.teams.score[1], 4) << c.what;
  }
}

// The countdown runs on between the keeper's words: a frame of the feed
// that brings the same hold again does not set it back, a new one is taken.
TEST_F(FedWatcher, EachHoldIsTakenOnceTheCountdownRunsBetween) {
  Member keeper(0);
  keeper.words(KEPT_MATCH, COUNTING, WireTeams{});
  uint8_t view[REPLAY_NET_VIEW_SIZE] = {};
  keeper.capture(view);
  NetLink link(game, net);
  fed.take(view, 1, net);
  link.take_connection("");
  fed.reset();
  fed_frame(view, link, 1000);
  ASSERT_EQ(game.ready.phase, ReadyPhase::Counting);
  EXPECT_EQ(game.ready.left_ms, 4000u);
  game.run_match(1300, 300, 0);
  fed_frame(view, link, 1300);
  EXPECT_EQ(game.ready.left_ms, 3700u) << "the same hold set the countdown back";
  EXPECT_EQ(game.ready.seconds_left(), 4);
  WireHold later = COUNTING;
  later.left_ms = 3500;
  keeper.words(KEPT_MATCH, later, WireTeams{});
  keeper.capture(view);
  fed_frame(view, link, 1400);
  EXPECT_EQ(game.ready.left_ms, 3500u);
  // A frame without the feed's hears nothing, for the recording too.
  fed.quiet(net);
  EXPECT_EQ(net.hold_heard, 0);
  EXPECT_EQ(net.teams_heard, 0);
  EXPECT_EQ(net.match_heard, 0);
}

}  // namespace
