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
