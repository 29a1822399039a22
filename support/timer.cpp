// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/timer.h"

#include <ctime>

uint32_t timeGetTime() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
  return uint32_t(ms);
}

void timeBeginPeriod(unsigned) {}
void timeEndPeriod(unsigned) {}
