// SPDX-License-Identifier: GPL-2.0-or-later
// What the panel, the rankings and the results say of teams: the shapes
// and scores at the head, the line that says why teams are held off, a
// shape for each player's team.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "game/game.h"
#include "tests/test_support.h"
#include "ui/results_screen.h"
#include "ui/status_panel.h"
#include "ui/team_badges.h"

namespace {

struct Headless {
  Headless() { ensure_headless_allegro(32); }
};

// The texts' words, and the badges as "<team>" in their place.
std::string said(const PanelText *texts, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    if (is_team_badge(texts[i]))
      s += texts[i].text[0] == '0' ? "<triangle>" : "<square>";
    else
      s += texts[i].text;
    s += "|";
  }
  return s;
}

TEST(TeamPanel, HeadRowsRankingsAndResults) {
  Headless headless;
  auto game = std::make_unique<Game>();
  game->local_slot = 0;
  game->host_slot = 0;
  game->roster[0].used = true;
  std::snprintf(game->local.name, sizeof game->local.name, "%s", "Ann");
  game->remote[1] = true;
  game->roster[1].used = true;
  std::snprintf(game->roster[1].name, sizeof game->roster[1].name, "%s", "Bob");
  struct Case {
    TeamMode mode;
    const char *head;  // how the panel's texts begin
    bool badges;
  } cases[] = {
      {TeamMode::FreeForAll, "Scores|", false},
      {TeamMode::HeldOff, "Scores|No teams: an older copy|", false},
      {TeamMode::On, "<triangle>|4|<square>|7|", true},
  };
  for (const Case &c : cases) {
    Teams &t = game->teams;
    t.mode = c.mode;
    t.team[0] = c.badges ? TEAM_TRIANGLE : TEAM_NONE;
    t.team[1] = c.badges ? TEAM_SQUARE : TEAM_NONE;
    t.score[0] = 4;
    t.score[1] = 7;
    PanelText texts[PANEL_TEXTS_MAX];
    const std::string panel = said(texts, status_panel_texts(*game, texts));
    EXPECT_EQ(0u, panel.find(c.head)) << panel;
    const bool rows = panel.find("<triangle>|Hits") != std::string::npos &&
                      panel.find("<square>|Hits") != std::string::npos;
    EXPECT_EQ(c.badges, rows) << "each row's shape: " << panel;
    PanelText ranks[RANKINGS_TEXTS_MAX];
    const std::string rankings = said(ranks, rankings_texts(*game, ranks));
    EXPECT_EQ(c.badges, rankings.find("<square>") != std::string::npos) << rankings;
  }
  // The results of a team match: a shape for each player, the two scores.
  Match &m = game->match;
  m.phase = MatchPhase::Results;
  m.teams_on = true;
  m.team_score[0] = 2;
  m.team_score[1] = 5;
  m.table[0] = MatchLine{true, "Ann", 2, 4, 0, TEAM_TRIANGLE};
  m.table[1] = MatchLine{true, "Bob", 5, 6, 0, TEAM_SQUARE};
  PanelText texts[RESULTS_TEXTS_MAX];
  const std::string results = said(texts, results_texts(*game, texts));
  EXPECT_NE(results.find("1st|<square>|"), std::string::npos) << results;
  EXPECT_NE(results.find("2nd|<triangle>|"), std::string::npos) << results;
  EXPECT_NE(results.find("<triangle>|2|<square>|5|"), std::string::npos) << results;
  EXPECT_NE(results.find("WINNER"), std::string::npos) << results;
}

}  // namespace
