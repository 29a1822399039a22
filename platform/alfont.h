// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// TrueType text on Allegro bitmaps, rasterised with FreeType 2.
//
// A font is loaded from a memory copy of a font file and drawn at one pixel
// size at a time. Glyphs are rasterised once per font and size and kept, so
// drawing the same few strings every frame costs a blend per covered pixel
// and no allocation.
//
// Text is anti-aliased toward the colour given (an Allegro colour value of
// the target bitmap's depth, as makecol() gives it). The background value
// -1 leaves the pixels between the glyphs untouched; any other value fills
// the text's box (advance width by pixel size) with that colour first.
// y is the top of the line, and the text stays within rows y .. y + pixel
// size - 1: the face is placed (and, where its printable ASCII glyphs need
// more rows than the size, scaled down) so that those glyphs fit, and any
// other glyph is cut at the line's edges. Drawing is clipped to the
// bitmap's clipping rectangle too. Formatted text is cut at ALFONT_MAX_TEXT
// characters.

struct BITMAP;
struct ALFONT_FONT;  // opaque; made by alfont_load_font_from_mem

enum {
  ALFONT_OK = 0,
  ALFONT_ERROR = -1,
  ALFONT_MAX_TEXT = 511,
};

#if defined(__GNUC__)
#define ALFONT_PRINTF_LIKE(fmt_index) __attribute__((format(printf, fmt_index, fmt_index + 1)))
#else
#define ALFONT_PRINTF_LIKE(fmt_index)
#endif

// Starts the FreeType library. ALFONT_OK, or ALFONT_ERROR when it cannot
// start (fonts then fail to load). Calling it again while started is OK.
int alfont_init(void);
// Shuts FreeType down. Fonts still alive must be destroyed before.
void alfont_exit(void);

// Sets the default background value (-1: transparent); returns the previous
// one. The *_ex calls take their background explicitly.
int alfont_text_mode(int mode);

// Loads a font from a font file held in memory. The bytes are copied, so
// the caller may free its buffer afterwards. Null when alfont_init has not
// succeeded, data is null, data_len is not positive or FreeType refuses the
// file. The font starts at a pixel size of 8.
ALFONT_FONT *alfont_load_font_from_mem(const char *data, int data_len);

// Selects the pixel size (the height of a line). ALFONT_OK, or ALFONT_ERROR
// (size unchanged) for a null font or a size outside 1..1024.
int alfont_set_font_size(ALFONT_FONT *f, int pixel_size);

// The pixel size selected last; 0 for a null font.
int alfont_text_height(ALFONT_FONT *f);

// Width in pixels of str at the current size (sum of advances and kerning);
// 0 for a null font or string.
int alfont_text_length(ALFONT_FONT *f, const char *str);

// How far ink can reach sideways at the current size, over every glyph a
// byte string can hold: *left is the most columns any glyph inks left of
// its pen position, *right the most it inks right of where its advance
// ends (each 0 when none does). A text drawn with its left edge at x sets
// no pixel left of x - *left. ALFONT_OK, or ALFONT_ERROR (both 0) for a
// null font.
int alfont_ink_reach(ALFONT_FONT *f, int *left, int *right);

// Formatted text with its left edge, centre or right edge at x and the top
// of the line at y. A null bitmap, font or format draws nothing.
void alfont_textprintf_aa_ex(BITMAP *bmp, ALFONT_FONT *f, int x, int y, int color, int backg,
                             const char *format, ...) ALFONT_PRINTF_LIKE(7);
void alfont_textprintf_centre_aa_ex(BITMAP *bmp, ALFONT_FONT *f, int x, int y, int color,
                                    int backg, const char *format, ...) ALFONT_PRINTF_LIKE(7);
void alfont_textprintf_right_aa_ex(BITMAP *bmp, ALFONT_FONT *f, int x, int y, int color,
                                   int backg, const char *format, ...) ALFONT_PRINTF_LIKE(7);

// Frees the font, its file copy and its glyph caches. Null is ignored.
void alfont_destroy_font(ALFONT_FONT *f);
