// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Every picture the game draws or collides with, kept under a text name
// from start-up to shutdown.
//
// A Sprite holds up to MAX_FRAMES animation frames, a collision mask per
// frame, a drawing offset (top-left corner relative to the object's point)
// and one animation clock shared by everything drawn with that name.
// Pointers handed out (bitmaps, masks, entries) are borrowed: they stay
// valid until the registry is destroyed and are never freed by the caller.
//
// Names are compared byte for byte over the whole text; the first entry
// added under a name is the one every lookup and setter reaches. Names are
// stored cut to MAX_SPRITE_NAME characters.

#include <cstddef>
#include <cstdint>
#include <vector>

struct BITMAP;

enum {
  MAX_FRAMES = 16,
  MAX_SPRITE_NAME = 63,
};

// Which pixels of a frame are solid: one byte per pixel, rows from the top,
// 1 where opaque, 0 where the pixel is the bitmap's mask colour (pure
// magenta at 15 to 32 bits per pixel). Taken once, when the frame is added.
class CollisionMask {
 public:
  // Null for a null bitmap.
  static CollisionMask *from_bitmap(BITMAP *bmp);

  bool opaque(int x, int y) const { return cells[static_cast<std::size_t>(y) * width + x] != 0; }

  int width = 0;
  int height = 0;
  std::vector<unsigned char> cells;
};

struct Sprite {
  int id = 0;
  char name[MAX_SPRITE_NAME + 1] = {};
  int current_frame = 0;
  int last_frame = 0;  // 0: one frame
  int offset_x = 0;
  int offset_y = 0;
  int frame_delay = 0;  // ms each frame is shown
  int countdown = 0;    // ms left before the next frame change
  BITMAP *frames[MAX_FRAMES] = {};
  CollisionMask *masks[MAX_FRAMES] = {};
  Sprite *next = nullptr;
};

class SpriteRegistry {
 public:
  SpriteRegistry() = default;
  ~SpriteRegistry();
  SpriteRegistry(const SpriteRegistry &) = delete;
  SpriteRegistry &operator=(const SpriteRegistry &) = delete;

  // Appends a new entry whose frame 0 is bitmap (owned from now on, may be
  // null) and returns its id (1, 2, 3, ... in insertion order).
  int add_sprite(const char *name, BITMAP *bitmap, bool with_mask);
  // Appends bitmap as the next frame of the named entry and takes it.
  // Returns false, and the bitmap stays the caller's, when the name is not
  // registered or the entry already holds MAX_FRAMES frames.
  bool add_frame(const char *name, BITMAP *bitmap, bool with_mask);
  void set_offset(const char *name, int x, int y);
  void set_frame_delay(const char *name, int ms);

  // Id of the named entry, or -1.
  int find(const char *name) const;
  // The named entry, or null.
  const Sprite *find_sprite(const char *name) const;
  BITMAP *current_bitmap(const char *name) const;
  // Null unless 0 <= index <= last_frame.
  BITMAP *frame_bitmap(const char *name, int index) const;
  // Null for an unknown name or a frame added without a mask.
  const CollisionMask *current_mask(const char *name) const;
  // 0 for an unknown name.
  int offset_x(const char *name) const;
  int offset_y(const char *name) const;

  // Moves every animated entry on by ms elapsed milliseconds: the first
  // millisecond after a frame change of frame_delay shows the next frame.
  // Nothing happens for ms <= 0.
  void advance_animations(int ms);
  // Every animation back to its first frame, as when loaded.
  void restart_animations();

  // Whether mask a with its top-left cell at (ax, ay) and mask b with its
  // top-left cell at (bx, by) share an opaque cell. False if either is null.
  static bool masks_overlap(const CollisionMask *a, int ax, int ay, const CollisionMask *b, int bx,
                            int by);

  // Entries in insertion order.
  const Sprite *first() const { return head; }

  Sprite *head = nullptr;
  Sprite *tail = nullptr;

 private:
  Sprite *lookup(const char *name) const;
};
