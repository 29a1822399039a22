// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Small helpers for the networking tests: free loopback ports and bounded
// waits. All traffic stays on 127.0.0.1.
#include <cstdint>
#include <functional>

// A port that was free a moment ago (type: 1 stream, 2 datagram).
uint16_t free_port(int type);

// Calls step until done() holds, for at most max_ms; returns done().
bool wait_until(const std::function<bool()> &done, const std::function<void()> &step,
                int max_ms = 2000);
