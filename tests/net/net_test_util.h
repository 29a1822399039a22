// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Small helpers for the networking tests: free loopback ports and bounded
// waits. All traffic stays on 127.0.0.1.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

// A port that was free a moment ago (type: 1 stream, 2 datagram).
uint16_t free_port(int type);

// Calls step until done() holds, for at most max_ms; returns done().
bool wait_until(const std::function<bool()> &done, const std::function<void()> &step,
                int max_ms = 2000);

// SIGUSR1 sent to the thread that makes this, every interval_ms from
// another thread, until it is destroyed (at most 2000 of them). The handler
// does nothing and is installed without SA_RESTART, so each signal cuts
// short whatever the thread waits in, as an operator's SIGUSR1 does to a
// computer player.
class SignalStorm {
 public:
  explicit SignalStorm(int interval_ms);
  ~SignalStorm();
  SignalStorm(const SignalStorm &) = delete;
  SignalStorm &operator=(const SignalStorm &) = delete;

  std::atomic<int> sent;

 private:
  struct sigaction old_action_;
  pthread_t target_;
  std::atomic<bool> stop_;
  std::thread sender_;
};
