// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/teams.h"

namespace {
// Keeps each slot's team and what each team has earned. A team's score is its banked hits plus
// what each member has hit beyond its since value. leave moves that surplus into banked and place
// sets a new starting point, so a player who changes sides begins at zero for the new team. move,
// swap and shuffle all rest on that pair, with leave first because it needs the old team and
// starting point. count_score only reads; storing the result in score is up to the caller.
bool valid_slot(int s) { return s >= 0 && s < TEAM_SLOTS; }
bool valid_team(int t) { return t >= 0 && t < TEAM_COUNT; }
}  // namespace

const char *team_name(int team) {
  if (team == TEAM_TRIANGLE) return "triangle";
  if (team == TEAM_SQUARE) return "square";
  return "";
}

int Teams::members(int t, const bool in_play[TEAM_SLOTS]) const {
  int n = 0;
  for (int s = 0; s < TEAM_SLOTS; ++s) n += (in_play[s] && team[s] == t) ? 1 : 0;
  return n;
}

int Teams::pick_team(const bool in_play[TEAM_SLOTS]) const {
  const int a = members(TEAM_TRIANGLE, in_play), b = members(TEAM_SQUARE, in_play);
  if (a != b) return a < b ? TEAM_TRIANGLE : TEAM_SQUARE;
  // This uses the scores as last stored, without a recount.
  return score[TEAM_SQUARE] < score[TEAM_TRIANGLE] ? TEAM_SQUARE : TEAM_TRIANGLE;
}

void Teams::place(int slot, int t, uint16_t hits) {
  if (!valid_slot(slot) || !valid_team(t)) return;
  team[slot] = static_cast<int8_t>(t);
  since[slot] = hits;
  // Counting up on each placement makes a player who changes sides the newest of the team it
  // joins.
  placed_at[slot] = ++placements;
}

void Teams::leave(int slot, uint16_t hits) {
  if (!valid_slot(slot)) return;
  const int t = team[slot];
  // A player placed at 3 hits who leaves at 10 banks 7. Without the comparison, a hit count below
  // since would take hits out of the bank.
  if (valid_team(t) && hits > since[slot]) banked[t] = static_cast<uint16_t>(banked[t] + (hits - since[slot]));
  team[slot] = TEAM_NONE;
  since[slot] = 0;
}

void Teams::move(int slot, uint16_t hits) {
  if (!valid_slot(slot) || !valid_team(team[slot])) return;
  // The teams are 0 and 1, so this gives the other one. It must be read before leave clears the
  // slot.
  const int to = 1 - team[slot];
  leave(slot, hits);
  place(slot, to, hits);
}

int Teams::newest_of(int t, const bool in_play[TEAM_SLOTS]) const {
  int newest = -1;
  for (int s = 0; s < TEAM_SLOTS; ++s) {
    if (!in_play[s] || team[s] != t) continue;
    if (newest < 0 || placed_at[s] > placed_at[newest]) newest = s;
  }
  return newest;
}

int Teams::bigger_by_two(const bool in_play[TEAM_SLOTS]) const {
  const int a = members(TEAM_TRIANGLE, in_play), b = members(TEAM_SQUARE, in_play);
  // At 4 against 2, one move makes the teams even; at 3 against 2 it would only turn the lead
  // around.
  if (a >= b + 2) return TEAM_TRIANGLE;
  if (b >= a + 2) return TEAM_SQUARE;
  return -1;
}

uint16_t Teams::count_score(int t, const uint16_t hits[TEAM_SLOTS]) const {
  if (!valid_team(t)) return 0;
  uint32_t sum = banked[t];
  // A slot counts as long as it holds a team, in play or not, until leave is called for it.
  for (int s = 0; s < TEAM_SLOTS; ++s)
    if (team[s] == t && hits[s] > since[s]) sum += hits[s] - since[s];
  return static_cast<uint16_t>(sum > 0xFFFF ? 0xFFFF : sum);
}

void Teams::new_match() {
  banked[0] = banked[1] = 0;
  score[0] = score[1] = 0;
  for (uint16_t &s : since) s = 0;
}

bool Teams::teammates(int a, int b) const {
  if (!on() || a == b || !valid_slot(a) || !valid_slot(b)) return false;
  return valid_team(team[a]) && team[a] == team[b];
}

void Teams::shuffle(const bool in_play[TEAM_SLOTS], const uint16_t hits[TEAM_SLOTS], uint32_t seed) {
  int order[TEAM_SLOTS], n = 0;
  for (int s = 0; s < TEAM_SLOTS; ++s)
    if (in_play[s]) order[n++] = s;
  // A small generator of its own, so that no copy's rand() moves.
  uint32_t x = seed | 1u;
  for (int i = n - 1; i > 0; --i) {
    // A xorshift state of zero would stay zero, hence the lowest bit set in the seed. Seeds 4 and
    // 5 therefore deal alike.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const int j = static_cast<int>(x % static_cast<uint32_t>(i + 1));
    const int k = order[i];
    order[i] = order[j];
    order[j] = k;
  }
  for (int i = 0; i < n; ++i) {
    const int s = order[i];
    leave(s, hits[s]);
    // Five players make three triangles and two squares, so the teams end at most one apart.
    place(s, i % 2 == 0 ? TEAM_TRIANGLE : TEAM_SQUARE, hits[s]);
  }
  uneven = false;
}

bool Teams::swap(int a, int b, const uint16_t hits[TEAM_SLOTS]) {
  if (!valid_slot(a) || !valid_slot(b) || !valid_team(team[a]) || !valid_team(team[b]) || team[a] == team[b])
    return false;
  // The teams were checked to differ, so each move lands on the other player's side and the team
  // sizes stay the same.
  move(a, hits[a]);
  move(b, hits[b]);
  return true;
}
