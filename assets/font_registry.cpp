// SPDX-License-Identifier: GPL-2.0-or-later
#include "assets/font_registry.h"

#include <climits>
#include <cstring>

#include "platform/alfont.h"

// Keeps the fonts in a singly linked list in the order they were loaded. Loading appends at the
// tail, while both lookups walk from the head, so the first of two entries with one name is the
// one found. The registry owns each entry together with its name copy and its font, and
// destruction releases all three.
FontRegistry::~FontRegistry() {
  FontEntry *entry = head;
  while (entry) {
    FontEntry *next = entry->next;
    alfont_destroy_font(entry->font);
    delete[] entry->name;
    delete entry;
    entry = next;
  }
  head = tail = nullptr;
}

bool FontRegistry::load_font(const void *data, uint32_t size, const char *name, int pixel_size) {
  // The text layer takes the length as an int, so a size above INT_MAX is refused before the cast
  // could change it.
  if (!data || size == 0 || size > static_cast<uint32_t>(INT_MAX)) return false;
  ALFONT_FONT *font = alfont_load_font_from_mem(static_cast<const char *>(data), static_cast<int>(size));
  // Every text drawn later passes the registered font on to the text layer,
  // so a font that failed to load is never registered.
  if (!font) return false;
  auto *entry = new FontEntry;
  // A null name is stored as an empty string, so the lookups can hand every stored name to strcmp.
  const char *text = name ? name : "";
  entry->name = new char[std::strlen(text) + 1];
  std::strcpy(entry->name, text);
  entry->font = font;
  alfont_set_font_size(font, pixel_size);
  if (tail)
    tail->next = entry;
  else
    head = entry;
  tail = entry;
  return true;
}

int FontRegistry::find(const char *name) const {
  if (!name) return -1;
  int index = 0;
  for (const FontEntry *entry = head; entry; entry = entry->next, ++index)
    if (std::strcmp(entry->name, name) == 0) return index;
  return -1;
}

ALFONT_FONT *FontRegistry::find_font(const char *name) const {
  if (!name) return nullptr;
  for (const FontEntry *entry = head; entry; entry = entry->next)
    if (std::strcmp(entry->name, name) == 0) return entry->font;
  return nullptr;
}
