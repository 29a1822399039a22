// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The TrueType fonts of the game, each registered under a name at one
// fixed pixel size, kept from start-up to shutdown. Fonts handed out are
// borrowed and stay valid until the registry is destroyed.

#include <cstdint>

struct ALFONT_FONT;

struct FontEntry {
  char *name = nullptr;  // owned copy, any length
  ALFONT_FONT *font = nullptr;
  FontEntry *next = nullptr;
};

class FontRegistry {
 public:
  FontRegistry() = default;
  ~FontRegistry();
  FontRegistry(const FontRegistry &) = delete;
  FontRegistry &operator=(const FontRegistry &) = delete;

  // Loads a font from a font file in memory (copied; data need not outlive
  // the call), appends it under name and selects pixel_size. Returns false
  // and registers nothing when the font cannot be loaded.
  bool load_font(const void *data, uint32_t size, const char *name, int pixel_size);

  // 0-based position of the first entry with that name, or -1.
  int find(const char *name) const;
  // That entry's font, or null.
  ALFONT_FONT *find_font(const char *name) const;

  FontEntry *head = nullptr;
  FontEntry *tail = nullptr;
};
