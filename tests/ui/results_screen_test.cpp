// SPDX-License-Identifier: GPL-2.0-or-later
// The results screen's words and numbers: places as places, players with
// their slot number, rounded percentages, and the length results.csv has.
#include "ui/results_screen.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/game.h"
#include "tests/test_support.h"
#include "ui/game_screen.h"

namespace {

TEST(Results, Places) {
  const struct {
    int place;
    const char *text;
  } cases[] = {{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {8, "8th"},
               {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"}, {22, "22nd"}};
  for (const auto &c : cases) {
    char text[8];
    place_text(c.place, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.place;
  }
}

TEST(Results, Percentages) {
  const struct {
    unsigned hits, shots, percent;
  } cases[] = {{0, 0, 0}, {0, 5, 0}, {1, 6, 17}, {1, 3, 33}, {2, 3, 67},
               {1, 8, 13}, {1, 200, 1}, {1, 201, 0}, {5, 5, 100}};
  for (const auto &c : cases)
    EXPECT_EQ(accuracy_percent(c.hits, c.shots), c.percent) << c.hits << " of " << c.shots;
}

// The length on the screen is the one results.csv writes, (ms + 500) / 1000
// seconds; the panel's countdown still rounds up.
TEST(Results, LengthAsResultsCsvHasIt) {
  const struct {
    uint32_t ms;
    const char *length, *countdown;
  } cases[] = {{120000, "2:00", "2:00"}, {120400, "2:00", "2:01"}, {120500, "2:01", "2:01"},
               {59499, "0:59", "1:00"}, {0, "0:00", "0:00"}};
  for (const auto &c : cases) {
    char text[16];
    format_match_length(c.ms, text, sizeof text);
    EXPECT_STREQ(text, c.length) << c.ms;
    format_match_time(c.ms, text, sizeof text);
    EXPECT_STREQ(text, c.countdown) << c.ms;
  }
}

// A table of four: equal hits share a place, the next counts everyone
// before it, and each row names its player by slot number.
TEST(Results, RowsByPlaceWithSlotNumbers) {
  ensure_headless_allegro(32);
  Game game;
  const bool saved_marks = g_slot_marks;
  g_slot_marks = true;
  const struct {
    int slot;
    const char *name;
    uint16_t hits, shots;
  } players[] = {{0, "Ann", 2, 6}, {2, "Cleo", 3, 4}, {4, "Dan", 2, 2}, {6, "Eve", 0, 1}};
  for (const auto &p : players) {
    MatchLine &line = game.match.table[p.slot];
    line.in_play = true;
    std::strcpy(line.name, p.name);
    line.hits = p.hits;
    line.shots = p.shots;
    line.colour = game.players[p.slot].colour;
  }
  game.match.length_ms = 120000;
  PanelText texts[RESULTS_TEXTS_MAX];
  const int count = results_texts(game, texts);
  std::string said;
  for (int i = 0; i < count; ++i) said += std::string(texts[i].text) + "|";
  EXPECT_NE(said.find("|length 2:00|"), std::string::npos) << said;
  EXPECT_NE(said.find("|1st|3 Cleo|hits 3|shots 4|75%|WINNER|"), std::string::npos) << said;
  EXPECT_NE(said.find("|2nd|1 Ann|hits 2|shots 6|33%|2nd|5 Dan|hits 2|shots 2|100%|"), std::string::npos)
      << said;
  EXPECT_NE(said.find("|4th|7 Eve|hits 0|shots 1|0%|"), std::string::npos) << said;
  g_slot_marks = saved_marks;
}

}  // namespace
