// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Team deathmatch: two teams, the triangle and the square. The copy that
// keeps the match decides who plays on which team and tells the others;
// every copy counts a team's score the same way from the match's hits. A
// team's score is what its players hit while they played for it, so that
// a player who leaves or changes sides takes nothing away from it.
#include <cstdint>

constexpr int8_t TEAM_NONE = -1;
constexpr int8_t TEAM_TRIANGLE = 0;
constexpr int8_t TEAM_SQUARE = 1;
constexpr int TEAM_COUNT = 2;
constexpr int TEAM_SLOTS = 8;

// What the keeper says of the teams: none wanted, wanted but held off
// (a copy in the game does not speak them), or in force.
enum class TeamMode : uint8_t { FreeForAll = 0, HeldOff = 1, On = 2 };

// "triangle" or "square"; "" for TEAM_NONE.
const char *team_name(int team);

struct Teams {
  // The settings' "teams=2" on the keeper; elsewhere what the keeper said.
  bool wanted = false;
  TeamMode mode = TeamMode::FreeForAll;
  int8_t team[TEAM_SLOTS] = {TEAM_NONE, TEAM_NONE, TEAM_NONE, TEAM_NONE,
                             TEAM_NONE, TEAM_NONE, TEAM_NONE, TEAM_NONE};
  // Hits of players who left a team during this match, kept for it.
  uint16_t banked[TEAM_COUNT] = {};
  // A player's match hits when it joined its team in this match.
  uint16_t since[TEAM_SLOTS] = {};
  // When each slot was placed, counted: the highest is the newest.
  uint32_t placed_at[TEAM_SLOTS] = {};
  uint32_t placements = 0;
  // The organiser's lock: nobody changes sides by themselves, newcomers
  // still get a team.
  bool locked = false;
  // A player left and the teams are two or more apart: the bigger team's
  // newest player goes over at its next death.
  bool uneven = false;
  // The scores as last counted here, or as the keeper said.
  uint16_t score[TEAM_COUNT] = {};

  bool on() const { return mode == TeamMode::On; }
  // Players on a team among in_play.
  int members(int t, const bool in_play[TEAM_SLOTS]) const;
  // A newcomer's team: the one with fewer players; when even, the lower
  // score; when that is even too, the triangle.
  int pick_team(const bool in_play[TEAM_SLOTS]) const;
  // Puts a slot on a team from now on (hits: its match hits now).
  void place(int slot, int t, uint16_t hits);
  // A slot leaves its team; what it hit for it stays with the team.
  void leave(int slot, uint16_t hits);
  // Moves a slot to the other team, its hits so far staying behind.
  void move(int slot, uint16_t hits);
  // The newest player of team t among in_play, or -1.
  int newest_of(int t, const bool in_play[TEAM_SLOTS]) const;
  // The team that has two or more players more than the other, or -1.
  int bigger_by_two(const bool in_play[TEAM_SLOTS]) const;
  // A team's score from every slot's match hits.
  uint16_t count_score(int t, const uint16_t hits[TEAM_SLOTS]) const;
  // A new match: every team starts from nothing, nobody changes sides.
  void new_match();
  // Whether two slots play on one team (never a slot with itself).
  bool teammates(int a, int b) const;

  // The organiser's tools. shuffle deals the players in play out afresh,
  // alternately, in an order drawn from seed; swap puts two players of
  // different teams on each other's; lock holds the teams as they are.
  void shuffle(const bool in_play[TEAM_SLOTS], const uint16_t hits[TEAM_SLOTS], uint32_t seed);
  bool swap(int a, int b, const uint16_t hits[TEAM_SLOTS]);
  void lock(bool held) { locked = held; }
};
