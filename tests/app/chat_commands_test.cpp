// SPDX-License-Identifier: GPL-2.0-or-later
// The chat line's commands run on the host: each one's effect on the game
// and its line in the feed; chat is left to be sent; a copy that does not
// host runs none.
#include "app/chat_commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/game/rules_world.h"

namespace {

class ChatCommands : public RulesWorld {
 protected:
  static constexpr uint32_t NOW = 100000;
  void SetUp() override {
    RulesWorld::SetUp();
    std::snprintf(game.local.name, sizeof game.local.name, "%s", "Host");
    remote(2, 100, 100, TANK_ALIVE);
    std::snprintf(game.players[2].name, sizeof game.players[2].name, "%s", "Cy");
    game.match.time_limit = 10;
    game.match.begin(1);
  }
  std::string newest() const {
    const NewsLine *l = game.news.newest(0);
    return l != nullptr ? l->text : "";
  }
};

TEST_F(ChatCommands, TheHostRunsThemAndTheFeedSays) {
  const struct {
    const char *line;
    bool command;
    const char *said;  // the newest feed line, "" for none
  } cases[] = {
      {"hello all", false, ""},
      {"/limits 3 2", true, "limits: 3 hits, 2 minutes (0: none)"},
      {"/players", true, "1 Host, 3 Cy"},
      {"/teams 2", true, "teams asked for"},
      {"/swap 1 3", true, "teams are not on (/teams 2)"},
      {"/kick 3", true, "no network here to remove players"},
      {"/kick 9", true, "usage: /kick N (a slot, 1 to 8)"},
      {"/dance", true, "unknown command /dance (/help)"},
      {"/help", true, "/kick N /ban N MIN /unban [N|ADDR] /bans /vote kick N"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    game.news = News{};
    EXPECT_EQ(run_chat_command(game, c.line, NOW), c.command);
    EXPECT_EQ(newest(), c.said);
  }
  EXPECT_EQ(game.match.score_limit, 3);
  EXPECT_EQ(game.match.time_limit, 2);
  EXPECT_LE(game.match.time_left_ms, 2u * 60000u);
  EXPECT_TRUE(game.teams.wanted);
}

TEST_F(ChatCommands, RestartBeginsTheNextMatch) {
  ASSERT_TRUE(run_chat_command(game, "/restart", NOW));
  EXPECT_EQ(game.match.number, 2);
}

TEST_F(ChatCommands, ACopyThatDoesNotHostRunsNone) {
  game.host_slot = 2;
  game.match_keeper = 2;
  game.match.score_limit = 10;
  EXPECT_TRUE(run_chat_command(game, "/limits 3 2", NOW));
  EXPECT_EQ(newest(), "only the host runs commands");
  EXPECT_EQ(game.match.score_limit, 10);
  // Help and refusals need no host.
  EXPECT_TRUE(run_chat_command(game, "/help", NOW));
  EXPECT_EQ(newest(), "/kick N /ban N MIN /unban [N|ADDR] /bans /vote kick N");
}

}  // namespace
