// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Stand-ins for the multimedia timer the game was designed around.
#include <cstdint>

// Milliseconds from an arbitrary fixed point, monotonic, 1 ms resolution.
// Wraps like the 32-bit counter it replaces.
uint32_t timeGetTime();

// The system timer on Linux already ticks finer than 1 ms, so raising and
// restoring its resolution have nothing to do. Kept so the start-up and
// teardown order reads the same on every platform.
void timeBeginPeriod(unsigned period_ms);
void timeEndPeriod(unsigned period_ms);
