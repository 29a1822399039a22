// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/news.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Keeps recent lines of text in a ring and works out how far a line has faded. written numbers the
// lines and, modulo LINES, picks the slot to overwrite. restart moves first up to written, so
// newest skips the earlier lines while line still finds them by number.
void News::add(uint32_t now, const char *format, ...) {
  NewsLine &line = lines[written % LINES];
  line.at = now;
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(line.text, sizeof line.text, format, args);
  va_end(args);
  ++written;
}

const NewsLine *News::newest(uint32_t i) const {
  if (i >= written - first || i >= LINES) return nullptr;
  return &lines[(written - 1 - i) % LINES];
}

const NewsLine *News::line(uint32_t n) const {
  if (n >= written || written - n > LINES) return nullptr;
  return &lines[n % LINES];
}

void News::restart() {
  News fresh;
  std::memcpy(fresh.lines, lines, sizeof lines);
  fresh.written = written;
  fresh.first = written;
  *this = fresh;
}

int fade_step(uint32_t at, uint32_t now, uint32_t show_ms, uint32_t fade_ms) {
  const uint32_t age = now - at;
  // A time ahead of now (a clock read before the line) shows it whole.
  if (static_cast<int32_t>(age) < 0) return 0;
  if (age >= show_ms) return FADE_STEPS;
  const uint32_t fade_start = show_ms - fade_ms;
  if (age < fade_start) return 0;
  // Within the fade the step runs from 1 to at most FADE_STEPS - 1.
  return 1 + static_cast<int>((age - fade_start) * (FADE_STEPS - 1) / fade_ms);
}
