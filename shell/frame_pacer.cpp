// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/frame_pacer.h"

#include <cerrno>
#include <ctime>

namespace {
constexpr int64_t NS_PER_SECOND = 1000000000;
}

int64_t MonotonicClock::now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * NS_PER_SECOND + now.tv_nsec;
}

void MonotonicClock::sleep_until_ns(int64_t deadline_ns) {
  timespec until{};
  until.tv_sec = time_t(deadline_ns / NS_PER_SECOND);
  until.tv_nsec = long(deadline_ns % NS_PER_SECOND);
  // A signal (the benchmarks' allocation counter uses one) cuts the sleep
  // short; the deadline is absolute, so asking again loses nothing.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

FramePacer::FramePacer(int fps_, FrameClock &clock_) : fps(fps_ > 0 ? fps_ : 0), clock(&clock_), origin_ns(0), passes(0) {}

void FramePacer::start() {
  passes = 0;
  origin_ns = fps > 0 ? clock->now_ns() : 0;
}

int64_t FramePacer::deadline_ns() const {
  if (fps <= 0) return origin_ns;
  // Whole seconds apart from the rest, so that a period that is not a whole
  // number of nanoseconds (fps 3, say) neither drifts nor overflows.
  const int64_t n = passes + 1;
  return origin_ns + (n / fps) * NS_PER_SECOND + (n % fps) * NS_PER_SECOND / fps;
}

void FramePacer::wait() {
  if (fps <= 0) return;
  const int64_t deadline = deadline_ns();
  const int64_t now = clock->now_ns();
  if (now > deadline) {
    origin_ns = now;
    passes = 0;
    return;
  }
  clock->sleep_until_ns(deadline);
  ++passes;
}
