// SPDX-License-Identifier: GPL-2.0-or-later
// Ready mode across copies: what the keeper counts from each other copy's
// word (a copy of the original protocol, or one that does not know ready
// mode, is counted ready once it has had time to say what it speaks), a
// player leaving while the others wait, a follower taking the keeper's
// hold, and /start.
#include <gtest/gtest.h>

#include <cstring>

#include "app/chat_commands.h"
#include "app/net_link.h"
#include "app/net_view.h"
#include "game/game.h"
#include "net/net_state.h"
#include "tests/test_support.h"

namespace {

struct Headless {
  Headless() { ensure_headless_allegro(32); }
};

constexpr int NO_TALK = -1;  // a copy of the original protocol: no "ZRXTALK"
constexpr int NO_WORD = -1;  // a copy that said nothing of its readiness

class ReadyLink : public ::testing::Test {
 protected:
  void SetUp() override {
    net.local_slot = 0;
    net.host_slot = 0;
    net.slots[0].state = SlotState::Local;
    game.ready.wanted = true;
    game.local_slot = 0;
    game.host_slot = 0;
  }
  void peer(int k, int32_t talks, int said_for) {
    net.slots[k].state = SlotState::Remote;
    net.speaks_match_said[k] = talks >= 0 ? 1 : 0;
    net.talks_said[k] = talks >= 0 ? talks : 0;
    net.ready_said[k] = said_for != NO_WORD;
    net.ready_heard[k] = WireReady{static_cast<uint16_t>(said_for < 0 ? 0 : said_for), 1};
  }
  // One frame of the keeper's: the network into the game, the match's step.
  void frame(NetLink &link, uint32_t now) {
    link.read_news(now);
    link.read_match(now);
    game.run_match(now, 16, 0);
  }
  Headless headless;
  Game game;
  NetState net{GAME_PLAYERS};
};

TEST_F(ReadyLink, TheKeeperWaitsOnlyForCopiesThatCanSayTheyAreReady) {
  const struct {
    const char *what;
    int32_t talks[2];  // slots 1 and 2
    int said_for[2];   // the match each said it is ready for
    bool at_once;      // the countdown begins in the first frame
    bool settled;      // ... or once newcomers have had 3 s to say what they speak
  } cases[] = {
      {"both pressed R", {TALK_READY, TALK_READY}, {1, 1}, true, true},
      {"one has not", {TALK_READY, TALK_READY}, {1, NO_WORD}, false, false},
      {"one said so for another match", {TALK_READY, TALK_READY}, {1, 2}, false, false},
      {"a copy of the original protocol", {TALK_READY, NO_TALK}, {1, NO_WORD}, false, true},
      {"a copy that knows no ready mode", {TALK_READY | TALK_TEAM, TALK_TEAM}, {1, NO_WORD}, false, true},
  };
  for (const auto &c : cases) {
    game.ready_pressed = 1;  // this copy's player pressed R
    game.start_match(1, 1000);
    for (int k = 1; k <= 2; ++k) peer(k, c.talks[k - 1], c.said_for[k - 1]);
    NetLink link(game, net);
    frame(link, 1000);
    EXPECT_EQ(game.ready.phase == ReadyPhase::Counting, c.at_once) << c.what;
    frame(link, 5000);
    EXPECT_EQ(game.ready.phase == ReadyPhase::Counting, c.settled) << c.what;
  }
}

TEST_F(ReadyLink, APlayerLeavingWhileTheOthersWaitLetsTheCountdownBegin) {
  game.ready_pressed = 1;
  game.start_match(1, 1000);
  peer(1, TALK_READY, 1);
  peer(2, TALK_READY, NO_WORD);
  NetLink link(game, net);
  frame(link, 1000);
  ASSERT_EQ(game.ready.phase, ReadyPhase::Waiting);
  EXPECT_EQ(game.ready.players, 0x07);
  net.slots[2].state = SlotState::Free;
  frame(link, 1100);
  EXPECT_EQ(game.ready.phase, ReadyPhase::Counting);
  EXPECT_EQ(game.ready.players, 0x03);
}

TEST_F(ReadyLink, StartAsksTheKeeperToCountDownWhoeverIsReady) {
  game.start_match(1, 1000);
  peer(1, TALK_READY, NO_WORD);
  NetLink link(game, net);
  frame(link, 1000);
  ASSERT_EQ(game.ready.phase, ReadyPhase::Waiting);
  ASSERT_TRUE(run_chat_command(game, "/start", 1010));
  frame(link, 1020);
  EXPECT_EQ(game.ready.phase, ReadyPhase::Counting);
  ASSERT_TRUE(run_chat_command(game, "/start", 1030));
  EXPECT_STREQ(game.news.newest(0)->text, "no match waits for its players");
}

TEST_F(ReadyLink, AFollowerTakesTheKeepersHoldAndAnOlderKeeperHoldsNothing) {
  // This copy in slot 1; the keeper hosts in slot 0, another player in slot 2.
  net.slots[0].state = SlotState::Free;
  net.local_slot = 1;
  net.host_slot = 0;
  net.slots[1].state = SlotState::Local;
  game.local_slot = 1;
  game.host_slot = 0;
  game.ready = ReadyStart{};
  peer(0, TALK_READY, NO_WORD);
  peer(2, TALK_READY, NO_WORD);
  NetLink link(game, net);
  net.hold = WireHold{1, 1, 1, 0x07, 0x01, 0};
  net.hold_heard = 1;
  frame(link, 1000);
  ASSERT_TRUE(game.ready.held());
  EXPECT_EQ(game.ready.ready_count(), 1);
  EXPECT_EQ(game.ready.player_count(), 3);
  // Held, and the keeper's word gone quiet: a keeper of an older kind
  // holds nothing.
  net.talks_said[0] = TALK_TEAM;
  frame(link, 1100);
  EXPECT_FALSE(game.ready.held());
}

// A recording keeps what the network said of readiness, so that a replay
// of a held match holds it as play did: each copy's word, the keeper's
// hold, and what each copy's "ZRXTALK" named.
TEST_F(ReadyLink, ARecordingKeepsEachWordAndTheKeepersHold) {
  peer(2, TALK_READY, 7);
  peer(5, NO_TALK, NO_WORD);
  net.ready_heard[5] = WireReady{0x1234, 0};
  net.hold = WireHold{1, 2, 7, 0x25, 0x05, 4321};
  net.hold_heard = 1;
  uint8_t view[REPLAY_NET_VIEW_SIZE] = {};
  capture_net_view(net, view, 1000);
  NetState again{GAME_PLAYERS};
  apply_net_view(view, again);
  for (int k = 0; k < GAME_PLAYERS; ++k) {
    EXPECT_EQ(again.ready_said[k], net.ready_said[k]) << k;
    EXPECT_EQ(again.ready_heard[k].number, net.ready_heard[k].number) << k;
    EXPECT_EQ(again.ready_heard[k].ready, net.ready_heard[k].ready) << k;
    EXPECT_EQ(again.slot_talks(k, TALK_READY), net.slot_talks(k, TALK_READY)) << k;
  }
  EXPECT_EQ(again.hold_heard, 1);
  EXPECT_EQ(std::memcmp(&again.hold, &net.hold, sizeof net.hold), 0);
  // The keeper's view holds the hold it sent: what its watchers are fed.
  const WireHold sent{1, 1, 8, 0x03, 0x01, 0};
  again.hold_heard = 0;
  again.send_hold(sent);
  EXPECT_EQ(again.hold_heard, 1);
  EXPECT_EQ(std::memcmp(&again.hold, &sent, sizeof sent), 0);
}

}  // namespace
