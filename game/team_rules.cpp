// SPDX-License-Identifier: GPL-2.0-or-later
// The keeper's side of team deathmatch: who plays for which team, and the
// teams' scores; and the copies that follow it.
#include "game/game.h"

namespace {

void slots_in_play(const Game &game, bool in_play[TEAM_SLOTS], uint16_t hits[TEAM_SLOTS]) {
  for (int s = 0; s < TEAM_SLOTS; ++s) {
    in_play[s] = game.slot_in_play(s);
    hits[s] = game.match_hits(s);
  }
}

}  // namespace

void Game::tend_teams() {
  Teams &t = teams;
  t.mode = !t.wanted ? TeamMode::FreeForAll : teams_allowed ? TeamMode::On : TeamMode::HeldOff;
  if (!t.on()) {
    // A free-for-all: nobody on a team, and everyone placed afresh once
    // teams come (back) on.
    for (int s = 0; s < TEAM_SLOTS; ++s) t.team[s] = TEAM_NONE;
    t.banked[0] = t.banked[1] = 0;
    t.score[0] = t.score[1] = 0;
    t.uneven = false;
    return;
  }
  bool in_play[TEAM_SLOTS];
  uint16_t hits[TEAM_SLOTS];
  slots_in_play(*this, in_play, hits);
  bool left = false;
  for (int s = 0; s < TEAM_SLOTS; ++s) {
    if (in_play[s] || t.team[s] == TEAM_NONE) continue;
    // Its last reported hits: the slot is gone, its tank entry stays.
    t.leave(s, hits[s]);
    left = true;
  }
  if (left && t.bigger_by_two(in_play) >= 0) t.uneven = true;
  for (int s = 0; s < TEAM_SLOTS; ++s)
    if (in_play[s] && t.team[s] == TEAM_NONE && team_ready[s]) t.place(s, t.pick_team(in_play), hits[s]);
  const int bigger = t.bigger_by_two(in_play);
  if (bigger < 0) t.uneven = false;
  if (t.uneven && !t.locked) {
    // Nobody changes sides in the middle of a fight: the newest player of
    // the bigger team goes over while it waits to come back.
    const int newest = t.newest_of(bigger, in_play);
    if (newest >= 0 && !(tank(newest).flags & TANK_ALIVE)) {
      t.move(newest, hits[newest]);
      t.uneven = t.bigger_by_two(in_play) >= 0;
    }
  }
  // While the results show, the final scores stand.
  if (match.phase == MatchPhase::Playing) {
    t.score[0] = t.count_score(TEAM_TRIANGLE, hits);
    t.score[1] = t.count_score(TEAM_SQUARE, hits);
  }
}

void Game::follow_teams(const Teams &keeper) {
  Teams &t = teams;
  t.mode = keeper.mode;
  t.wanted = keeper.mode != TeamMode::FreeForAll;
  t.locked = keeper.locked;
  for (int s = 0; s < TEAM_SLOTS; ++s) {
    // Who came in when, as this copy saw it, for the balance should it
    // keep the match one day.
    if (keeper.team[s] != TEAM_NONE && t.team[s] != keeper.team[s]) t.placed_at[s] = ++t.placements;
    t.team[s] = keeper.team[s];
  }
  t.score[0] = keeper.score[0];
  t.score[1] = keeper.score[1];
  // What the keeper counts beyond its players' hits now (the hits of those
  // who left or went over) is kept as banked, so that a copy that takes
  // over the match carries the scores on from where they were.
  uint16_t hits[TEAM_SLOTS];
  for (int s = 0; s < TEAM_SLOTS; ++s) {
    hits[s] = match_hits(s);
    t.since[s] = 0;
  }
  for (int team = 0; team < TEAM_COUNT; ++team) {
    t.banked[team] = 0;
    const uint16_t own = t.count_score(team, hits);
    t.banked[team] = t.score[team] > own ? static_cast<uint16_t>(t.score[team] - own) : 0;
  }
}

bool Game::shuffle_teams(uint32_t seed) {
  if (!keeps_match() || !teams.on()) return false;
  bool in_play[TEAM_SLOTS];
  uint16_t hits[TEAM_SLOTS];
  slots_in_play(*this, in_play, hits);
  teams.shuffle(in_play, hits, seed);
  return true;
}

bool Game::swap_teams(int a, int b) {
  if (!keeps_match() || !teams.on()) return false;
  bool in_play[TEAM_SLOTS];
  uint16_t hits[TEAM_SLOTS];
  slots_in_play(*this, in_play, hits);
  if (a < 0 || a >= TEAM_SLOTS || b < 0 || b >= TEAM_SLOTS || !in_play[a] || !in_play[b]) return false;
  return teams.swap(a, b, hits);
}

bool Game::lock_teams(bool held) {
  if (!keeps_match() || !teams.on()) return false;
  teams.lock(held);
  return true;
}
