// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// The one time source of the game: milliseconds since the clock was made.
class Clock {
 public:
  Clock();
  uint32_t elapsed_ms() const;

  uint32_t base;
  // A test may stop the clock at a time of its choosing: while held,
  // elapsed_ms() gives held_at, however long the test's own steps take.
  bool held = false;
  uint32_t held_at = 0;
};
