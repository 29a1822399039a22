// SPDX-License-Identifier: GPL-2.0-or-later
#include "assets/sprite_registry.h"

#include <allegro.h>

#include <algorithm>
#include <cstring>

namespace {

// Reads one row of a memory bitmap straight from its line pointer; the mask
// of a 32x32 frame would otherwise cost a thousand getpixel calls.
template <typename Pixel>
void mask_row(const Pixel *row, int width, unsigned mask_colour, unsigned char *out) {
  // The pixel widens to unsigned, so one comparison serves the 8, 16 and 32-bit rows and stores 1
  // or 0.
  for (int x = 0; x < width; ++x) out[x] = row[x] != mask_colour;
}

}  // namespace

// The caller owns the new mask. The registry keeps it beside its frame and deletes it in the
// destructor.
CollisionMask *CollisionMask::from_bitmap(BITMAP *bmp) {
  if (!bmp) return nullptr;
  auto *mask = new CollisionMask;
  mask->width = std::max(bmp->w, 0);
  mask->height = std::max(bmp->h, 0);
  mask->cells.assign(static_cast<size_t>(mask->width) * mask->height, 0);
  // The bitmap's own mask colour is what draw_sprite leaves out: pure
  // magenta at 15 to 32 bits, index 0 at 8 bits, where the loaded pictures'
  // transparent pixels end up after conversion.
  const unsigned mask_colour = static_cast<unsigned>(bitmap_mask_color(bmp));
  const int depth = bitmap_color_depth(bmp);
  for (int y = 0; y < mask->height; ++y) {
    unsigned char *out = &mask->cells[static_cast<size_t>(y) * mask->width];
    // Only a memory bitmap's line pointers can be read as plain memory, and the pixel type has to
    // match the depth.
    if (is_memory_bitmap(bmp) && depth == 32) {
      mask_row(reinterpret_cast<const uint32_t *>(bmp->line[y]), mask->width, mask_colour, out);
    } else if (is_memory_bitmap(bmp) && (depth == 15 || depth == 16)) {
      mask_row(reinterpret_cast<const uint16_t *>(bmp->line[y]), mask->width, mask_colour, out);
    } else if (is_memory_bitmap(bmp) && depth == 8) {
      mask_row(reinterpret_cast<const uint8_t *>(bmp->line[y]), mask->width, mask_colour, out);
    } else {
      // Handles 24-bit pixels, which have no integer type of their own size, and bitmaps that are
      // not in memory.
      for (int x = 0; x < mask->width; ++x)
        out[x] = static_cast<unsigned>(getpixel(bmp, x, y)) != mask_colour;
    }
  }
  return mask;
}

SpriteRegistry::~SpriteRegistry() {
  Sprite *entry = head;
  while (entry) {
    Sprite *next = entry->next;
    // Covers every slot, not just those up to last_frame; unused ones are null and pass through
    // harmlessly.
    for (int i = 0; i < MAX_FRAMES; ++i) {
      if (entry->frames[i]) destroy_bitmap(entry->frames[i]);
      delete entry->masks[i];
    }
    delete entry;
    entry = next;
  }
  head = tail = nullptr;
}

Sprite *SpriteRegistry::lookup(const char *name) const {
  if (!name) return nullptr;
  for (Sprite *entry = head; entry; entry = entry->next)
    if (std::strcmp(entry->name, name) == 0) return entry;
  return nullptr;
}

int SpriteRegistry::add_sprite(const char *name, BITMAP *bitmap, bool with_mask) {
  auto *entry = new Sprite;
  // Entries are appended and never removed singly, so the tail holds the highest id and the next
  // one is unique.
  entry->id = tail ? tail->id + 1 : 1;
  if (name) {
    std::strncpy(entry->name, name, MAX_SPRITE_NAME);
    // strncpy writes no terminator when the name fills all MAX_SPRITE_NAME characters.
    entry->name[MAX_SPRITE_NAME] = '\0';
  }
  entry->frames[0] = bitmap;
  if (with_mask) entry->masks[0] = CollisionMask::from_bitmap(bitmap);
  if (tail)
    tail->next = entry;
  else
    head = entry;
  tail = entry;
  return entry->id;
}

bool SpriteRegistry::add_frame(const char *name, BITMAP *bitmap, bool with_mask) {
  Sprite *entry = lookup(name);
  // last_frame + 1 is the number of frames held: at 15 the entry has all 16 and refuses another.
  // Nothing has been stored by then, so the bitmap is still the caller's to free.
  if (!entry || entry->last_frame + 1 >= MAX_FRAMES) return false;
  ++entry->last_frame;
  entry->frames[entry->last_frame] = bitmap;
  entry->masks[entry->last_frame] = with_mask ? CollisionMask::from_bitmap(bitmap) : nullptr;
  return true;
}

void SpriteRegistry::set_offset(const char *name, int x, int y) {
  if (Sprite *entry = lookup(name)) {
    entry->offset_x = x;
    entry->offset_y = y;
  }
}

void SpriteRegistry::set_frame_delay(const char *name, int ms) {
  // The running countdown is left alone, so a new delay first counts at the next frame change.
  if (Sprite *entry = lookup(name)) entry->frame_delay = ms;
}

int SpriteRegistry::find(const char *name) const {
  const Sprite *entry = lookup(name);
  return entry ? entry->id : -1;
}

const Sprite *SpriteRegistry::find_sprite(const char *name) const { return lookup(name); }

BITMAP *SpriteRegistry::current_bitmap(const char *name) const {
  const Sprite *entry = lookup(name);
  // current_frame never passes last_frame, because advancing wraps at the frame count and frames
  // are only ever added. The result can still be null if the entry was added with a null bitmap.
  return entry ? entry->frames[entry->current_frame] : nullptr;
}

BITMAP *SpriteRegistry::frame_bitmap(const char *name, int index) const {
  const Sprite *entry = lookup(name);
  if (!entry || index < 0 || index > entry->last_frame) return nullptr;
  return entry->frames[index];
}

const CollisionMask *SpriteRegistry::current_mask(const char *name) const {
  const Sprite *entry = lookup(name);
  return entry ? entry->masks[entry->current_frame] : nullptr;
}

int SpriteRegistry::offset_x(const char *name) const {
  const Sprite *entry = lookup(name);
  return entry ? entry->offset_x : 0;
}

int SpriteRegistry::offset_y(const char *name) const {
  const Sprite *entry = lookup(name);
  return entry ? entry->offset_y : 0;
}

// The clock ticks once per millisecond: count down, and on reaching zero
// show the next frame and reload frame_delay. The steps are counted in
// closed form so that a long stall costs no more than a short frame.
void SpriteRegistry::advance_animations(int ms) {
  if (ms <= 0) return;
  for (Sprite *entry = head; entry; entry = entry->next) {
    // An entry with one frame has nothing to change to, so its clock stays still.
    if (entry->last_frame <= 0) continue;
    const int frame_count = entry->last_frame + 1;
    // Ticks up to and including the next frame change.
    const int first = std::max(entry->countdown, 1);
    // A countdown of 0, as in a new or restarted entry, counts as 1, so the first millisecond
    // already brings the next frame. This branch therefore needs a countdown of at least 2 and
    // leaves it above 0.
    if (ms < first) {
      entry->countdown -= ms;
      continue;
    }
    const int delay = entry->frame_delay;
    // A delay of 0 or less changes frame every millisecond, and the floor of 1 also keeps the
    // divisions below from dividing by zero.
    const int period = std::max(delay, 1);
    const int rest = ms - first;
    const int changes = 1 + rest / period;
    // With delay 100, countdown 30 and ms 250, changes fall at 30, 130 and 230. Here first is 30,
    // rest is 220, changes is 3, and 100 - 20 leaves 80 until the next one.
    entry->countdown = delay > 0 ? delay - rest % period : delay;
    // Reducing changes first keeps the sum small after a very long stall. With 8 frames, 3 changes
    // from frame 6 lead to frame 1.
    entry->current_frame = (entry->current_frame + changes % frame_count) % frame_count;
  }
}

void SpriteRegistry::restart_animations() {
  for (Sprite *entry = head; entry; entry = entry->next) {
    entry->current_frame = 0;
    entry->countdown = 0;
  }
}

// Intersects the two rectangles and tests only the cells they share, stopping at the first one
// opaque in both.
bool SpriteRegistry::masks_overlap(const CollisionMask *a, int ax, int ay, const CollisionMask *b,
                                   int bx, int by) {
  if (!a || !b) return false;
  // Work in 64 bits so positions near the int limits cannot wrap.
  const long long left = std::max<long long>(ax, bx);
  const long long top = std::max<long long>(ay, by);
  const long long right = std::min<long long>(1LL * ax + a->width, 1LL * bx + b->width);
  const long long bottom = std::min<long long>(1LL * ay + a->height, 1LL * by + b->height);
  // right and bottom lie one past the last shared cell, so masks that merely touch do not overlap:
  // 32 wide at x 0 and at x 32 gives left 32 and right 32.
  if (left >= right || top >= bottom) return false;
  for (long long y = top; y < bottom; ++y) {
    // Shared coordinates become each mask's own by subtracting its corner. With 32x32 masks at (0,
    // 0) and (20, 10), the first cell compared is (20, 10) of a and (0, 0) of b. The intersection
    // keeps both indexes inside their masks.
    const unsigned char *row_a = &a->cells[static_cast<size_t>(y - ay) * a->width];
    const unsigned char *row_b = &b->cells[static_cast<size_t>(y - by) * b->width];
    for (long long x = left; x < right; ++x)
      if (row_a[x - ax] && row_b[x - bx]) return true;
  }
  return false;
}
