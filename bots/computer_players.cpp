// SPDX-License-Identifier: GPL-2.0-or-later
#include "bots/computer_players.h"

#include <cmath>
#include <cstdlib>

#include "bots/aim.h"
#include "game/arena.h"

namespace {

// A way found blocked stays out of the plans this long.
constexpr uint32_t BLOCK_MS = 2500;
// Barely moving for this long while meaning to move counts as stuck.
constexpr uint32_t STUCK_WINDOW_MS = 500;
// Share of the distance expected at full speed: where 50 pixels were due, fewer than 12.5 count as
// stuck.
constexpr double STUCK_SHARE = 0.25;
constexpr uint32_t WIGGLE_MS = 300;
// Covering less than this over the last 1.5 s makes it move on.
constexpr double RESTLESS_PX = 40;
constexpr uint32_t SHUFFLE_MS = 1500;
constexpr uint32_t ROAM_MS = 8000;
// Speeds are judged over pictures this far apart.
constexpr uint32_t MOTION_BASE_MS = 60;

// Pixels per millisecond. Super speed is tested first, so it wins if both flags are set.
double tank_speed(uint16_t flags) {
  if (flags & TANK_SUPER_SPEED) return 1.0 / TANK_SUPER_DIVISOR;
  if (flags & TANK_SLUG_SPEED) return 1.0 / TANK_SLUG_DIVISOR;
  return 1.0 / TANK_DIVISOR;
}

double shot_speed(uint8_t kind) { return (kind & SHOT_ROCKET) ? 1.0 / ROCKET_DIVISOR : 1.0 / BULLET_DIVISOR; }

// Relies on the four directions being consecutive from DIR_NORTH to DIR_SOUTH, with opposite pairs
// adding up to 5. Any other value gives DIR_NONE.
int opposite(int dir) { return (dir >= DIR_NORTH && dir <= DIR_SOUTH) ? 5 - dir : DIR_NONE; }

void unit(int dir, double &ux, double &uy) {
  ux = dir == DIR_EAST ? 1 : dir == DIR_WEST ? -1 : 0;
  uy = dir == DIR_SOUTH ? 1 : dir == DIR_NORTH ? -1 : 0;
}

// DIR_NONE presses stop rather than leaving the input empty.
void press(MoveInput &m, int dir) {
  switch (dir) {
    case DIR_NORTH: m.up = true; break;
    case DIR_EAST: m.right = true; break;
    case DIR_SOUTH: m.down = true; break;
    case DIR_WEST: m.left = true; break;
    default: m.stop = true; break;
  }
}

double distance(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

}  // namespace

// Both helpers are owned here and freed in the destructor. Mixing the slot into the seed gives
// each brain its own dice: seed 1 yields 257 for slot 0 and 258 for slot 1.
ComputerPlayers::ComputerPlayers(uint32_t seed, BotLevel level) : nav(new NavMap()), ring(new SnapshotRing()) {
  for (int slot = 0; slot < GAME_PLAYERS; ++slot) {
    brains[slot].level = level;
    brains[slot].dice.reseed((static_cast<uint64_t>(seed) << 8) ^ static_cast<uint64_t>(slot + 1));
  }
}

ComputerPlayers::~ComputerPlayers() {
  delete nav;
  delete ring;
}

void ComputerPlayers::set_level(int slot, BotLevel level) {
  if (slot >= 0 && slot < GAME_PLAYERS) brains[slot].level = level;
}

// Blocks and goals name nodes of the old arena, so they are dropped along with the old map. A goal
// time of 0 has normally run out, which makes the next look pick a fresh goal.
void ComputerPlayers::prepare_arena(const Game &game) {
  nav->prepare(game);
  for (Brain &b : brains) {
    for (Block &k : b.blocks) k = Block{};
    b.goal = 0;
    b.goal_until = 0;
  }
}

// The map and the snapshot ring must be up to date before any brain thinks: look() reads the ring,
// and steering reads the map.
void ComputerPlayers::decide(const Game &game, uint32_t now, TankInput *inputs) {
  if (!nav->same_arena(game)) prepare_arena(game);
  ring->record(game, now);
  // On the first call there is no earlier time to subtract, so frame_ms keeps its initial value;
  // safe_step() scales its look-ahead by it.
  if (last_now != 0) frame_ms = now - last_now;
  last_now = now;
  for (int slot = 0; slot < GAME_PLAYERS; ++slot) {
    if (!game.computer[slot]) continue;
    inputs[slot] = TankInput{};
    think(slot, game, now, inputs[slot]);
  }
}

// Times are compared by signed difference, so a block still holds when the millisecond counter
// wraps: until 5 against now 0xFFFFFFFB leaves 10 ms.
bool ComputerPlayers::blocked(const Brain &b, int node, int dir, uint32_t now) const {
  for (const Block &k : b.blocks)
    if (k.node == node && k.dir == dir && static_cast<int32_t>(k.until - now) > 0) return true;
  return false;
}

// Renews the entry for the same node and direction if there is one; otherwise overwrites the entry
// that runs out soonest.
void ComputerPlayers::block(Brain &b, int node, int dir, uint32_t now, uint32_t ms) {
  Block *slot = &b.blocks[0];
  for (Block &k : b.blocks) {
    if (k.node == node && k.dir == dir) {
      slot = &k;
      break;
    }
    if (static_cast<int32_t>(k.until - slot->until) < 0) slot = &k;
  }
  *slot = Block{node, dir, now + ms};
}

// Whether the next frame's move in dir, and a little more, keeps the tank
// clear of every obstacle and inside the arena.
bool ComputerPlayers::safe_step(const Tank &me, int dir) const {
  double ux, uy;
  unit(dir, ux, uy);
  // One and a half frames of travel plus 2 pixels, kept within 3 to 16. At 0.1 pixels per ms and a
  // 20 ms frame that is 3 + 2 = 5.
  int ahead = static_cast<int>(tank_speed(me.flags) * frame_ms * 1.5) + 2;
  if (ahead < 3) ahead = 3;
  if (ahead > 16) ahead = 16;
  // Each pixel on the way is tested, not just the last, so a thin obstacle cannot be stepped over.
  // floor() keeps -0.5 outside at -1, where a plain cast would give 0.
  for (int px = 1; px <= ahead; ++px) {
    const double x = me.x + ux * px, y = me.y + uy * px;
    if (!nav->tank_free(dir, static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)))) return false;
  }
  return true;
}

// Goal 1 is attacking, which needs a spot to fire from rather than the target's own node. The
// other goals head for goal_node itself.
const uint16_t *ComputerPlayers::goal_field(const Brain &b) {
  if (b.goal == 1) return nav->field_to_firing_spot(b.target_node, b.range);
  return nav->field_to(b.goal_node);
}

// Walks downhill: each node of the field holds its distance to the goal, and the tank takes a
// neighbour with a smaller one. DIR_NONE means it has arrived or found no way to go.
int ComputerPlayers::steer_along_field(int slot, Brain &b, const Tank &me, uint32_t now) {
  (void)slot;
  const uint16_t *dist = goal_field(b);
  const int u = NavMap::nearest_node(me.x, me.y);
  if (dist[u] == 0) return DIR_NONE;
  // A random starting direction keeps equal choices from always falling the same way.
  const int first = b.dice.range(0, 3);
  int best = DIR_NONE;
  if (!nav->node_ok(u) || dist[u] == NavMap::UNREACHABLE) {
    // Off the grid (beside an obstacle after a spawn or a stop): head for
    // the nearest safe stop that leads to the goal, one axis at a time, by
    // steps the masks allow, keeping the way it goes while that still helps.
    const int ui = u % NavMap::NX, uj = u / NavMap::NX;
    int goal_n = -1;
    // Searches square rings around the nearest node, which has itself just failed. The first ring
    // with a usable node ends the search, and the lowest distance within that ring wins.
    for (int r = 1; r <= 8 && goal_n < 0; ++r) {
      int best_cost = 1 << 30;
      for (int j = uj - r; j <= uj + r; ++j) {
        for (int i = ui - r; i <= ui + r; ++i) {
          if (i < 0 || j < 0 || i >= NavMap::NX || j >= NavMap::NY) continue;
          if (std::abs(i - ui) != r && std::abs(j - uj) != r) continue;
          const int n = j * NavMap::NX + i;
          if (!nav->node_ok(n) || dist[n] == NavMap::UNREACHABLE) continue;
          if (dist[n] < best_cost) {
            best_cost = dist[n];
            goal_n = n;
          }
        }
      }
    }
    if (goal_n >= 0) {
      const double dx = NavMap::node_x(goal_n) - me.x, dy = NavMap::node_y(goal_n) - me.y;
      // An offset under one pixel counts as lined up, so the tank does not jitter back and forth
      // across the node.
      const int across = std::fabs(dx) < 1 ? DIR_NONE : dx > 0 ? DIR_EAST : DIR_WEST;
      const int down = std::fabs(dy) < 1 ? DIR_NONE : dy > 0 ? DIR_SOUTH : DIR_NORTH;
      if ((me.move_dir == across || me.move_dir == down) && me.move_dir != DIR_NONE && safe_step(me, me.move_dir))
        return me.move_dir;
      // The longer axis is tried first: dx 30, dy -12 gives east, then north.
      const int order[2] = {std::fabs(dx) >= std::fabs(dy) ? across : down,
                            std::fabs(dx) >= std::fabs(dy) ? down : across};
      for (int dir : order)
        if (dir != DIR_NONE && !blocked(b, u, dir, now) && safe_step(me, dir)) return dir;
    }
    // Nothing better: keep going while the way is free, else pick a free way.
    if (me.move_dir != DIR_NONE && safe_step(me, me.move_dir)) return me.move_dir;
    for (int k = 0; k < 4; ++k) {
      const int dir = DIR_NORTH + (first + k) % 4;
      if (!blocked(b, u, dir, now) && safe_step(me, dir)) {
        // The choice is held for WIGGLE_MS; picking afresh each frame could make the tank tremble
        // on the spot.
        b.wiggle_dir = dir;
        b.wiggle_until = now + WIGGLE_MS;
        return dir;
      }
    }
    return DIR_NONE;
  }
  // Starting from the node's own distance admits only neighbours nearer the goal. Between two
  // equally near ones the current heading wins, which avoids needless turns.
  uint16_t best_dist = dist[u];
  for (int k = 0; k < 4; ++k) {
    const int dir = DIR_NORTH + (first + k) % 4;
    if (!nav->can_move(u, dir) || blocked(b, u, dir, now)) continue;
    const uint16_t d = dist[NavMap::neighbour(u, dir)];
    if (d < best_dist || (d == best_dist && d < dist[u] && dir == me.move_dir)) {
      best_dist = d;
      best = dir;
    }
  }
  if (best == DIR_NONE) {
    // Every way on is blocked for now: shake loose.
    for (int k = 0; k < 4; ++k) {
      const int dir = DIR_NORTH + (first + k) % 4;
      if (safe_step(me, dir)) {
        b.wiggle_dir = dir;
        b.wiggle_until = now + WIGGLE_MS;
        return dir;
      }
    }
  }
  return best;
}

void ComputerPlayers::look(int slot, Brain &b, const Game &game, uint32_t now) {
  const BotParams &p = bot_params(b.level);
  const int jitter = static_cast<int>(p.reaction_jitter_ms);
  const uint32_t reaction = p.reaction_ms + static_cast<uint32_t>(b.dice.range(-jitter, jitter));
  const Snapshot *s = ring->at(now - reaction);
  if (s == nullptr || static_cast<int32_t>(s->time - b.alive_since) < 0) return;
  const Snapshot *before = ring->at(s->time - MOTION_BASE_MS);
  if (before != nullptr && static_cast<int32_t>(before->time - b.alive_since) < 0) before = nullptr;
  const Tank &me = game.tank(slot);

  // What it saw of the others, and what it still remembers.
  for (int i = 0; i < GAME_PLAYERS; ++i) {
    if (i == slot) continue;
    const SeenTank &t = s->tanks[i];
    if (!t.alive) {
      b.seen_at[i] = 0;
      continue;
    }
    if (!t.visible) {
      if (b.seen_at[i] != 0 && s->time - b.seen_at[i] > p.invisible_memory_ms) b.seen_at[i] = 0;
      continue;
    }
    b.seen_vx[i] = b.seen_vy[i] = 0;
    if (before != nullptr && before != s && before->tanks[i].visible) {
      const float span = static_cast<float>(s->time - before->time);
      b.seen_vx[i] = (t.x - before->tanks[i].x) / span;
      b.seen_vy[i] = (t.y - before->tanks[i].y) / span;
    }
    b.seen_x[i] = t.x;
    b.seen_y[i] = t.y;
    b.seen_at[i] = s->time;
  }

  int target = -1;
  double target_dist = 1e18;
  for (int i = 0; i < GAME_PLAYERS; ++i) {
    // A teammate is never a target: its badge shows on the screen, and a
    // shot would pass through it anyway.
    if (i == slot || b.seen_at[i] == 0 || game.teammates(slot, i)) continue;
    const double d = distance(me.x, me.y, b.seen_x[i], b.seen_y[i]);
    if (d < target_dist) {
      target_dist = d;
      target = i;
    }
  }
  b.target = target;

  // Where to go.
  bool want_powerup = false;
  if (s->powerup) {
    const double mine = distance(me.x, me.y, s->powerup_x, s->powerup_y);
    double theirs = 1e18;
    for (int i = 0; i < GAME_PLAYERS; ++i) {
      if (i == slot || b.seen_at[i] == 0) continue;
      const double d = distance(b.seen_x[i], b.seen_y[i], s->powerup_x, s->powerup_y);
      if (d < theirs) theirs = d;
    }
    want_powerup = mine < p.powerup_appetite * theirs;
  }
  const int here = NavMap::nearest_node(me.x, me.y);
  const bool shuffling = b.goal == 3 && static_cast<int32_t>(b.goal_until - now) > 0 && here != b.goal_node;
  if (want_powerup) {
    b.goal = 2;
    b.goal_node = NavMap::nearest_node(s->powerup_x, s->powerup_y);
  } else if (shuffling) {
    // Keep going to the new spot.
  } else if (b.restless) {
    b.restless = false;
    // A sitting tank is an easy target: move along a little, along the line
    // to the target when there is one, so it keeps its aim.
    b.goal = 3;
    b.goal_until = now + SHUFFLE_MS;
    const int i0 = here % NavMap::NX, j0 = here / NavMap::NX;
    bool along_row = true, along_column = true;
    if (target >= 0) {
      along_row = std::fabs(b.seen_y[target] - me.y) <= std::fabs(b.seen_x[target] - me.x);
      along_column = !along_row;
    }
    for (int tries = 0; tries < 16; ++tries) {
      const int step = b.dice.range(3, 6) * (b.dice.chance(0.5) ? 1 : -1);
      const int i = i0 + (along_row ? step : 0) + (along_row || along_column ? 0 : b.dice.range(-5, 5));
      const int j = j0 + (along_column ? step : 0);
      if (i < 0 || j < 0 || i >= NavMap::NX || j >= NavMap::NY) continue;
      const int n = j * NavMap::NX + i;
      if (n == here || !nav->node_ok(n)) continue;
      if (target >= 0 && distance(NavMap::node_x(n), NavMap::node_y(n), b.seen_x[target], b.seen_y[target]) < 48)
        continue;
      b.goal_node = n;
      break;
    }
  } else if (target >= 0) {
    b.goal = 1;
    b.target_node = NavMap::nearest_node(b.seen_x[target], b.seen_y[target]);
    b.range = static_cast<int>(p.max_range_px);
  } else if (b.goal != 0 || static_cast<int32_t>(b.goal_until - now) <= 0 || here == b.goal_node) {
    b.goal = 0;
    b.goal_until = now + ROAM_MS;
    for (int tries = 0; tries < 32; ++tries) {
      const int n = b.dice.range(0, NavMap::NODES - 1);
      if (nav->node_ok(n)) {
        b.goal_node = n;
        break;
      }
    }
  }

  // Whether to shoot now.
  b.fire_wanted = false;
  if (target >= 0 && me.shot_kind == SHOT_NONE) {
    const bool shielded = s->tanks[target].visible && s->tanks[target].shielded;
    const bool wasted = shielded && !(me.flags & TANK_ROCKET) && b.level != BotLevel::Easy;
    AimInput in{};
    in.shooter_x = me.x;
    in.shooter_y = me.y;
    in.target_x = b.seen_x[target];
    in.target_y = b.seen_y[target];
    in.dir = aim_direction(in.target_x - me.x, in.target_y - me.y);
    in.target_vx = b.seen_vx[target];
    in.target_vy = b.seen_vy[target];
    in.age_ms = static_cast<double>(now - b.seen_at[target]);
    in.shot_speed = shot_speed((me.flags & TANK_ROCKET) ? SHOT_ROCKET : SHOT_BULLET);
    in.lead = p.lead;
    const double miss = aim_miss(in) + b.dice.spread(p.aim_error_px);
    const double along = aim_distance(in);
    double ux, uy;
    unit(in.dir, ux, uy);
    const double reach = along - AIM_REACH;
    const bool clear = nav->lane_clear(in.dir, static_cast<int>(me.x), static_cast<int>(me.y),
                                       static_cast<int>(me.x + ux * reach), static_cast<int>(me.y + uy * reach));
    if (!wasted && std::fabs(miss) < AIM_HIT_WINDOW * p.fire_window && along <= p.max_range_px && clear &&
        b.dice.chance(p.trigger_chance)) {
      b.fire_wanted = true;
      b.fire_dir = in.dir;
    }
  }

  // Shots coming along its line (a teammate's passes through).
  for (int i = 0; i < GAME_PLAYERS; ++i) {
    if (i == slot || game.teammates(slot, i)) continue;
    const SeenShot &sh = s->shots[i];
    if (!sh.flying) {
      b.shot_judged[i] = false;
      continue;
    }
    double ux, uy;
    unit(sh.dir, ux, uy);
    if (ux == 0 && uy == 0) continue;
    const double age = static_cast<double>(now - s->time);
    const double along = (me.x - sh.x) * ux + (me.y - sh.y) * uy - shot_speed(sh.kind) * age;
    const double across = ux != 0 ? me.y - sh.y : me.x - sh.x;
    if (along <= 0 || std::fabs(across) >= AIM_HIT_WINDOW + 2) continue;
    // A shot further off than the one judged before is a new one.
    const bool fresh = !b.shot_judged[i] || along > b.shot_gap[i] + 5;
    b.shot_gap[i] = static_cast<float>(along);
    if (!fresh) continue;
    b.shot_judged[i] = true;
    if (!b.dice.chance(p.dodge_chance)) continue;
    const bool row = ux != 0;
    const int away = across >= 0 ? (row ? DIR_SOUTH : DIR_EAST) : (row ? DIR_NORTH : DIR_WEST);
    const int side = safe_step(me, away) ? away : safe_step(me, opposite(away)) ? opposite(away) : DIR_NONE;
    if (side == DIR_NONE) continue;
    const double gap = AIM_HIT_WINDOW + 8 + (side == away ? -std::fabs(across) : std::fabs(across));
    b.dodge_dir = side;
    b.dodge_until = now + static_cast<uint32_t>(gap / tank_speed(me.flags));
    const uint32_t passes = now + static_cast<uint32_t>((along + 40) / shot_speed(sh.kind));
    if (static_cast<int32_t>(passes - b.hold_until) > 0) b.hold_until = passes;
  }
}

// One frame for one tank: notice being stopped or stuck, look again if due, choose a direction,
// decide on firing, then turn the result into keys.
void ComputerPlayers::think(int slot, const Game &game, uint32_t now, TankInput &input) {
  Brain &b = brains[slot];
  const BotParams &p = bot_params(b.level);
  const Tank &me = game.tank(slot);
  if (!(me.flags & TANK_ALIVE)) {
    b.was_alive = false;
    b.fire_held = false;
    b.last_dir = DIR_NONE;
    return;
  }
  const int node = NavMap::nearest_node(me.x, me.y);
  if (!b.was_alive) {
    b.was_alive = true;
    b.alive_since = now;
    // Where the others were before its death is news five seconds old.
    for (uint32_t &t : b.seen_at) t = 0;
    b.anchor_x = me.x;
    b.anchor_y = me.y;
    b.anchor_time = now;
    // The first look is due at once. Timers set to now already count as expired, since the tests
    // ask for more than zero left.
    b.next_decision = now;
    b.dodge_until = b.wiggle_until = b.hold_until = now;
    b.trail_count = 0;
    b.restless = false;
    b.fire_wanted = false;
    b.last_dir = DIR_NONE;
  }
  const bool reversed = (me.flags & TANK_REVERSE_CONTROLS) != 0;
  if (reversed && !b.reversed) b.reversed_since = now;
  b.reversed = reversed;

  // Stopped by the rules: it asked to move and stands.
  if (b.last_dir != DIR_NONE && me.move_dir == DIR_NONE) {
    // The blame falls on the node recorded last frame, where the refused move was asked for.
    block(b, b.last_node, me.facing, now, BLOCK_MS);
  }
  // Barely moved while meaning to.
  if (now - b.anchor_time >= STUCK_WINDOW_MS) {
    const double moved = distance(me.x, me.y, b.anchor_x, b.anchor_y);
    const double expected = tank_speed(me.flags) * static_cast<double>(now - b.anchor_time);
    if (b.last_dir != DIR_NONE && moved < STUCK_SHARE * expected) {
      block(b, node, me.facing, now, BLOCK_MS);
      const int first = b.dice.range(0, 3);
      for (int k = 0; k < 4; ++k) {
        const int dir = DIR_NORTH + (first + k) % 4;
        if (dir != me.facing && safe_step(me, dir)) {
          b.wiggle_dir = dir;
          b.wiggle_until = now + WIGGLE_MS;
          break;
        }
      }
    }
    b.anchor_x = me.x;
    b.anchor_y = me.y;
    b.anchor_time = now;
    // Little way covered lately: a sitting tank is an easy target.
    const int k = b.trail_count % TRAIL;
    b.trail_x[k] = static_cast<float>(me.x);
    b.trail_y[k] = static_cast<float>(me.y);
    ++b.trail_count;
    if (b.trail_count >= TRAIL) {
      double path = 0;
      for (int n = 1; n < TRAIL; ++n) {
        // With n = 1, a is the newest sample and c the one before. Adding up the legs, rather than
        // measuring end to end, lets driving back and forth count as movement.
        const int a = (b.trail_count - n) % TRAIL, c = (b.trail_count - n - 1) % TRAIL;
        path += distance(b.trail_x[a], b.trail_y[a], b.trail_x[c], b.trail_y[c]);
      }
      if (path < RESTLESS_PX) b.restless = true;
    }
  }

  if (static_cast<int32_t>(now - b.next_decision) >= 0) {
    look(slot, b, game, now);
    // Up to a fifth either way, so 250 ms becomes 200 to 300 and the tanks do not all look in the
    // same frame.
    const int spread = static_cast<int>(p.decision_ms / 5);
    b.next_decision = now + p.decision_ms + static_cast<uint32_t>(b.dice.range(-spread, spread));
  }

  int dir;
  // Order of urgency: finish a dodge, wait for the shot to pass, shake loose, and only then follow
  // the path.
  if (static_cast<int32_t>(b.dodge_until - now) > 0 && b.dodge_dir != DIR_NONE) {
    dir = b.dodge_dir;
  } else if (static_cast<int32_t>(b.hold_until - now) > 0) {
    dir = DIR_NONE;
  } else if (static_cast<int32_t>(b.wiggle_until - now) > 0) {
    dir = b.wiggle_dir;
  } else {
    dir = steer_along_field(slot, b, me, now);
  }

  // Reverse Controls fools it for a while before it presses the other key.
  const bool confused = reversed && now - b.reversed_since < p.reverse_confusion_ms;

  // Firing: turn onto the line if needed (the turn comes before the shot
  // within a frame) and press once; the next frame releases.
  bool fire = false;
  if (b.fire_wanted && me.shot_kind == SHOT_NONE && !b.fire_held) {
    // The way the tank will really face: while confused it presses the plain key and the reversal
    // turns it round, so the shot goes the wrong way.
    const int turned = confused ? opposite(b.fire_dir) : b.fire_dir;
    if (me.facing == turned) {
      fire = true;
      // Already facing the right way, so any other move is dropped; it would turn the tank before
      // the shot leaves.
      if (dir != b.fire_dir) dir = DIR_NONE;
    } else if (safe_step(me, turned)) {
      fire = true;
      dir = b.fire_dir;
    }
    // If the turn was not safe the wish stays, and is tried again next frame until a look replaces
    // it.
    if (fire) b.fire_wanted = false;
  }
  b.fire_held = fire;

  // The direction the tank will really take, which is what the obstacle tests must use.
  int actual = confused ? opposite(dir) : dir;
  if (actual != DIR_NONE && !safe_step(me, actual)) {
    // Touching an obstacle while Invisible is fatal: never try.
    if (me.flags & TANK_INVISIBLE) actual = DIR_NONE;
  }
  if (actual == DIR_NONE && (me.flags & TANK_INVISIBLE) &&
      !nav->tank_free(DIR_NONE, static_cast<int>(me.x), static_cast<int>(me.y))) {
    // Standing is tested with the north shape: move off instead.
    for (int k = DIR_NORTH; k <= DIR_SOUTH; ++k)
      if (safe_step(me, k)) {
        actual = k;
        break;
      }
  }
  // Undoes the reversal: to go west it presses east. While confused, a wanted east has become an
  // actual west, so it presses east, as a fooled player would.
  const int pressed = reversed ? opposite(actual) : actual;
  press(input.move, pressed);
  input.fire = fire;
  // Stores the real direction, not the key, for next frame's test of whether the tank was stopped.
  b.last_dir = actual;
  b.last_node = node;
}
