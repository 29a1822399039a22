// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/event_log.h"

#include <cstdarg>
#include <cstring>

#include "support/timer.h"

// Appends stamped event lines to a file, moving it aside before a line would push it past its
// limit. say() and log_event() format a text and hand it to line(), which stamps and writes it,
// calling rotate() first when needed. A null file_ means no log, and line() then drops its text.
EventLog *g_event_log = nullptr;

bool EventLog::open(const char *path, long rotate_bytes) {
  close();
  // Leaves room for ".1" and the terminator: a path of 509 characters passes, one of 510 is
  // refused.
  if (std::strlen(path) + 3 > sizeof path_) return false;
  std::snprintf(path_, sizeof path_, "%s", path);
  rotate_bytes_ = rotate_bytes;
  file_ = std::fopen(path_, "a");
  if (file_ == nullptr) return false;
  std::fseek(file_, 0, SEEK_END);
  size_ = std::ftell(file_);
  if (size_ < 0) size_ = 0;
  lines = 0;
  return true;
}

void EventLog::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

// Needs an open file_; if reopening fails, file_ stays null until the next successful open().
void EventLog::rotate() {
  std::fclose(file_);
  char older[sizeof path_ + 2];
  std::snprintf(older, sizeof older, "%s.1", path_);
  std::rename(path_, older);
  file_ = std::fopen(path_, "a");
  size_ = 0;
}

void EventLog::line(const char *text) {
  if (file_ == nullptr) return;
  char out[440];
  const time_t now = clock != nullptr ? clock() : std::time(nullptr);
  std::tm local;
  size_t n = 0;
  if (local_wall_time(now, &local)) n = std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S ", &local);
  // The stamp takes 20 bytes, so text ends at 400 and the newline still fits.
  for (const char *c = text; *c != '\0' && n < 400 + 20; ++c) {
    const unsigned char b = static_cast<unsigned char>(*c);
    out[n++] = (b < 32 || b == 127) ? '?' : *c;
  }
  out[n++] = '\n';
  // An empty file is not rotated, so a line longer than the limit is still written.
  if (size_ + static_cast<long>(n) > rotate_bytes_ && size_ > 0) {
    rotate();
    if (file_ == nullptr) return;
  }
  std::fwrite(out, 1, n, file_);
  // Each line reaches the disk as it happens: a copy that is killed or
  // crashes keeps what led up to it.
  std::fflush(file_);
  size_ += static_cast<long>(n);
  ++lines;
}

void EventLog::say(const char *format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  line(text);
}

// Formats here because say() cannot take a va_list.
void log_event(const char *format, ...) {
  if (g_event_log == nullptr) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_event_log->line(text);
}
