// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Stand-ins for the multimedia timer the game was designed around.
#include <cstdint>
#include <ctime>

// Milliseconds from an arbitrary fixed point, monotonic, 1 ms resolution.
// Wraps like the 32-bit counter it replaces.
uint32_t timeGetTime();

// Raise the system timer's resolution for the game and restore it. Linux's
// already ticks finer than 1 ms, so there they have nothing to do; on
// Windows they are the multimedia timer's own.
void timeBeginPeriod(unsigned period_ms);
void timeEndPeriod(unsigned period_ms);

// The system timer at 1 ms for as long as it lives: Windows' sleeps and
// waits otherwise end on its default tick of about 15.6 ms, so a frame's
// wait for its deadline could end that much late. One for the whole run,
// made first in main(), so that no screen paces its frames without it and
// each raise has its restore.
class FineTimerPeriod {
 public:
  FineTimerPeriod() { timeBeginPeriod(1); }
  ~FineTimerPeriod() { timeEndPeriod(1); }
  FineTimerPeriod(const FineTimerPeriod &) = delete;
  FineTimerPeriod &operator=(const FineTimerPeriod &) = delete;
};

// The calendar time of `seconds` in the player's time zone; false when
// the system cannot tell it. POSIX and Windows name the reentrant call
// differently.
bool local_wall_time(time_t seconds, std::tm *out);
