// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/playfield.h"

#include <allegro.h>

#include <cstdio>

#include "assets/sprite_registry.h"
#include "game/game.h"
#include "support/services.h"
#include "ui/dirty_rects.h"
#include "ui/game_screen.h"
#include "ui/news_feed.h"
#include "ui/team_badges.h"

char direction_letter(int dir) {
  switch (dir) {
    case DIR_WEST:
      return 'w';
    case DIR_EAST:
      return 'e';
    case DIR_SOUTH:
      return 's';
    default:
      return 'n';
  }
}

namespace {

// The sprite is looked up once per thing drawn: the registry finds names by
// walking its list, and a frame draws some forty things.

// Draws picture (a frame of sprite s) with its top-left corner at (x, y) and
// reports the area of the sprite's current frame, which is what the
// previous frame may have shown there.
void place(DirtyRects *dirty, BITMAP *back, const Sprite *s, BITMAP *picture, int x, int y) {
  BITMAP *current = s != nullptr ? s->frames[s->current_frame] : nullptr;
  if (current == nullptr) return;
  if (picture != nullptr) draw_sprite(back, picture, x, y);
  dirty->add_area(x, y, current->w, current->h);
}

int offset_x(const Sprite *s) { return s != nullptr ? s->offset_x : 0; }
int offset_y(const Sprite *s) { return s != nullptr ? s->offset_y : 0; }

// Fixed-position things (obstacles, the power-up) add the offset as integers.
void place_at(DirtyRects *dirty, BITMAP *back, const char *name, int cx, int cy) {
  const Sprite *s = g_sprites->find_sprite(name);
  place(dirty, back, s, s != nullptr ? s->frames[s->current_frame] : nullptr, cx + offset_x(s),
        cy + offset_y(s));
}

// Moving things add the offset to the double centre and truncate.
void place_moving(DirtyRects *dirty, BITMAP *back, const Sprite *s, BITMAP *picture, double cx,
                  double cy) {
  int x = static_cast<int>(cx + offset_x(s));
  int y = static_cast<int>(cy + offset_y(s));
  place(dirty, back, s, picture, x, y);
}

void draw_shot(DirtyRects *dirty, BITMAP *back, const Tank &t, int slot) {
  if ((t.shot_kind & 3) == 0) return;
  char name[32];
  const char *kind = (t.shot_kind & 2) ? "rocket" : "bullet";
  std::snprintf(name, sizeof name, "%s%c%i", kind, direction_letter(t.shot_dir), slot);
  const Sprite *s = g_sprites->find_sprite(name);
  place_moving(dirty, back, s, s != nullptr ? s->frames[s->current_frame] : nullptr, t.shot_x,
               t.shot_y);
}

// The slot number, 1 to 8, white inside a black ring one pixel wide: it
// stands out on every tank colour and on the grass, and the screen's
// enlargement keeps its pixels whole.
void draw_mark(DirtyRects *dirty, BITMAP *back, const Tank &t, int slot) {
  // One digit: slots run 0 to 7.
  const char digit[2] = {static_cast<char>('1' + (slot & 7)), '\0'};
  const int w = text_length(font, digit);
  const int h = text_height(font);
  const int x = static_cast<int>(t.x) - w / 2;
  const int y = static_cast<int>(t.y) - h / 2;
  const int ring = makecol(0, 0, 0);
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx != 0 || dy != 0) textout_ex(back, font, digit, x + dx, y + dy, ring, -1);
    }
  }
  textout_ex(back, font, digit, x, y, makecol(255, 255, 255), -1);
  dirty->add_area(x - 1, y - 1, w + 2, h + 2);
}

// The own tank's ring: white between two black lines, so that it shows on
// every tank colour and on the grass, three pixels wide so that no scale
// loses it; clear of the tank's corners and of the Bulletproof circle.
// Kept inside the arena: the texts around it are drawn only when they
// change.
enum { RING_RADIUS = 26, PULSE_MS = 1500, PULSE_PERIOD_MS = 300, PULSE_REACH = 6 };

int ring_radius(const Game &game) {
  const uint32_t age = game.rules_time - game.news.spawned_at;
  if (age >= PULSE_MS) return RING_RADIUS;
  // Out and back again, a few times, after each spawn.
  const uint32_t phase = age % PULSE_PERIOD_MS;
  const uint32_t half = PULSE_PERIOD_MS / 2;
  const uint32_t rise = phase < half ? phase : PULSE_PERIOD_MS - phase;
  return RING_RADIUS + static_cast<int>(rise * PULSE_REACH / half);
}

void draw_own_ring(DirtyRects *dirty, BITMAP *back, const Game &game) {
  const int x = static_cast<int>(game.local.x), y = static_cast<int>(game.local.y);
  const int r = ring_radius(game);
  const int black = makecol(0, 0, 0), white = makecol(255, 255, 255);
  const int cl = back->cl, ct = back->ct, cr = back->cr, cb = back->cb;
  set_clip_rect(back, 5, 5, 604, 504);
  circle(back, x, y, r - 1, black);
  circle(back, x, y, r, white);
  circle(back, x, y, r + 1, white);
  circle(back, x, y, r + 2, black);
  set_clip_rect(back, cl, ct, cr - 1, cb - 1);
  int x1 = x - r - 3, y1 = y - r - 3, x2 = x + r + 3, y2 = y + r + 3;
  x1 = x1 < 5 ? 5 : x1;
  y1 = y1 < 5 ? 5 : y1;
  x2 = x2 > 604 ? 604 : x2;
  y2 = y2 > 504 ? 504 : y2;
  if (x1 <= x2 && y1 <= y2) dirty->add_corners(x1, y1, x2, y2);
}

// The team's shape on the tank's top left corner, over its track, clear
// of the number in its middle; kept inside the arena like the own ring.
void draw_badge(DirtyRects *dirty, BITMAP *back, const Tank &t, int team) {
  const int x = static_cast<int>(t.x) - 16, y = static_cast<int>(t.y) - 16;
  const int cl = back->cl, ct = back->ct, cr = back->cr, cb = back->cb;
  set_clip_rect(back, 5, 5, 604, 504);
  draw_team_badge(back, x, y, team, TEAM_BADGE_TANK);
  set_clip_rect(back, cl, ct, cr - 1, cb - 1);
  int x1 = x, y1 = y, x2 = x + TEAM_BADGE_TANK - 1, y2 = y + TEAM_BADGE_TANK - 1;
  x1 = x1 < 5 ? 5 : x1;
  y1 = y1 < 5 ? 5 : y1;
  x2 = x2 > 604 ? 604 : x2;
  y2 = y2 > 504 ? 504 : y2;
  if (x1 <= x2 && y1 <= y2) dirty->add_corners(x1, y1, x2, y2);
}

void draw_tank(DirtyRects *dirty, BITMAP *back, const Tank &t, int slot, int circle_colour, int team) {
  char name[32];
  std::snprintf(name, sizeof name, "tank%c%i", direction_letter(t.facing), slot);
  const Sprite *s = g_sprites->find_sprite(name);
  // A standing tank does not roll its tracks.
  BITMAP *picture = s == nullptr ? nullptr : s->frames[t.move_dir != 0 ? s->current_frame : 0];
  place_moving(dirty, back, s, picture, t.x, t.y);
  if (t.flags & TANK_BULLETPROOF) {
    circle(back, static_cast<int>(t.x), static_cast<int>(t.y), 20, circle_colour);
    dirty->add_corners(static_cast<int>(t.x - 21), static_cast<int>(t.y - 21),
                       static_cast<int>(t.x + 21), static_cast<int>(t.y + 21));
  }
  // Nobody else sees an invisible tank; its own player sees it unmarked,
  // as it would show if it could be seen.
  if (g_slot_marks && !(t.flags & TANK_INVISIBLE)) draw_mark(dirty, back, t, slot);
  if (team != TEAM_NONE && !(t.flags & TANK_INVISIBLE)) draw_badge(dirty, back, t, team);
}

}  // namespace

void GameScreen::draw_playfield(const Game &game, BITMAP *back) {
  char name[32];
  for (int i = 0; i < GAME_OBSTACLES; ++i) {
    const Obstacle &o = game.obstacles[i];
    if ((o.present & 1) == 0) continue;
    std::snprintf(name, sizeof name, "obstacle%i", o.sprite);
    place_at(dirty, back, name, o.x, o.y);
  }
  if (game.powerup_kind != POWERUP_NONE) place_at(dirty, back, "powerup", game.powerup_x, game.powerup_y);

  const int me = game.local_slot;
  const bool joined = me >= 0 && me < GAME_PLAYERS;
  for (int i = 0; i < GAME_PLAYERS; ++i) {
    if (i != me && game.slot_in_play(i)) draw_shot(dirty, back, game.players[i], i);
  }
  if (joined) draw_shot(dirty, back, game.local, me);
  for (int i = 0; i < GAME_PLAYERS; ++i) {
    const Tank &t = game.players[i];
    if ((t.flags & TANK_ALIVE) && i != me && game.slot_in_play(i) && !(t.flags & TANK_INVISIBLE)) {
      draw_tank(dirty, back, t, i, t.colour, game.teams.on() ? game.teams.team[i] : TEAM_NONE);
    }
  }
  // A player always sees its own tank, invisible or not.
  if (joined && (game.local.flags & TANK_ALIVE)) {
    draw_own_ring(dirty, back, game);
    draw_tank(dirty, back, game.local, me, game.players[me].colour, game.teams.on() ? game.teams.team[me] : TEAM_NONE);
  }
}
