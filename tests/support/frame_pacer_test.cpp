// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/frame_pacer.h"

namespace {

constexpr int64_t MS = 1000000;
constexpr int64_t SECOND = 1000000000;

// Time stands still until a pass "works" (advance) or the pacer sleeps.
// Sleeps are recorded; wake_late models a scheduler that wakes us late.
class ScriptedClock : public FrameClock {
 public:
  int64_t now_ns() override {
    ++reads;
    return t;
  }
  void sleep_until_ns(int64_t deadline_ns) override {
    sleeps.push_back(deadline_ns);
    EXPECT_GE(deadline_ns, t) << "asked to sleep into the past";
    if (deadline_ns > t) t = deadline_ns;
    t += wake_late;
  }
  void advance(int64_t ns) { t += ns; }

  int64_t t = 7 * SECOND + 123456;  // an origin that is no round number
  int64_t wake_late = 0;
  int reads = 0;
  std::vector<int64_t> sleeps;
};

struct PaceCase {
  int fps;
  int64_t work_ns;    // how long each pass takes before it ends
  int64_t wake_late;  // how late each sleep returns
};

class FramePacerGrid : public ::testing::TestWithParam<PaceCase> {};

// Whatever each pass takes (within its period) and however late the
// sleeps return, the k-th deadline is origin + k seconds / fps, computed
// exactly, also a long way in: no drift from rounding or from wake-ups.
TEST_P(FramePacerGrid, DeadlinesFallOnExactMultiplesOfThePeriod) {
  const PaceCase c = GetParam();
  ScriptedClock clock;
  clock.wake_late = c.wake_late;
  FramePacer pacer(c.fps, clock);
  pacer.start();
  const int64_t origin = clock.t;
  const int passes = 3 * c.fps + 7;  // a few whole seconds and a bit
  for (int k = 1; k <= passes; ++k) {
    clock.advance(c.work_ns);
    pacer.wait();
  }
  ASSERT_EQ(clock.sleeps.size(), size_t(passes));
  for (int k = 1; k <= passes; ++k)
    ASSERT_EQ(clock.sleeps[k - 1], origin + int64_t(k) * SECOND / c.fps) << "pass " << k;
}

INSTANTIATE_TEST_SUITE_P(Rates, FramePacerGrid,
                         ::testing::Values(PaceCase{100, 0, 0},           // the default, passes take no time
                                           PaceCase{100, 9 * MS, 0},      // a pass takes most of its period
                                           PaceCase{100, 3 * MS, MS / 2}, // every wake-up half a millisecond late
                                           PaceCase{60, 5 * MS, 0},       // a period of 16.666... ms
                                           PaceCase{3, 0, 0},             // 333.333... ms
                                           PaceCase{1000, 0, 200000},     // the fastest rate, late wake-ups
                                           PaceCase{1, SECOND / 2, 0}),
                         [](const ::testing::TestParamInfo<PaceCase> &info) {
                           return "fps" + std::to_string(info.param.fps) + "_work" +
                                  std::to_string(info.param.work_ns / 1000) + "us_late" +
                                  std::to_string(info.param.wake_late / 1000) + "us";
                         });

// A pass that overruns by several periods is followed by one pass at once
// (its deadline is long gone), then by passes one period apart counted
// from the end of the overrun: not a burst of catch-up passes.
TEST(FramePacer, OverrunRestartsTheDeadlinesInsteadOfCatchingUp) {
  ScriptedClock clock;
  FramePacer pacer(100, clock);
  pacer.start();
  const int64_t origin = clock.t;
  clock.advance(2 * MS);
  pacer.wait();
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(clock.sleeps[0], origin + 10 * MS);

  clock.advance(37 * MS);  // the second pass ends 3.7 periods late
  const int64_t overrun_end = clock.t;
  pacer.wait();
  EXPECT_EQ(clock.sleeps.size(), 1u) << "an overrun pass must not sleep";
  EXPECT_EQ(clock.t, overrun_end);

  for (int k = 1; k <= 5; ++k) {
    clock.advance(1 * MS);
    pacer.wait();
  }
  ASSERT_EQ(clock.sleeps.size(), 6u) << "every pass after the overrun sleeps";
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(clock.sleeps[k], overrun_end + k * 10 * MS) << "pass " << k;
}

// A pass ending exactly on its deadline is on time, not an overrun: the
// grid keeps its phase.
TEST(FramePacer, PassEndingOnItsDeadlineKeepsTheGrid) {
  ScriptedClock clock;
  FramePacer pacer(100, clock);
  pacer.start();
  const int64_t origin = clock.t;
  clock.advance(10 * MS);
  pacer.wait();
  clock.advance(3 * MS);
  pacer.wait();
  ASSERT_EQ(clock.sleeps.size(), 2u);
  EXPECT_EQ(clock.sleeps[1], origin + 20 * MS);
}

// fps 0 (and anything below, which the settings never pass) runs unpaced:
// no sleep at all, and not even a clock read per pass.
TEST(FramePacer, ZeroFpsNeverSleeps) {
  for (int fps : {0, -5}) {
    ScriptedClock clock;
    FramePacer pacer(fps, clock);
    pacer.start();
    for (int k = 0; k < 1000; ++k) {
      clock.advance(k % 3 == 0 ? 0 : 50 * MS);
      pacer.wait();
    }
    EXPECT_TRUE(clock.sleeps.empty()) << "fps " << fps;
    EXPECT_EQ(clock.reads, 0) << "fps " << fps;
  }
}

// The real clock: it moves forward, and a sleep to a deadline a little
// ahead returns at or after it (never early; how late is not asserted).
TEST(MonotonicClock, SleepsUntilAnAbsoluteDeadline) {
  MonotonicClock clock;
  const int64_t before = clock.now_ns();
  const int64_t deadline = before + 2 * MS;
  clock.sleep_until_ns(deadline);
  EXPECT_GE(clock.now_ns(), deadline);
  clock.sleep_until_ns(before);  // a deadline already passed returns at once
  EXPECT_GE(clock.now_ns(), deadline);
}

// A key pressed during the sleep ends it long before its deadline, and one
// pressed while the loop was busy ends the next sleep at once; with nothing
// pending the clock sleeps to its deadline again.
TEST(MonotonicClock, InputEndsTheSleepEarly) {
  MonotonicClock clock;
  const int64_t far = clock.now_ns() + 10000 * MS;
  std::thread keyboard([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    MonotonicClock::input_arrived();
  });
  clock.sleep_until_ns(far);
  keyboard.join();
  EXPECT_LT(clock.now_ns(), far) << "the key did not end the sleep";
  MonotonicClock::input_arrived();
  clock.sleep_until_ns(far);
  EXPECT_LT(clock.now_ns(), far) << "the key pressed while busy waited for the deadline";
  const int64_t near = clock.now_ns() + 2 * MS;
  clock.sleep_until_ns(near);
  EXPECT_GE(clock.now_ns(), near);
}

}  // namespace
