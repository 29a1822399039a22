// SPDX-License-Identifier: GPL-2.0-or-later
#include "assets/catalogue.h"

#include <allegro.h>

#include <cstdio>
#include <cstring>

#include "assets/archive.h"
#include "assets/bmp_decoder.h"
#include "assets/font_registry.h"
#include "assets/sprite_registry.h"
#include "platform/alfont.h"
#include "support/services.h"

namespace {

constexpr int TANK_SIDE = 32;
constexpr int TINT_AMOUNT = 128;
constexpr int PLAYER_COLOURS = 8;

const char DIRECTION_LETTERS[] = {'e', 's', 'w', 'n'};

struct FontRow {
  const char *name;
  const char *entry;
  int pixel_size;
};

const FontRow FONT_ROWS[] = {
    {"kelmor14", "Kelmor Bold.ttf", 14}, {"vorpex15", "Vorpex.ttf", 15},
    {"vorpex72", "Vorpex.ttf", 72},      {"kelmor20", "Kelmor Bold.ttf", 20},
    {"kelmor26", "Kelmor Bold.ttf", 26}, {"kelmor32", "Kelmor Bold.ttf", 32},
};

struct PlayerColour {
  int red, green, blue;
};

// Blue is darker, green lighter and cyan darker than the pure colours:
// with the pure ones a player without red-sensitive cones could hardly tell
// the green tank from the yellow one or the cyan one from the white one, nor
// one without blue-sensitive cones green from cyan. These shades keep every
// two tanks apart for normal sight and the three kinds of colour blindness
// alike. They tint the grey pictures of data.dat as it loads, so an older
// data.dat takes them too. game/game.cpp holds the same table.
const PlayerColour PLAYER_TINTS[PLAYER_COLOURS] = {
    {0, 0, 190},     {255, 0, 0},   {135, 255, 135}, {255, 255, 0},
    {255, 255, 255}, {0, 195, 195}, {255, 0, 255},   {128, 128, 128},
};

char last_error[512] = "";

// The game cannot run without any of its assets, so the player is told
// which one is wrong rather than seeing a half-drawn screen or a crash.
bool fail(const char *entry, const char *reason) {
  const char *archive = g_archive && g_archive->path ? g_archive->path : "the archive";
  std::snprintf(last_error, sizeof last_error, "Couldn't load \"%s\" from %s: %s.", entry, archive,
                reason);
  std::fprintf(stderr, "armorlink: %s\n", last_error);
  allegro_message("%s\n", last_error);
  return false;
}

// Each step starts without a failure of its own.
void begin_step() { last_error[0] = '\0'; }

bool services_ready(const char *entry) {
  if (g_archive && g_sprites && g_fonts) return true;
  return fail(entry, "the asset services have not been created");
}

// The entry's bytes, or null after reporting why there are none.
const unsigned char *fetch(const char *entry, uint32_t *size) {
  if (!services_ready(entry)) return nullptr;
  if (!g_archive->is_ready) {
    fail(entry, "the archive cannot be opened");
    return nullptr;
  }
  if (g_archive->find(entry) < 0) {
    fail(entry, "the entry is missing");
    return nullptr;
  }
  // The bytes first, then their count: the count of an unpacked entry is
  // what its buffer holds, never the directory's claim.
  const unsigned char *bytes = g_archive->data(entry);
  if (!bytes) {
    fail(entry, "the entry cannot be unpacked");
    return nullptr;
  }
  *size = g_archive->size(entry);
  return bytes;
}

BITMAP *decode_entry(const char *entry) {
  uint32_t size = 0;
  const unsigned char *bytes = fetch(entry, &size);
  if (!bytes) return nullptr;
  BITMAP *bmp = decode_bmp(bytes, size);
  if (!bmp) fail(entry, "the entry is not a BMP picture that can be read");
  return bmp;
}

// At 8 bits per pixel the lit-sprite drawing looks colours up in the global
// colour map instead of using the blender. This builds the row it reads for
// the tint amount, against the palette in use (other rows leave a pixel as
// it is), and keeps it while the same tint and palette come again. Index 0
// is the transparent colour there: the drawing passes over it in the base
// picture, and the copy starts filled with it.
class EightBitTint {
 public:
  EightBitTint(int red, int green, int blue) : previous(color_map) {
    static COLOR_MAP table;
    static PALETTE built_for;
    static int built_tint[3] = {-1, -1, -1};
    PALETTE palette;
    get_palette(palette);
    const int tint[3] = {red >> 2, green >> 2, blue >> 2};
    if (std::memcmp(tint, built_tint, sizeof tint) != 0 ||
        std::memcmp(palette, built_for, sizeof palette) != 0) {
      for (int level = 0; level < PAL_SIZE; ++level)
        for (int index = 0; index < PAL_SIZE; ++index)
          table.data[level][index] = static_cast<unsigned char>(index);
      // Same arithmetic as the true-colour blender: n + 1 of 256 towards
      // the tint, on the palette's 0..63 scale.
      const int n = TINT_AMOUNT + 1;
      for (int index = 1; index < PAL_SIZE; ++index) {
        const int own[3] = {palette[index].r, palette[index].g, palette[index].b};
        int mixed[3];
        for (int k = 0; k < 3; ++k) mixed[k] = own[k] + (tint[k] - own[k]) * n / 256;
        // Never index 0: a tinted pixel that turned transparent would cut
        // a hole in the tank and in its collision mask.
        table.data[TINT_AMOUNT][index] =
            static_cast<unsigned char>(opaque_palette_index(palette, mixed[0], mixed[1], mixed[2]));
      }
      std::memcpy(built_for, palette, sizeof palette);
      std::memcpy(built_tint, tint, sizeof tint);
    }
    color_map = &table;
  }
  ~EightBitTint() { color_map = previous; }
  EightBitTint(const EightBitTint &) = delete;
  EightBitTint &operator=(const EightBitTint &) = delete;

 private:
  COLOR_MAP *previous;
};

// A 32x32 copy of base moved halfway towards the player colour; the
// base's transparent pixels stay transparent in the copy.
BITMAP *tinted_copy(BITMAP *base, int red, int green, int blue) {
  BITMAP *copy = create_bitmap(TANK_SIDE, TANK_SIDE);
  if (!copy) return nullptr;
  const int depth = bitmap_color_depth(copy);
  // Lit drawing needs the sprite at the copy's depth.
  BITMAP *source = base;
  if (bitmap_color_depth(base) != depth) {
    source = create_bitmap_ex(depth, base->w, base->h);
    if (!source) {
      destroy_bitmap(copy);
      return nullptr;
    }
    blit(base, source, 0, 0, 0, 0, base->w, base->h);
  }
  clear_to_color(copy, bitmap_mask_color(copy));
  set_trans_blender(red, green, blue, 255);
  if (depth == 8) {
    EightBitTint tint(red, green, blue);
    draw_lit_sprite(copy, source, 0, 0, TINT_AMOUNT);
  } else {
    draw_lit_sprite(copy, source, 0, 0, TINT_AMOUNT);
  }
  if (source != base) destroy_bitmap(source);
  return copy;
}

BITMAP *decode_tinted(const char *entry, int red, int green, int blue) {
  BITMAP *base = decode_entry(entry);
  if (!base) return nullptr;
  BITMAP *copy = tinted_copy(base, red, green, blue);
  destroy_bitmap(base);
  if (!copy) fail(entry, "no memory for the tinted copy");
  return copy;
}

bool add_sprite_from(const char *entry, const char *name, bool with_mask, int offset_x, int offset_y) {
  BITMAP *bmp = decode_entry(entry);
  if (!bmp) return false;
  g_sprites->add_sprite(name, bmp, with_mask);
  g_sprites->set_offset(name, offset_x, offset_y);
  return true;
}

}  // namespace

const char *catalogue_error() { return last_error; }

bool load_fonts() {
  begin_step();
  if (alfont_init() != 0) allegro_message("Couldn't initialize font alfont");
  alfont_text_mode(-1);
  for (const FontRow &row : FONT_ROWS) {
    uint32_t size = 0;
    const unsigned char *bytes = fetch(row.entry, &size);
    if (!bytes) return false;
    if (!g_fonts->load_font(bytes, size, row.name, row.pixel_size))
      return fail(row.entry, "the font cannot be loaded");
  }
  return true;
}

bool load_obstacles() {
  begin_step();
  char entry[32], name[32];
  for (int i = 1; i <= 9; ++i) {
    std::snprintf(entry, sizeof entry, "obstacle%i.bmp", i);
    std::snprintf(name, sizeof name, "obstacle%i", i);
    BITMAP *bmp = decode_entry(entry);
    if (!bmp) return false;
    const int half_w = bmp->w / 2, half_h = bmp->h / 2;
    g_sprites->add_sprite(name, bmp, true);
    g_sprites->set_offset(name, -half_w, -half_h);
  }
  return add_sprite_from("powerup1.bmp", "powerup", true, -8, -8);
}

bool load_tank_set(int c, int red, int green, int blue) {
  begin_step();
  char entry[32], name[32];
  for (char dir : DIRECTION_LETTERS) {
    std::snprintf(entry, sizeof entry, "tank%cb.bmp", dir);
    std::snprintf(name, sizeof name, "tank%c%i", dir, c);
    BITMAP *copy = decode_tinted(entry, red, green, blue);
    if (!copy) return false;
    g_sprites->add_sprite(name, copy, true);
    g_sprites->set_offset(name, -TANK_SIDE / 2, -TANK_SIDE / 2);
  }
  for (int i = 1; i <= 7; ++i) {
    for (char dir : DIRECTION_LETTERS) {
      std::snprintf(entry, sizeof entry, "tank%cb%i.bmp", dir, i);
      std::snprintf(name, sizeof name, "tank%c%i", dir, c);
      BITMAP *copy = decode_tinted(entry, red, green, blue);
      if (!copy) return false;
      if (!g_sprites->add_frame(name, copy, true)) destroy_bitmap(copy);
      g_sprites->set_frame_delay(name, 100);
    }
  }
  return true;
}

bool load_tanks() {
  begin_step();
  for (int c = 0; c < PLAYER_COLOURS; ++c) {
    const PlayerColour &tint = PLAYER_TINTS[c];
    if (!load_tank_set(c, tint.red, tint.green, tint.blue)) return false;
  }
  return true;
}

bool load_shot_set(int c) {
  begin_step();
  char entry[32], name[32];
  for (char dir : DIRECTION_LETTERS) {
    std::snprintf(entry, sizeof entry, "bullet%c.bmp", dir);
    std::snprintf(name, sizeof name, "bullet%c%i", dir, c);
    if (!add_sprite_from(entry, name, true, -4, -4)) return false;
  }
  for (char dir : DIRECTION_LETTERS) {
    std::snprintf(entry, sizeof entry, "rocket%c.bmp", dir);
    std::snprintf(name, sizeof name, "rocket%c%i", dir, c);
    if (!add_sprite_from(entry, name, true, -8, -8)) return false;
  }
  return true;
}

bool load_shots() {
  begin_step();
  for (int c = 0; c < PLAYER_COLOURS; ++c)
    if (!load_shot_set(c)) return false;
  return true;
}

bool load_backgrounds() {
  begin_step();
  return add_sprite_from("background.bmp", "background", false, 0, 0) &&
         add_sprite_from("grass.bmp", "grass", false, 0, 0);
}
