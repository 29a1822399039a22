// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Texts that must stay inside a box whatever they say (a key list, a
// name, a message): the largest of the game's sizes of its face that
// holds the text, and as a last resort the text cut to the box.
#include <cstddef>

// The font registry's name of the largest size of font_name's face, at
// most font_name's own, in which text is at most width pixels wide; the
// smallest size when none is. font_name itself when it is not a size of
// a face the game has, or no font is loaded.
const char *font_that_fits(const char *text, const char *font_name, int width);

// text into out, cut with "..." where font_name (as font_that_fits
// chooses it) still makes it wider than width.
void cut_to_width(const char *text, const char *font_name, int width, char *out, size_t size);

// How far down a text in font_name, taken for one in line_font, goes so
// that it sits in the middle of line_font's line; 0 without fonts.
int line_offset(const char *line_font, const char *font_name);
