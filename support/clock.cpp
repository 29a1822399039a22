// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/clock.h"

#include "support/timer.h"

Clock::Clock() : base(timeGetTime()) {}

// Unsigned subtraction survives timer wrap: base 0xFFFFFFF0, reading 0x10 gives 32.
uint32_t Clock::elapsed_ms() const { return held ? held_at : timeGetTime() - base; }
