// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/match.h"

// Keeps a match's clock and decides when the match is over and who won it. begin fills the
// countdown, tick runs it down, and over or over_teams weighs it against the limits without
// changing phase, which is left to the caller. From the final table, match_places works out the
// ranks and match_winner builds on them.
void Match::begin(uint16_t n) {
  number = n;
  phase = MatchPhase::Playing;
  time_left_ms = limit_ms();
  played_ms = 0;
}

uint16_t Match::match_hits(int slot, uint16_t reported) const {
  // A report below the base comes from a slot that has reset its totals, so it counts whole: base
  // 7 and reported 2 give 2, where subtracting would wrap to 65531.
  if (slot < 0 || slot >= MATCH_PLAYERS || reported < base_hits[slot]) return reported;
  return static_cast<uint16_t>(reported - base_hits[slot]);
}

uint16_t Match::match_shots(int slot, uint16_t reported) const {
  if (slot < 0 || slot >= MATCH_PLAYERS || reported < base_shots[slot]) return reported;
  return static_cast<uint16_t>(reported - base_shots[slot]);
}

bool Match::over(const uint16_t hits[MATCH_PLAYERS], const bool in_play[MATCH_PLAYERS]) const {
  if (phase != MatchPhase::Playing || endless()) return false;
  // begin leaves time_left_ms at 0 when there is no time limit, so zero alone does not mean time
  // is up.
  if (time_limit != 0 && time_left_ms == 0) return true;
  if (score_limit == 0) return false;
  for (int s = 0; s < MATCH_PLAYERS; ++s)
    if (in_play[s] && hits[s] >= score_limit) return true;
  return false;
}

bool Match::over_teams(const uint16_t score[2]) const {
  if (phase != MatchPhase::Playing || endless()) return false;
  if (time_limit != 0 && time_left_ms == 0) return true;
  return score_limit != 0 && (score[0] >= score_limit || score[1] >= score_limit);
}

void Match::tick(uint32_t dt) {
  if (phase == MatchPhase::Playing) played_ms += dt;
  const bool counts_down = phase == MatchPhase::Results || time_limit != 0;
  if (!counts_down) return;
  // A dt longer than the time left stops at 0; the unsigned subtraction would wrap.
  time_left_ms = time_left_ms > dt ? time_left_ms - dt : 0;
}

void match_places(const MatchLine table[MATCH_PLAYERS], int places[MATCH_PLAYERS]) {
  for (int s = 0; s < MATCH_PLAYERS; ++s) {
    places[s] = 0;
    if (!table[s].in_play) continue;
    int better = 0;
    for (int o = 0; o < MATCH_PLAYERS; ++o)
      if (table[o].in_play && table[o].hits > table[s].hits) ++better;
    places[s] = better + 1;
  }
}

bool match_winner(const MatchLine table[MATCH_PLAYERS], int slot) {
  if (slot < 0 || slot >= MATCH_PLAYERS || !table[slot].in_play || table[slot].hits == 0) return false;
  int places[MATCH_PLAYERS];
  match_places(table, places);
  return places[slot] == 1;
}

bool match_winner(const Match &m, int slot) {
  if (!m.teams_on) return match_winner(m.table, slot);
  if (slot < 0 || slot >= MATCH_PLAYERS || !m.table[slot].in_play) return false;
  const int t = m.table[slot].team;
  if (t < 0 || t > 1 || m.team_score[t] == 0) return false;
  return m.team_score[t] >= m.team_score[1 - t];
}
