// SPDX-License-Identifier: GPL-2.0-or-later
// The evening's standings counted from results.csv's lines: the header and
// anything that is not a result skipped, every kind of line the game has
// written counted by its first seven fields, and the order every copy
// lists them in.
#include "game/standings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Three matches after the header a new file starts with: a team match,
// a player marked for ignoring hits, a shared first place, a line ending
// in CR LF, and lines that are no result.
const char kResults[] =
    "date,match,seconds,place,name,hits,shots\n"
    "2027-01-01 20:00:00,1,120,1,Ann,5,9\n"
    "2027-01-01 20:00:00,1,120,2,Bob,3,10\n"
    "2027-01-01 20:00:00,1,120,3,Cy,0,4,ignores hits\n"
    "2027-01-01 20:05:00,2,90,1,Bob,4,6,square,4,2\n"
    "2027-01-01 20:05:00,2,90,2,Ann,2,8,triangle,4,2\n"
    "\n"
    "garbage line\n"
    "2027-01-01 20:09:00,x,90,1,Ann,4,6\n"
    "2027-01-01 20:09:00,3,60,1,Ann,1,1\r\n"
    "2027-01-01 20:09:00,3,60,1,Cy,1,3\n"
    "2027-01-01 20:09:00,3,60,3,Bob,0,2";

TEST(Standings, CountsEveryResultLineAndSkipsTheRest) {
  Standings s;
  s.add_results_text(kResults);
  ASSERT_EQ(s.count, 3);
  struct Row {
    const char *name;
    uint32_t matches, wins, places, hits, shots;
  } rows[] = {
      // Ann won match 1 and shared match 3 with Cy.
      {"Ann", 3, 2, 4, 8, 18},
      {"Bob", 3, 1, 6, 7, 18},
      {"Cy", 2, 1, 4, 1, 7},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(rows[i].name);
    const StandingsLine &l = s.lines[i];
    EXPECT_STREQ(l.name, rows[i].name);
    EXPECT_EQ(l.matches, rows[i].matches);
    EXPECT_EQ(l.wins, rows[i].wins);
    EXPECT_EQ(l.places, rows[i].places);
    EXPECT_EQ(l.hits, rows[i].hits);
    EXPECT_EQ(l.shots, rows[i].shots);
  }
}

TEST(Standings, TheHeaderAndBrokenLinesAreNoResults) {
  const struct {
    const char *line;
    bool counted;
  } cases[] = {
      {"date,match,seconds,place,name,hits,shots", false},
      {"", false},
      {"2027-01-01 20:00:00,1,120,1,Ann,5", false},            // six fields
      {"2027-01-01 20:00:00,0,120,1,Ann,5,9", false},          // no match 0
      {"2027-01-01 20:00:00,1,120,0,Ann,5,9", false},          // no place 0
      {"2027-01-01 20:00:00,1,120,1,,5,9", false},             // no name
      {"2027-01-01 20:00:00,1,120,1,Sixteen_letters_,5,9", false},
      {"2027-01-01 20:00:00,1,120,1,Ann,-5,9", false},
      {"2027-01-01 20:00:00,1,120,1,Ann,5,9", true},
      {"2027-01-01 20:00:00,1,120,1,Ann,5,9\n", true},
      {",1,0,1,Ann,5,9,ignores hits", true},  // a clock without a date
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    Standings s;
    EXPECT_EQ(s.add_result_line(c.line), c.counted);
    EXPECT_EQ(s.count, c.counted ? 1 : 0);
  }
}

TEST(Standings, OrderWinsThenMeanPlaceThenHitsThenName) {
  const struct {
    const char *text;
    const char *order;
  } cases[] = {
      {",1,1,2,A,9,9\n,1,1,1,B,1,9\n", "B A"},                       // a win beats hits
      {",1,1,2,A,0,1\n,2,1,3,A,0,1\n,1,1,2,B,0,1\n", "B A"},         // mean 2 before 2.5
      {",1,1,2,A,1,5\n,1,1,2,B,2,5\n", "B A"},                       // then hits
      {",1,1,2,A,2,6\n,1,1,2,B,2,5\n", "B A"},                       // then fewer shots
      {",1,1,2,B,2,5\n,1,1,2,A,2,5\n", "A B"},                       // then the name
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    Standings s;
    s.add_results_text(c.text);
    std::string order;
    for (int i = 0; i < s.count; ++i) order += std::string(i ? " " : "") + s.lines[i].name;
    EXPECT_EQ(order, c.order);
  }
}

TEST(Standings, KeepsNoMoreNamesThanItHolds) {
  Standings s;
  char line[64];
  for (int i = 0; i < Standings::LINES + 5; ++i) {
    std::snprintf(line, sizeof line, ",1,1,1,P%d,1,1", i);
    s.add_result_line(line);
  }
  EXPECT_EQ(s.count, int(Standings::LINES));
  // A name already there still counts.
  EXPECT_TRUE(s.add_result_line(",2,1,1,P0,1,1"));
  EXPECT_EQ(s.find("P0")->matches, 2u);
}

TEST(Standings, CsvLine) {
  const StandingsLine l{"Ann", 3, 2, 4, 8, 15};
  char out[64];
  standings_csv_line(l, out, sizeof out);
  EXPECT_STREQ(out, "Ann,3,2,4,8,15");
  EXPECT_STREQ(STANDINGS_CSV_HEADER, "name,matches,wins,places,hits,shots");
}

}  // namespace
