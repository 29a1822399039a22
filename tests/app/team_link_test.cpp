// SPDX-License-Identifier: GPL-2.0-or-later
// Teams across copies: on only while every copy in the game speaks them,
// the keeper's word taken by the others, and a teammate's hit refused.
#include <gtest/gtest.h>

#include "app/net_link.h"
#include "game/game.h"
#include "net/net_state.h"
#include "tests/test_support.h"

namespace {

struct Headless {
  Headless() { ensure_headless_allegro(32); }
};

class TeamLink : public ::testing::Test {
 protected:
  void SetUp() override {
    net.local_slot = 0;
    net.host_slot = 0;
    net.slots[0].state = SlotState::Local;
    game.teams.wanted = true;
  }
  // A copy in slot k: talks says what its "ZRXTALK" named (-1: it never
  // sent one, as a copy of the original protocol).
  void peer(int k, int32_t talks) {
    net.slots[k].state = SlotState::Remote;
    net.speaks_match_said[k] = talks >= 0 ? 1 : 0;
    net.talks_said[k] = talks >= 0 ? talks : 0;
  }
  Headless headless;
  Game game;
  NetState net{GAME_PLAYERS};
};

TEST_F(TeamLink, TeamsOnlyWhileEveryCopySpeaksThem) {
  struct Case {
    const char *what;
    int32_t talks[3];  // slots 1..3
    TeamMode mode;
  } cases[] = {
      {"every copy speaks teams", {TALK_TEAM, TALK_TEAM, TALK_TEAM}, TeamMode::On},
      {"and more besides", {TALK_TEAM | TALK_WATCH, TALK_TEAM, TALK_TEAM}, TeamMode::On},
      {"a copy of the original protocol", {TALK_TEAM, -1, TALK_TEAM}, TeamMode::HeldOff},
      {"a copy that knows no teams", {TALK_TEAM, TALK_TEAM, 0}, TeamMode::HeldOff},
  };
  for (const Case &c : cases) {
    game.teams = Teams{};
    game.teams.wanted = true;
    for (int k = 1; k <= 3; ++k) peer(k, c.talks[k - 1]);
    NetLink link(game, net);
    // Newcomers are given a moment to say what they speak.
    link.read_news(1000);
    link.read_match(1000);
    game.run_match(1000, 10, 0);
    EXPECT_EQ(TeamMode::On, game.teams.mode) << c.what << ", at once";
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(c.talks[k - 1] >= 0 && (c.talks[k - 1] & TALK_TEAM), game.teams.team[k] != TEAM_NONE)
          << c.what << ": only a copy that said so is on a team, slot " << k;
    link.read_news(5000);
    link.read_match(5000);
    game.run_match(5000, 10, 0);
    EXPECT_EQ(c.mode, game.teams.mode) << c.what;
    const bool on = c.mode == TeamMode::On;
    EXPECT_EQ(on, game.teams.team[1] != TEAM_NONE) << c.what;
    EXPECT_EQ(on, game.teammates(1, 3)) << c.what;
  }
}

TEST_F(TeamLink, AFollowerTakesTheKeepersTeamsAndRefusesATeammatesHit) {
  // This copy in slot 1; the keeper hosts in slot 0.
  net.slots[0].state = SlotState::Free;
  net.local_slot = 1;
  net.host_slot = 0;
  net.slots[1].state = SlotState::Local;
  peer(0, TALK_TEAM);
  peer(2, TALK_TEAM);
  peer(3, TALK_TEAM);
  NetLink link(game, net);
  WireTeams w{};
  w.mode = 2;
  const uint8_t teams[4] = {1, 2, 2, 1};  // slot 1 plays with slot 2
  for (int k = 0; k < 4; ++k) w.team[k] = teams[k];
  w.score[0] = 3;
  w.score[1] = 7;
  net.teams = w;
  net.teams_heard = 1;
  link.read_news(1000);
  link.read_match(1000);
  EXPECT_TRUE(game.teams.on());
  EXPECT_EQ(7, game.teams.score[1]);
  EXPECT_TRUE(game.teammates(1, 2));
  struct Case {
    int from;
    bool judged;  // an opponent's hit goes on to the fair-play checks
  } cases[] = {{2, false}, {3, true}};
  for (const Case &c : cases) {
    // Neither tank has shot, so the checks refuse the opponent's hit too;
    // the teammate's is refused before it is even judged.
    const uint32_t refused = link.fair.log.refused, checked = link.fair.checked;
    net.hit_received = 1;
    net.hit_from = static_cast<uint8_t>(0x80 | c.from);
    link.read_news(2000);
    EXPECT_EQ(0, game.hit_received) << c.from;
    EXPECT_EQ(refused + 1, link.fair.log.refused) << c.from;
    EXPECT_EQ(checked + (c.judged ? 1 : 0), link.fair.checked) << c.from;
  }
}

}  // namespace
