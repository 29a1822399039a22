// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Windows and OS/2 BMP pictures, read straight from memory into an Allegro
// bitmap at the colour depth that loaded pictures get (the screen's).

#include <cstdint>

struct BITMAP;
struct RGB;

// Largest width or height accepted; anything bigger is a damaged file.
constexpr int BMP_MAX_SIDE = 16384;

// Returns a bitmap owned by the caller (destroy_bitmap), or null for data
// that is not a supported BMP. `palette` (256 entries, optional) receives
// the picture's colours. The input is only read.
BITMAP *decode_bmp(const void *data, uint32_t size, RGB *palette = nullptr);

// At 8 bits per pixel index 0 is the mask colour that draw_sprite leaves
// out and collision masks count as empty. This is the index nearest to the
// colour (components 0 to 63) among 1 to 255 of the palette, so that no
// visible pixel ever becomes transparent.
int opaque_palette_index(const RGB *palette, int r, int g, int b);
