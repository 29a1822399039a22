// SPDX-License-Identifier: GPL-2.0-or-later
#include "bots/nav_map.h"

#include <cstdio>
#include <cstring>

#include "assets/sprite_registry.h"
#include "game/arena.h"
#include "support/services.h"

namespace {

// Screen area the obstacles are drawn into: the arena with room for
// sprites that hang over its edge.
constexpr int SCREEN_AREA_W = 640;
// Together with the width this fills a BitPlane exactly: 640 is MAX_WORDS * 64 and 560 is
// MAX_ROWS. A larger area needs those limits raised as well.
constexpr int SCREEN_AREA_H = 560;

// A firing spot closer than this would put the shot out inside the target.
constexpr int MIN_FIRING_RANGE = 40;

// In nav_dir_index order, since prepare uses the same index for the letter and for the tank table
// it fills.
const char DIR_LETTERS[4] = {'n', 'w', 'e', 's'};

// Plain division rounds toward zero, which would put bit -1 in word 0. Here -1 and -64 give -1,
// and -65 gives -2.
int floor_div64(int v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }

// 64 bits of a row starting at bit position pos; bits outside the row read 0.
uint64_t word_at(const uint64_t *row, int words, int pos) {
  // w may lie before or after the row, but b stays within 0..63. For pos -3, w is -1 and b is 61,
  // so the row's bit 0 comes out as bit 3.
  const int w = floor_div64(pos);
  const int b = pos - w * 64;
  const uint64_t lo = (w >= 0 && w < words) ? row[w] : 0;
  // Without this return the last line would shift by 64 when b is 0, which is undefined in C++.
  if (b == 0) return lo;
  const uint64_t hi = (w + 1 >= 0 && w + 1 < words) ? row[w + 1] : 0;
  return (lo >> b) | (hi << (64 - b));
}

// dst bit i |= src bit (i + shift), for every bit of dst.
void or_shifted(uint64_t *dst, int dst_words, const uint64_t *src, int src_words, int shift) {
  for (int k = 0; k < dst_words; ++k) dst[k] |= word_at(src, src_words, k * 64 + shift);
}

bool row_empty(const uint64_t *row, int words) {
  for (int k = 0; k < words; ++k)
    if (row[k]) return false;
  return true;
}

// Undoes nav_dir_index for 0..3.
int tank_dir_from_index(int index) { return index + 1; }

}  // namespace

// Callers keep width within MAX_WORDS * 64, because inside() tests w and not the number of words.
// The whole array is cleared, so nothing is left over from a larger earlier rectangle.
void BitPlane::reset(int left, int top, int width, int height) {
  x0 = left;
  y0 = top;
  w = width;
  h = height < MAX_ROWS ? height : MAX_ROWS;
  words = (width + 63) / 64;
  if (words > MAX_WORDS) words = MAX_WORDS;
  std::memset(rows, 0, sizeof rows);
}

// Both ends of the box are included. Parts outside the plane count as empty, so a box wholly
// outside gives false.
bool BitPlane::any(int left, int top, int right, int bottom) const {
  if (left < x0) left = x0;
  if (top < y0) top = y0;
  if (right > x0 + w - 1) right = x0 + w - 1;
  if (bottom > y0 + h - 1) bottom = y0 + h - 1;
  if (left > right || top > bottom) return false;
  const int a = left - x0;
  const int b = right - x0;
  for (int y = top; y <= bottom; ++y) {
    const uint64_t *row = rows[y - y0];
    for (int k = a >> 6; k <= b >> 6; ++k) {
      uint64_t m = ~uint64_t{0};
      if (k == a >> 6) m &= ~uint64_t{0} << (a & 63);
      // Trims the last word to the bits up to b. For a = 60 and b = 70, word 0 is tested in bits
      // 60..63 and word 1 in bits 0..6. When b ends a word the full mask already fits, and the
      // shift would have been by 64.
      if (k == b >> 6 && (b & 63) != 63) m &= (uint64_t{1} << ((b & 63) + 1)) - 1;
      if (row[k] & m) return true;
    }
  }
  return false;
}

NavMap::NavMap() {
  occupied.reset(0, 0, SCREEN_AREA_W, SCREEN_AREA_H);
  scratch.reset(0, 0, SCREEN_AREA_W, SCREEN_AREA_H);
}

// format takes the slot number. When no slot has such a sprite, out keeps zero rows and stamp adds
// nothing for it, which is why prepare can ignore the result.
bool NavMap::merged_mask(const char *format, MaskRows &out) {
  out = MaskRows{};
  if (g_sprites == nullptr) return false;
  char name[32];
  bool found = false;
  for (int slot = 0; slot < GAME_PLAYERS; ++slot) {
    std::snprintf(name, sizeof name, format, slot);
    const Sprite *s = g_sprites->find_sprite(name);
    if (s == nullptr) continue;
    if (!found) {
      out.ox = s->offset_x;
      out.oy = s->offset_y;
      found = true;
    }
    // Every copy is placed by its own hot spot; shift it onto the first one's.
    const int dx = s->offset_x - out.ox;
    // If the first copy's offset is -16 and this one's is -14, dy is 2: this copy's row 0 goes
    // into row 2, the same screen row for the same centre.
    const int dy = s->offset_y - out.oy;
    for (int f = 0; f <= s->last_frame && f < MAX_FRAMES; ++f) {
      const CollisionMask *m = s->masks[f];
      if (m == nullptr) continue;
      for (int y = 0; y < m->height; ++y) {
        const int ry = y + dy;
        if (ry < 0 || ry >= 64) continue;
        for (int x = 0; x < m->width; ++x) {
          const int rx = x + dx;
          if (rx < 0 || rx >= 64 || !m->opaque(x, y)) continue;
          out.bits[ry] |= uint64_t{1} << rx;
          if (rx + 1 > out.w) out.w = rx + 1;
          if (ry + 1 > out.h) out.h = ry + 1;
        }
      }
    }
  }
  return found;
}

void NavMap::build_occupancy(const Game &game) {
  occupied.reset(0, 0, SCREEN_AREA_W, SCREEN_AREA_H);
  if (g_sprites == nullptr) return;
  char name[32];
  for (const Obstacle &o : game.obstacles) {
    if (!(o.present & 1)) continue;
    std::snprintf(name, sizeof name, "obstacle%d", o.sprite);
    const Sprite *s = g_sprites->find_sprite(name);
    if (s == nullptr) continue;
    const int left = static_cast<int>(o.x) + s->offset_x;
    const int top = static_cast<int>(o.y) + s->offset_y;
    for (int f = 0; f <= s->last_frame && f < MAX_FRAMES; ++f) {
      const CollisionMask *m = s->masks[f];
      if (m == nullptr) continue;
      for (int y = 0; y < m->height; ++y) {
        for (int x = 0; x < m->width; ++x) {
          // set() does no bounds check, so pixels that hang outside the area must be dropped here.
          if (m->opaque(x, y) && occupied.inside(left + x, top + y)) occupied.set(left + x, top + y);
        }
      }
    }
  }
}

// A centre is blocked when some opaque mask pixel lands on an occupied
// pixel. Row by row of the mask: dilate the occupied rows by that mask row
// (runs of pixels, by doubling), then OR the result, shifted by the hot
// spot, into every centre row it reaches.
void NavMap::stamp(const MaskRows &mask, BitPlane &out) {
  const int ow = occupied.words;
  uint64_t last_pattern = 0;
  uint64_t tmp[BitPlane::MAX_WORDS];
  for (int ty = 0; ty < mask.h; ++ty) {
    const uint64_t pattern = mask.bits[ty];
    if (pattern == 0) continue;
    // Neighbouring mask rows are often alike, and scratch depends on the pattern alone, so it is
    // reused. Starting from 0 works because empty patterns were skipped above, so the first one
    // left is always dilated.
    if (pattern != last_pattern) {
      last_pattern = pattern;
      for (int r = 0; r < occupied.h; ++r) {
        uint64_t *dst = scratch.rows[r];
        // Cleared before the empty-row test, or a skipped row would keep bits from the previous
        // pattern.
        std::memset(dst, 0, sizeof scratch.rows[r]);
        const uint64_t *src = occupied.rows[r];
        if (row_empty(src, ow)) continue;
        // Each run [a, a + len) of the pattern: tmp = OR of src >> k for k < len.
        int x = 0;
        while (x < 64) {
          if (!((pattern >> x) & 1)) {
            ++x;
            continue;
          }
          int len = 0;
          while (x + len < 64 && ((pattern >> (x + len)) & 1)) ++len;
          std::memcpy(tmp, src, sizeof(uint64_t) * ow);
          int covered = 1;
          // Each pass doubles how many shifts tmp covers. For a run of 5 it goes 1, 2, 4, and the
          // step after the loop shifts by 5 - 4 = 1, joining shifts 0..3 with 1..4 to give 0..4.
          while (covered * 2 <= len) {
            uint64_t copy[BitPlane::MAX_WORDS];
            std::memcpy(copy, tmp, sizeof(uint64_t) * ow);
            or_shifted(tmp, ow, copy, ow, covered);
            covered *= 2;
          }
          if (covered < len) {
            uint64_t copy[BitPlane::MAX_WORDS];
            std::memcpy(copy, tmp, sizeof(uint64_t) * ow);
            or_shifted(tmp, ow, copy, ow, len - covered);
          }
          // After all runs, scratch bit p says that this mask row hits an obstacle when its column
          // 0 lies on screen column p.
          or_shifted(dst, ow, tmp, ow, x);
          x += len;
        }
      }
    }
    // Bit i of out is centre x0 + i, whose mask column 0 lies at x0 + i + ox. With x0 = 20 and ox
    // = -16, bit 0 reads scratch bit 4.
    const int shift = out.x0 + mask.ox;
    for (int row = 0; row < out.h; ++row) {
      // The screen row that mask row ty covers for this centre row. Rows outside the area hold no
      // obstacle pixels.
      const int r = out.y0 + row + mask.oy + ty;
      if (r < 0 || r >= occupied.h) continue;
      if (row_empty(scratch.rows[r], ow)) continue;
      or_shifted(out.rows[row], out.words, scratch.rows[r], ow, shift);
    }
  }
}

// The order matters: stamp reads the occupancy, and build_grid reads the tank tables. Distance
// fields handed out earlier no longer describe the arena after this.
void NavMap::prepare(const Game &game) {
  std::memcpy(arena, game.obstacles, sizeof arena);
  build_occupancy(game);
  char format[32];
  MaskRows mask;
  for (int d = 0; d < 4; ++d) {
    tank[d].reset(static_cast<int>(TANK_MIN), static_cast<int>(TANK_MIN),
                  static_cast<int>(TANK_MAX_X - TANK_MIN) + 1, static_cast<int>(TANK_MAX_Y - TANK_MIN) + 1);
    // The doubled percent sign survives this call: the result is "tankn%d", which merged_mask then
    // turns into "tankn0" and so on.
    std::snprintf(format, sizeof format, "tank%c%%d", DIR_LETTERS[d]);
    merged_mask(format, mask);
    stamp(mask, tank[d]);
  }
  // Shots: bullets and rockets of both ways along each axis in one table.
  for (int axis = 0; axis < 2; ++axis) {
    // All four shapes are stamped into one plane, so a clear lane is clear for either kind of
    // shot, flying either way.
    BitPlane &p = shot[axis];
    p.reset(static_cast<int>(SHOT_MIN), static_cast<int>(SHOT_MIN), static_cast<int>(SHOT_MAX_X - SHOT_MIN) + 1,
            static_cast<int>(SHOT_MAX_Y - SHOT_MIN) + 1);
    const char letters[2] = {axis == 0 ? 'w' : 'n', axis == 0 ? 'e' : 's'};
    for (const char *kind : {"bullet", "rocket"}) {
      for (char letter : letters) {
        std::snprintf(format, sizeof format, "%s%c%%d", kind, letter);
        merged_mask(format, mask);
        stamp(mask, p);
      }
    }
  }
  build_grid();
  // Zero marks a free entry; field() ignores its old key.
  for (Field &f : fields) f.used = 0;
  use_clock = 0;
  prepared = true;
}

// Compares raw bytes, so any difference in the table counts, even one that would not alter the
// masks.
bool NavMap::same_arena(const Game &game) const {
  return prepared && std::memcmp(arena, game.obstacles, sizeof arena) == 0;
}

// The inside test must come first, since get() does not check its range.
bool NavMap::tank_free(int dir, int x, int y) const {
  const BitPlane &p = tank[nav_dir_index(dir)];
  return p.inside(x, y) && !p.get(x, y);
}

bool NavMap::lane_clear(int dir, int x1, int y1, int x2, int y2) const {
  const bool across = dir == DIR_WEST || dir == DIR_EAST;
  const BitPlane &p = shot[across ? 0 : 1];
  if (x1 > x2) {
    const int t = x1;
    x1 = x2;
    x2 = t;
  }
  if (y1 > y2) {
    const int t = y1;
    y1 = y2;
    y2 = t;
  }
  return !p.any(x1, y1, x2, y2);
}

// Adding 0.5 rounds to the nearest: x = 30 gives 1.625, so column 1 at 29, and x = 33, halfway,
// goes up to column 2.
int NavMap::nearest_node(double x, double y) {
  int i = static_cast<int>((x - 21.0) / STEP + 0.5);
  int j = static_cast<int>((y - 21.0) / STEP + 0.5);
  if (x < 21.0) i = 0;
  if (y < 21.0) j = 0;
  if (i >= NX) i = NX - 1;
  if (j >= NY) j = NY - 1;
  return j * NX + i;
}

// The edge tests stop a step from wrapping: without them, west of node 72 would be node 71, the
// far end of the row above.
int NavMap::neighbour(int node, int dir) {
  const int i = node % NX;
  const int j = node / NX;
  switch (dir) {
    case DIR_NORTH: return j > 0 ? node - NX : -1;
    case DIR_SOUTH: return j + 1 < NY ? node + NX : -1;
    case DIR_WEST: return i > 0 ? node - 1 : -1;
    case DIR_EAST: return i + 1 < NX ? node + 1 : -1;
    default: return -1;
  }
}

// A node is a safe stop when every shape the tank can take there fits
// anywhere within half a step of it; a move is allowed when the moving
// shape fits along the whole way, with the same half step to either side.
void NavMap::build_grid() {
  const int m = MARGIN;
  // Filled for all nodes first, because the second pass also asks about neighbours with higher
  // numbers.
  bool ok[NODES];
  for (int n = 0; n < NODES; ++n) {
    const int x = node_x(n), y = node_y(n);
    ok[n] = true;
    for (int d = 0; d < 4 && ok[n]; ++d)
      if (tank[d].any(x - m, y - m, x + m, y + m)) ok[n] = false;
  }
  for (int n = 0; n < NODES; ++n) {
    moves[n] = ok[n] ? 0x10 : 0;
    if (!ok[n]) continue;
    const int x = node_x(n), y = node_y(n);
    for (int d = 0; d < 4; ++d) {
      const int dir = tank_dir_from_index(d);
      const int v = neighbour(n, dir);
      if (v < 0 || !ok[v]) continue;
      const int vx = node_x(v), vy = node_y(v);
      const int left = (x < vx ? x : vx) - m, right = (x > vx ? x : vx) + m;
      const int top = (y < vy ? y : vy) - m, bottom = (y > vy ? y : vy) + m;
      // From node 0 at (21, 21) going east to (29, 21), the box is x 17..33 and y 17..25, tested
      // for the east-facing shape alone.
      if (!tank[d].any(left, top, right, bottom)) moves[n] |= static_cast<uint8_t>(1u << d);
    }
  }
}

const uint16_t *NavMap::field_to(int goal_node) {
  return field(static_cast<uint32_t>(goal_node) & 0x1fff, goal_node, 0);
}

// Bit 31 keeps these keys apart from those of field_to. The node fits in 13 bits, as there are
// 4248, and the cap keeps the range at 250 steps or less, in bits 13..20. Ranges 100 and 103 share
// a key rightly: gaps are multiples of 8, so both allow up to 96.
const uint16_t *NavMap::field_to_firing_spot(int target_node, int max_range) {
  if (max_range > 2000) max_range = 2000;
  const uint32_t key = 0x80000000u | (static_cast<uint32_t>(max_range / STEP) << 13) |
                       (static_cast<uint32_t>(target_node) & 0x1fff);
  return field(key, target_node, max_range);
}

// Returns a cached field or rebuilds the least recently used one. The pointer goes into the cache,
// so its contents change once that entry is reused or the arena is prepared again.
const uint16_t *NavMap::field(uint32_t key, int target_node, int max_range) {
  Field *slot = &fields[0];
  for (Field &f : fields) {
    if (f.used != 0 && f.key == key) {
      f.used = ++use_clock;
      return f.dist;
    }
    if (f.used < slot->used) slot = &f;
  }
  Field &f = *slot;
  f.key = key;
  f.used = ++use_clock;
  ++fields_built;
  for (uint16_t &d : f.dist) d = UNREACHABLE;
  int sources = 0;
  // A distance of 0 marks a node already queued, so no source enters the queue twice.
  auto add = [&](int n) {
    if (n < 0 || f.dist[n] == 0 || !node_ok(n)) return;
    f.dist[n] = 0;
    queue[sources++] = static_cast<uint16_t>(n);
  };
  if (key & 0x80000000u) {
    const int ti = target_node % NX, tj = target_node / NX;
    const int tx = node_x(target_node), ty = node_y(target_node);
    for (int i = 0; i < NX; ++i) {
      const int gap = (i > ti ? i - ti : ti - i) * STEP;
      if (gap < MIN_FIRING_RANGE || gap > max_range) continue;
      const int n = tj * NX + i;
      // The shot flies from the node toward the target, so a node to the west fires east.
      if (node_ok(n) && lane_clear(i < ti ? DIR_EAST : DIR_WEST, node_x(n), ty, tx, ty)) add(n);
    }
    for (int j = 0; j < NY; ++j) {
      const int gap = (j > tj ? j - tj : tj - j) * STEP;
      if (gap < MIN_FIRING_RANGE || gap > max_range) continue;
      const int n = j * NX + ti;
      if (node_ok(n) && lane_clear(j < tj ? DIR_SOUTH : DIR_NORTH, tx, node_y(n), tx, ty)) add(n);
    }
  }
  // Also reached when no firing spot was found, so the tank can at least approach the target. If
  // no safe stop lies within three nodes, the whole field stays UNREACHABLE.
  if (sources == 0) {
    add(target_node);
    // A goal right beside an obstacle: the safe stops around it will do.
    for (int r = 1; sources == 0 && r <= 3; ++r) {
      const int ti = target_node % NX, tj = target_node / NX;
      for (int j = tj - r; j <= tj + r; ++j)
        for (int i = ti - r; i <= ti + r; ++i)
          if (i >= 0 && j >= 0 && i < NX && j < NY) add(j * NX + i);
    }
  }
  run_bfs(f.dist, sources);
  return f.dist;
}

// Expects the sources at distance 0 in the front of queue. The search runs backward from them,
// because a move may be open one way and shut the other. A node gets its distance when queued, so
// it enters once and NODES entries are enough.
void NavMap::run_bfs(uint16_t *dist, int sources) {
  int head = 0, tail = sources;
  while (head < tail) {
    const int v = queue[head++];
    const uint16_t next = static_cast<uint16_t>(dist[v] + 1);
    for (int dir = DIR_NORTH; dir <= DIR_SOUTH; ++dir) {
      // u reaches v by moving in dir, so u lies the other way from v.
      const int u = neighbour(v, 5 - dir);
      // The move is tested at u, where the tank would start, and not at v.
      if (u < 0 || dist[u] != UNREACHABLE || !can_move(u, dir)) continue;
      dist[u] = next;
      queue[tail++] = static_cast<uint16_t>(u);
    }
  }
}
