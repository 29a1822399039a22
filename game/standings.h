// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The evening's standings: every name's matches, wins, places, hits and
// shots over all the lines of results.csv. They are only ever counted
// from that file's lines, so that standings.csv and the screen can never
// disagree with it. Fixed-size, text in and numbers out: no file here.
#include <cstdint>

struct StandingsLine {
  char name[16];
  uint32_t matches;
  uint32_t wins;    // first places (shared ones too)
  uint32_t places;  // the sum of the places: over matches, the mean place
  uint32_t hits;
  uint32_t shots;
};

struct Standings {
  enum { LINES = 64 };  // names kept; more than an evening's LAN party
  StandingsLine lines[LINES];
  int count = 0;

  // One line of results.csv (with or without its end of line). The header,
  // an empty line and a line that is not a result leave the table as it
  // was; true when the line was counted.
  bool add_result_line(const char *line);
  // Every line of a whole results.csv text, then sort().
  void add_results_text(const char *text);
  // Most wins first, then the better mean place, more hits, fewer shots,
  // and the name, so that every copy lists them alike.
  void sort();
  const StandingsLine *find(const char *name) const;
};

// The header of standings.csv, and one line of it (without the end of line).
extern const char STANDINGS_CSV_HEADER[];
int standings_csv_line(const StandingsLine &line, char *out, int size);
// The header results.csv starts with: the seven fields every line has (a
// team match and a player ignoring hits add fields after them).
extern const char RESULTS_CSV_HEADER[];
