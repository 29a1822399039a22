// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/stdin_lines.h"

#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <poll.h>
#include <unistd.h>
#endif

// Bytes from standard input collect in a buffer, and each call of next hands out at most one line
// and keeps the rest for later calls. On Windows next gives null.
bool StdinLines::wanted() {
  const char *v = std::getenv("ARMORLINK_BOT_STDIN");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

const char *StdinLines::next() {
#ifdef _WIN32
  return nullptr;
#else
  if (!ended_ && have_ < static_cast<int>(sizeof buffer_)) {
    pollfd p{0, POLLIN, 0};
    // A timeout of 0 makes poll return at once.
    if (::poll(&p, 1, 0) > 0) {
      const ssize_t n = ::read(0, buffer_ + have_, sizeof buffer_ - static_cast<size_t>(have_));
      if (n <= 0)
        ended_ = true;
      else
        have_ += static_cast<int>(n);
    }
  }
  void *end = std::memchr(buffer_, '\n', static_cast<size_t>(have_));
  // A line longer than the buffer is taken as it is.
  const int length = end != nullptr ? static_cast<int>(static_cast<char *>(end) - buffer_)
                     : have_ == static_cast<int>(sizeof buffer_) ? have_
                                                                : -1;
  if (length < 0) return nullptr;
  int kept = 0;
  // Characters past the 79th are dropped with their line, not kept for the next.
  for (int i = 0; i < length && kept < static_cast<int>(sizeof line_) - 1; ++i)
    if (buffer_[i] >= 32 && buffer_[i] < 127) line_[kept++] = buffer_[i];
  line_[kept] = '\0';
  // The newline goes too: of "ab\ncd", 3 bytes are used and "cd" moves to the front.
  const int used = end != nullptr ? length + 1 : length;
  std::memmove(buffer_, buffer_ + used, static_cast<size_t>(have_ - used));
  have_ -= used;
  return line_;
#endif
}
