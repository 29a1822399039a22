// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Paces the loops that redraw the screen to the "fps" setting, so that a
// copy does not spin a core, flood the LAN with state updates or roll for
// power-ups as often as the machine allows.
#include <cstdint>

// Where a pacer reads the time and waits: the game's is the monotonic
// clock; tests put a scripted one in its place.
class FrameClock {
 public:
  virtual ~FrameClock() = default;
  virtual int64_t now_ns() = 0;
  // Returns at the deadline or later, never before.
  virtual void sleep_until_ns(int64_t deadline_ns) = 0;
};

// The system's monotonic clock. Sleeping to an absolute time means a late
// wake-up is not carried into the next frame's deadline. An input event
// (input_arrived(), from the keyboard's own thread) ends the sleep at once,
// and so does one that came since the previous sleep ended: the loop then
// reads it without waiting out the rest of the period. The deadlines stay
// where they were, so the loop still makes no more passes than its pace.
class MonotonicClock : public FrameClock {
 public:
  MonotonicClock();
  int64_t now_ns() override;
  void sleep_until_ns(int64_t deadline_ns) override;
  // Safe from any thread (not from a signal handler).
  static void input_arrived();

  uint64_t inputs_seen;  // input events counted when the last sleep ended
};

// Deadlines fall on exact multiples of the period from the first pass's
// start. A pass that ends past its deadline does not sleep, and the
// deadlines start again from that moment: the missed passes are not made
// up in a burst, which would flood peers with updates and jerk the tanks.
// With fps 0 the loop runs as fast as it can and the clock is never read.
class FramePacer {
 public:
  FramePacer(int fps, FrameClock &clock);

  // The moment the first pass starts; the deadlines count from here.
  void start();
  // Ends a pass: sleeps until its deadline. Loops call it just before they
  // read their input, so that a key pressed during the sleep waits at
  // most one period.
  void wait();
  // When the current pass should end; meaningless with fps 0.
  int64_t deadline_ns() const;

  int fps;
  FrameClock *clock;
  int64_t origin_ns;  // start of the first pass, or of the pass after an overrun
  int64_t passes;     // passes ended since origin_ns
};
