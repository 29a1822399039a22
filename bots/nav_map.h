// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the arena allows, worked out once per arena from the real collision
// masks: where a tank's centre may stand for each way it can move, where a
// shot flies freely, a coarse grid of safe stopping points with the moves
// between them, and breadth-first distance fields toward goals, kept in a
// small cache that every computer player shares. Nothing here allocates
// after construction.
#include <cstdint>

#include "game/game.h"

// Bit rows over a rectangle of whole-pixel centres.
struct BitPlane {
  enum { MAX_WORDS = 10, MAX_ROWS = 560 };
  int x0 = 0, y0 = 0, w = 0, h = 0, words = 0;
  uint64_t rows[MAX_ROWS][MAX_WORDS];

  void reset(int left, int top, int width, int height);
  bool inside(int x, int y) const { return x >= x0 && y >= y0 && x < x0 + w && y < y0 + h; }
  bool get(int x, int y) const {
    const int i = x - x0;
    return (rows[y - y0][i >> 6] >> (i & 63)) & 1;
  }
  void set(int x, int y) {
    const int i = x - x0;
    rows[y - y0][i >> 6] |= uint64_t{1} << (i & 63);
  }
  // Any bit set in the box (clipped to the plane).
  bool any(int left, int top, int right, int bottom) const;
};

// A direction's index in the tank tables: north (also standing), west,
// east, south, the order of the DIR_ values minus one.
inline int nav_dir_index(int dir) { return (dir >= 2 && dir <= 4) ? dir - 1 : 0; }

class NavMap {
 public:
  enum {
    STEP = 8,                    // grid spacing in pixels
    NX = 72,                     // 21 + 8 * 71 = 589
    NY = 59,                     // 21 + 8 * 58 = 485
    NODES = NX * NY,
    MARGIN = 4,                  // half a step: a tank is never further from its nearest node
    FIELDS = 24,                 // distance fields kept at once
    UNREACHABLE = 0xffff,
  };

  NavMap();
  NavMap(const NavMap &) = delete;
  NavMap &operator=(const NavMap &) = delete;

  // Builds every table for the game's obstacles with the masks in
  // g_sprites. Forgets every distance field.
  void prepare(const Game &game);
  bool ready() const { return prepared; }
  // Whether the arena's obstacles still are the ones prepared for.
  bool same_arena(const Game &game) const;

  // A tank whose centre has these whole pixels (its position truncated)
  // and moves in dir (DIR_NONE: standing, tested as north) touches no
  // obstacle. Outside the arena's limits: false.
  bool tank_free(int dir, int x, int y) const;
  // A shot flying along dir through every centre between the two points
  // (on one row or one column) touches no obstacle.
  bool lane_clear(int dir, int x1, int y1, int x2, int y2) const;

  // The grid: node (i, j) stands at (21 + 8i, 21 + 8j).
  static int node_x(int node) { return 21 + STEP * (node % NX); }
  static int node_y(int node) { return 21 + STEP * (node / NX); }
  // Nearest node to a point (clamped to the grid).
  static int nearest_node(double x, double y);
  // Node next to n in dir, or -1.
  static int neighbour(int node, int dir);
  bool node_ok(int node) const { return moves[node] & 0x10; }
  // May a tank standing at node go on to its neighbour in dir?
  bool can_move(int node, int dir) const { return (moves[node] >> nav_dir_index(dir)) & 1; }

  // Steps from each node to the goal node (UNREACHABLE where none).
  const uint16_t *field_to(int goal_node);
  // Steps to the nearest firing spot for a target at target_node: a node on
  // its row or column, at least min_range and at most max_range pixels
  // away, with a clear lane. Falls back to the target's own node.
  const uint16_t *field_to_firing_spot(int target_node, int max_range);

  // Figures for the benchmarks.
  int fields_built = 0;

 private:
  // A sprite's collision shape as bit rows (at most 64 by 64), every
  // animation frame of every slot's copy merged, so a table built from it
  // holds whatever frame the rules happen to test.
  struct MaskRows {
    int w = 0, h = 0, ox = 0, oy = 0;
    uint64_t bits[64] = {};
  };
  struct Field {
    uint32_t key = 0;
    uint32_t used = 0;
    uint16_t dist[NODES];
  };
  static bool merged_mask(const char *pattern, MaskRows &out);
  void build_occupancy(const Game &game);
  void stamp(const MaskRows &mask, BitPlane &out);
  void build_grid();
  const uint16_t *field(uint32_t key, int target_node, int max_range);
  void run_bfs(uint16_t *dist, int sources);

  bool prepared = false;
  Obstacle arena[GAME_OBSTACLES] = {};
  BitPlane occupied;   // screen pixels covered by some obstacle
  BitPlane scratch;    // one dilated copy of occupied
  BitPlane tank[4];    // blocked tank centres by nav_dir_index
  BitPlane shot[2];    // blocked shot centres: 0 across (west/east), 1 up and down
  uint8_t moves[NODES] = {};  // bits 0..3 by nav_dir_index, bit 4: safe to stop
  uint16_t queue[NODES] = {};
  uint32_t use_clock = 0;
  Field fields[FIELDS];
};
