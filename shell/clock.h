// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// The one time source of the game: milliseconds since the clock was made.
class Clock {
 public:
  Clock();
  uint32_t elapsed_ms() const;

  uint32_t base;
};
