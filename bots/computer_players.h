// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The computer's tanks. One ComputerPlayers drives every slot the game
// marks as computer-run: each frame it takes the picture a player would see,
// and each tank's brain turns what it saw a reaction time ago into the
// same move and fire input a player gives. It never looks at another
// slot's input or at the rules' random numbers.
#include <cstdint>

#include "bots/bot_level.h"
#include "bots/bot_random.h"
#include "bots/nav_map.h"
#include "bots/perception.h"
#include "game/controls.h"
#include "game/game.h"

class ComputerPlayers : public ComputerInput {
 public:
  // Every brain starts at level (set_level changes one), with dice seeded
  // from seed and its slot.
  explicit ComputerPlayers(uint32_t seed, BotLevel level = BotLevel::Easy);
  ~ComputerPlayers() override;
  ComputerPlayers(const ComputerPlayers &) = delete;
  ComputerPlayers &operator=(const ComputerPlayers &) = delete;

  void set_level(int slot, BotLevel level);
  BotLevel level(int slot) const { return brains[slot].level; }

  // Works out the arena's tables for the obstacles now in the game. decide()
  // does this by itself whenever the obstacle table differs from the one
  // prepared, so calling it is needed only to choose when the cost falls.
  void prepare_arena(const Game &game);

  void decide(const Game &game, uint32_t now, TankInput *inputs) override;

  const NavMap &map() const { return *nav; }

 private:
  enum { BLOCKS = 8, TRAIL = 4 };
  struct Block {
    int node;
    int dir;
    uint32_t until;
  };
  struct Brain {
    BotLevel level = BotLevel::Easy;
    BotRandom dice;
    bool was_alive = false;
    // Its eyes open when its tank comes into play: pictures from before (the
    // rankings while it was dead) were never on its screen.
    uint32_t alive_since = 0;
    uint32_t next_decision = 0;
    // What it remembers of the others.
    uint32_t seen_at[GAME_PLAYERS] = {};
    float seen_x[GAME_PLAYERS] = {}, seen_y[GAME_PLAYERS] = {};
    float seen_vx[GAME_PLAYERS] = {}, seen_vy[GAME_PLAYERS] = {};
    // The goal: 0 roam, 1 fight, 2 power-up, 3 shuffle along the lane.
    int goal = 0;
    int goal_node = 0;
    int target = -1;
    int target_node = 0;
    int range = 0;
    uint32_t goal_until = 0;
    // Where it was every half second lately.
    float trail_x[TRAIL] = {}, trail_y[TRAIL] = {};
    int trail_count = 0;
    bool restless = false;
    // Firing.
    bool fire_wanted = false;
    int fire_dir = DIR_NONE;
    bool fire_held = false;
    // Dodging: the shot of each owner last looked at, and the step aside.
    float shot_gap[GAME_PLAYERS] = {};
    bool shot_judged[GAME_PLAYERS] = {};
    int dodge_dir = DIR_NONE;
    uint32_t dodge_until = 0;
    uint32_t hold_until = 0;  // then stays off the line until the shot is past
    // Moving and getting unstuck.
    int last_dir = DIR_NONE;
    int last_node = 0;
    double anchor_x = 0, anchor_y = 0;
    uint32_t anchor_time = 0;
    Block blocks[BLOCKS] = {};
    int wiggle_dir = DIR_NONE;
    uint32_t wiggle_until = 0;
    bool reversed = false;
    uint32_t reversed_since = 0;
  };

  void think(int slot, const Game &game, uint32_t now, TankInput &input);
  void look(int slot, Brain &b, const Game &game, uint32_t now);
  int steer_along_field(int slot, Brain &b, const Tank &me, uint32_t now);
  const uint16_t *goal_field(const Brain &b);
  bool blocked(const Brain &b, int node, int dir, uint32_t now) const;
  void block(Brain &b, int node, int dir, uint32_t now, uint32_t ms);
  bool safe_step(const Tank &me, int dir) const;

  uint32_t last_now = 0;
  uint32_t frame_ms = 10;  // the last frame's length, for looking far enough ahead
  NavMap *nav;  // owned; large, so on the heap once
  SnapshotRing *ring;
  Brain brains[GAME_PLAYERS];
};
