// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A match: play until a player reaches the score limit or the time runs
// out, show the final table for a while, then start again from nothing.
// The host decides; every other copy follows what the host says of it and
// keeps counting the time down between the host's words, so that whoever
// hosts next carries on from where the last host left off.
#include <cstdint>

enum class MatchPhase : uint8_t { Playing = 0, Results = 1 };

constexpr uint16_t MATCH_DEFAULT_SCORE_LIMIT = 10;
constexpr uint16_t MATCH_DEFAULT_TIME_LIMIT = 10;  // minutes
constexpr uint32_t MATCH_RESULTS_MS = 10000;
// By this far into a match every copy that speaks it has heard of it and
// reset its own totals (the keeper tells at once and twice a second).
constexpr uint32_t MATCH_SETTLE_MS = 3000;
constexpr int MATCH_PLAYERS = 8;

// One line of the final table, in slot order.
struct MatchLine {
  bool in_play;
  char name[16];
  uint16_t hits, shots;
  int colour;
  int8_t team = -1;  // TEAM_NONE in a free-for-all
};

struct Match {
  uint16_t score_limit = MATCH_DEFAULT_SCORE_LIMIT;  // 0: none
  uint16_t time_limit = MATCH_DEFAULT_TIME_LIMIT;    // minutes, 0: none
  uint16_t number = 1;
  MatchPhase phase = MatchPhase::Playing;
  // Playing: time left of the match (counted even without a limit, as
  // the match's length); Results: time left of the results screen.
  uint32_t time_left_ms = 0;
  uint32_t played_ms = 0;
  // Each slot's hits and shots as reported at the match's start: a copy
  // of the original protocol never resets its own, so its match counts
  // from there. Slots that reset themselves report less and drop to 0.
  uint16_t base_hits[MATCH_PLAYERS] = {};
  uint16_t base_shots[MATCH_PLAYERS] = {};
  // The final table of the last match ended, its length, and when it
  // ended (seconds since 1970, the host's clock).
  MatchLine table[MATCH_PLAYERS] = {};
  uint32_t length_ms = 0;
  uint32_t ended_at = 0;
  // The last match ended was played in teams, and the teams' final scores.
  bool teams_on = false;
  uint16_t team_score[2] = {};

  uint32_t limit_ms() const { return uint32_t(time_limit) * 60000u; }
  // A match with neither limit never ends: the endless game.
  bool endless() const { return score_limit == 0 && time_limit == 0; }
  // Starts match number n with the full time.
  void begin(uint16_t n);
  // A slot's match counts from its reported totals.
  uint16_t match_hits(int slot, uint16_t reported) const;
  uint16_t match_shots(int slot, uint16_t reported) const;
  // Whether the match is over given each slot's match hits (in_play
  // says which slots count): the score limit reached, or time up.
  bool over(const uint16_t hits[MATCH_PLAYERS], const bool in_play[MATCH_PLAYERS]) const;
  // The same for a team match, given the two teams' scores.
  bool over_teams(const uint16_t score[2]) const;
  // Counts time down by dt; the caller acts when it reaches 0.
  void tick(uint32_t dt);
};

// Places in a final table: 1 for the most hits; equal hits share a place,
// and the next place counts everyone before it (1, 1, 3). Slots not in
// play get 0.
void match_places(const MatchLine table[MATCH_PLAYERS], int places[MATCH_PLAYERS]);
// Whether a slot won. In a team match: its team's score is the higher
// (equal scores share the win, no hits no winner). Otherwise: in play, with the most hits of all (equal hits
// share the win). A table with no hits at all has no winner.
bool match_winner(const MatchLine table[MATCH_PLAYERS], int slot);
bool match_winner(const Match &match, int slot);
