// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/timer.h"

#ifdef _WIN32
// Only the kernel's part: the multimedia header would declare the
// system's own timeGetTime beside ours.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

// The performance counter: monotonic and far finer than a millisecond.
uint64_t counter_frequency() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return uint64_t(f.QuadPart);
}

// The system's timer resolution lives in winmm; it is looked up at run
// time, as its header would clash with the names above.
using PeriodCall = UINT(WINAPI *)(UINT);
PeriodCall winmm_call(const char *name) {
  HMODULE winmm = LoadLibraryA("winmm.dll");
  return winmm ? reinterpret_cast<PeriodCall>(reinterpret_cast<void *>(GetProcAddress(winmm, name))) : nullptr;
}

}  // namespace

uint32_t timeGetTime() {
  static const uint64_t frequency = counter_frequency();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const uint64_t ticks = uint64_t(now.QuadPart);
  // In two parts, so that the product does not overflow after days.
  return uint32_t((ticks / frequency) * 1000u + (ticks % frequency) * 1000u / frequency);
}

// Windows' sleeps and waits otherwise end on a 15.6 ms tick.
void timeBeginPeriod(unsigned period_ms) {
  static const PeriodCall begin = winmm_call("timeBeginPeriod");
  if (begin) begin(period_ms);
}

void timeEndPeriod(unsigned period_ms) {
  static const PeriodCall end = winmm_call("timeEndPeriod");
  if (end) end(period_ms);
}

bool local_wall_time(time_t seconds, std::tm *out) { return localtime_s(out, &seconds) == 0; }
#else
#include <ctime>

uint32_t timeGetTime() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
  return uint32_t(ms);
}

void timeBeginPeriod(unsigned) {}
void timeEndPeriod(unsigned) {}

bool local_wall_time(time_t seconds, std::tm *out) { return localtime_r(&seconds, out) != nullptr; }
#endif
