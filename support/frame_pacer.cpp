// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/frame_pacer.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>

namespace {
constexpr int64_t NS_PER_SECOND = 1000000000;

// Input events counted since the start, and the sleepers waiting for one.
std::mutex g_input_mutex;
std::condition_variable g_input_arrived;
uint64_t g_inputs = 0;
}

MonotonicClock::MonotonicClock() {
  std::lock_guard<std::mutex> lock(g_input_mutex);
  inputs_seen = g_inputs;
}

// The steady clock is CLOCK_MONOTONIC on Linux and the performance
// counter on Windows.
int64_t MonotonicClock::now_ns() {
  return int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count());
}

void MonotonicClock::input_arrived() {
  {
    std::lock_guard<std::mutex> lock(g_input_mutex);
    ++g_inputs;
  }
  g_input_arrived.notify_all();
}

void MonotonicClock::sleep_until_ns(int64_t deadline_ns) {
  // The steady clock is this same monotonic clock, and its timed wait sleeps
  // to the absolute time; a signal or a spurious wake-up goes back to sleep.
  const std::chrono::steady_clock::time_point until{std::chrono::nanoseconds(deadline_ns)};
  std::unique_lock<std::mutex> lock(g_input_mutex);
  g_input_arrived.wait_until(lock, until, [this] { return g_inputs != inputs_seen; });
  inputs_seen = g_inputs;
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
