// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/text_fit.h"

#include <cstdio>
#include <cstring>

#include "assets/font_registry.h"
#include "platform/alfont.h"
#include "support/services.h"

namespace {

// Largest first; a font is stepped down from where it stands here.
const char *const kSizes[] = {"kelmor32", "kelmor26", "kelmor20", "kelmor14"};
constexpr int kSizeCount = sizeof kSizes / sizeof kSizes[0];

// A glyph's ink may reach a pixel or two past its advance.
constexpr int kInkSlack = 2;

// The -1 for a font that isn't found is below any width of 0 or more, so cut_to_width then leaves
// the text uncut.
int text_width(const char *font_name, const char *text) {
  ALFONT_FONT *f = g_fonts != nullptr ? g_fonts->find_font(font_name) : nullptr;
  return f != nullptr ? alfont_text_length(f, text) + kInkSlack : -1;
}

}  // namespace

const char *font_that_fits(const char *text, const char *font_name, int width) {
  int first = -1;
  for (int i = 0; i < kSizeCount && first < 0; ++i)
    if (std::strcmp(kSizes[i], font_name) == 0) first = i;
  if (first < 0) return font_name;
  // Starting at the font's own size means the result is never larger: kelmor20 tries itself, then
  // kelmor14.
  for (int i = first; i < kSizeCount; ++i) {
    const int w = text_width(kSizes[i], text);
    if (w < 0) return font_name;
    if (w <= width) return kSizes[i];
  }
  return kSizes[kSizeCount - 1];
}

void cut_to_width(const char *text, const char *font_name, int width, char *out, size_t size) {
  std::snprintf(out, size, "%s", text);
  // Chosen from the whole text, not the copy in out, so font_that_fits gives a caller the same
  // font for the same arguments.
  const char *font = font_that_fits(text, font_name, width);
  size_t length = std::strlen(out);
  // Each pass drops one more byte and measures with the dots included: "abcdef" becomes
  // "abcde...", then "abcd...". At length 0 the dots stay even if too wide.
  while (length > 0 && text_width(font, out) > width) {
    --length;
    // The kept part, then the dots.
    if (length < size) std::snprintf(out + length, size - length, "...");
  }
}

int line_offset(const char *line_font, const char *font_name) {
  ALFONT_FONT *line = g_fonts != nullptr ? g_fonts->find_font(line_font) : nullptr;
  ALFONT_FONT *font = g_fonts != nullptr ? g_fonts->find_font(font_name) : nullptr;
  if (line == nullptr || font == nullptr) return 0;
  // Heights of 30 and 16 give 7; a font taller than the line gives a negative offset, moving the
  // text up.
  return (alfont_text_height(line) - alfont_text_height(font)) / 2;
}
