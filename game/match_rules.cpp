// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstring>

#include "game/game.h"

uint16_t Game::match_hits(int slot) const { return match.match_hits(slot, tank(slot).hits); }

uint16_t Game::match_shots(int slot) const { return match.match_shots(slot, tank(slot).shots); }

void Game::end_match(uint32_t wall) {
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    MatchLine &line = match.table[s];
    line = MatchLine{};
    line.in_play = slot_in_play(s);
    if (!line.in_play) continue;
    std::memcpy(line.name, tank(s).name, sizeof line.name);
    line.name[sizeof line.name - 1] = '\0';
    line.hits = match_hits(s);
    line.shots = match_shots(s);
    line.colour = players[s].colour;
    line.team = teams.on() ? teams.team[s] : TEAM_NONE;
  }
  match.teams_on = teams.on();
  match.team_score[0] = teams.on() ? teams.score[0] : 0;
  match.team_score[1] = teams.on() ? teams.score[1] : 0;
  match.length_ms = match.played_ms;
  match.ended_at = wall;
  match.phase = MatchPhase::Results;
  match.time_left_ms = MATCH_RESULTS_MS;
}

void Game::start_match(uint16_t number, uint32_t now) {
  match.begin(number);
  teams.new_match();
  if (keeps_match() && new_arena_allowed) {
    lay_out_obstacles();
    new_arena = true;
  }
  restart_tanks(now);
  // The keeper holds it until everyone is ready, when asked to; a practice
  // game has nobody to wait for.
  if (keeps_match()) {
    ready.hold(number);
    if (offline) ready.phase = ReadyPhase::Off;
  }
}

void Game::restart_tanks(uint32_t now) {
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    if (runs_slot(s)) {
      reset_tank(s, now);
      match.base_hits[s] = match.base_shots[s] = 0;
    } else {
      // Another copy's totals as last reported: a copy of the original
      // protocol keeps them, and one that resets itself may not have heard
      // of the new match yet. Either way this match counts from here; a
      // copy that resets reports less from then on and counts from 0.
      match.base_hits[s] = tank(s).hits;
      match.base_shots[s] = tank(s).shots;
    }
  }
}

void Game::run_match(uint32_t now, uint32_t dt, uint32_t wall) {
  // A copy that reset itself after this one took its totals as the base
  // reports less than the base from then on: it counts from 0.
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    if (tank(s).hits < match.base_hits[s]) match.base_hits[s] = 0;
    if (tank(s).shots < match.base_shots[s]) match.base_shots[s] = 0;
  }
  // A lone player's match waits for a second one: nobody can score, and
  // the time limit would run out before anyone came. The results still
  // count down.
  int players = 0;
  for (int s = 0; s < GAME_PLAYERS; ++s) players += slot_in_play(s) ? 1 : 0;
  // A match held for its players' readiness has not begun: its clock stands.
  const bool held = ready.held() && match.phase == MatchPhase::Playing;
  if (!held && (players >= 2 || match.phase == MatchPhase::Results)) match.tick(dt);
  if (!keeps_match()) {
    ready.tick(dt);
    return;
  }
  tend_teams();
  if (match.phase == MatchPhase::Results) {
    if (match.time_left_ms == 0) start_match(static_cast<uint16_t>(match.number + 1), now);
    return;
  }
  if (held) {
    tend_ready(now, dt);
    return;
  }
  uint16_t hits[GAME_PLAYERS];
  bool in_play[GAME_PLAYERS];
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    in_play[s] = slot_in_play(s);
    hits[s] = match_hits(s);
  }
  // In teams only the teams' scores count, however a player who changed
  // sides made its hits.
  const bool over = teams.on() ? match.over_teams(teams.score) : match.over(hits, in_play);
  if (over) end_match(wall);
}

void Game::follow_match(const Match &host, uint32_t now) {
  match.score_limit = host.score_limit;
  match.time_limit = host.time_limit;
  const bool playing = host.phase == MatchPhase::Playing;
  const bool new_number = host.number != match.number;
  // The first word since this copy came in: its own match 1 was a guess.
  const bool catching_up = !match_heard;
  match_heard = true;
  if (new_number && playing) start_match(host.number, now);
  if (playing && (new_number || catching_up)) take_bases_from(host);
  match.number = host.number;
  if (host.phase == MatchPhase::Results) {
    std::memcpy(match.table, host.table, sizeof match.table);
    match.teams_on = host.teams_on;
    match.team_score[0] = host.team_score[0];
    match.team_score[1] = host.team_score[1];
    match.length_ms = host.length_ms;
    match.ended_at = host.ended_at;
  }
  match.phase = host.phase;
  match.time_left_ms = host.time_left_ms;
  if (host.phase == MatchPhase::Playing) match.played_ms = host.played_ms;
}

void Game::take_bases_from(const Match &host) {
  // The others' totals as this copy last heard them, less what the keeper
  // counts for them in this match. A copy that speaks the match has reset
  // its own once the match is under way, so its totals are all this
  // match's; before that, it may not have heard of the match yet, and
  // run_match drops its base when it resets.
  const bool settled = host.played_ms >= MATCH_SETTLE_MS;
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    if (runs_slot(s)) continue;
    if (settled && speaks_match[s]) {
      match.base_hits[s] = match.base_shots[s] = 0;
      continue;
    }
    const uint16_t hits = tank(s).hits, shots = tank(s).shots;
    const uint16_t kept_hits = host.table[s].hits, kept_shots = host.table[s].shots;
    match.base_hits[s] = hits > kept_hits ? static_cast<uint16_t>(hits - kept_hits) : 0;
    match.base_shots[s] = shots > kept_shots ? static_cast<uint16_t>(shots - kept_shots) : 0;
  }
}
