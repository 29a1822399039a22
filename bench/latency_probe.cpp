// SPDX-License-Identifier: GPL-2.0-or-later
// armorlink_latency_probe ADDR PORT ROUNDS [STAY_SECONDS]
// Joins the game at ADDR:PORT as a player (through the game's own network
// code), then presses arrow keys on that game's window (the focused one on the
// display named by DISPLAY, through the XTest extension as xdotool does, but
// from this process so that no program start is timed) and times, for each
// press, how long until
// this copy's received state shows the host's tank turned to the new
// direction, and until its position has changed. Prints one line per press
// and a summary with medians and 99th percentiles, then stays in the game
// STAY_SECONDS more (at most 600). With 0 rounds it is simply another player
// standing still. Every wait is bounded.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "net/net_state.h"

namespace {

double now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Presses (down) or releases a key on the display; true once sent.
bool send_key(Display *display, const char *keysym_name, bool down) {
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym_name));
  if (code == 0 || !XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime)) return false;
  XFlush(display);
  return true;
}

// Sleeps between pumps; the game under test shares the machine's cores.
void pause_us(long us) {
  timespec pause{0, us * 1000};
  nanosleep(&pause, nullptr);
}

// Pumps the network for ms milliseconds, every step_us microseconds.
void pump_for(NetState &net, double ms, long step_us) {
  const double end = now_ms() + ms;
  while (now_ms() < end) {
    net.pump();
    pause_us(step_us);
  }
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = size_t(p * double(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: armorlink_latency_probe ADDR PORT ROUNDS [STAY_SECONDS]\n");
    return 2;
  }
  const int rounds = std::max(0, std::min(std::atoi(argv[3]), 1000));
  const double stay_s = argc > 4 ? std::max(0.0, std::min(std::atof(argv[4]), 600.0)) : 0.0;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  NetState net(8);
  net.host_slot = 0;  // the game copy under test hosts its own game
  if (!net.join(argv[1], static_cast<uint16_t>(std::atoi(argv[2])), "Probe") || net.local_slot == net.host_slot) {
    std::fprintf(stderr, "probe: could not join %s:%s\n", argv[1], argv[2]);
    return 3;
  }
  const int target = net.host_slot;
  // Standing players spread along the arena's bottom, clear of the keys' tank.
  net.set_local_position(static_cast<uint16_t>(40 + 70 * (net.local_slot % 8)), 470);
  pump_for(net, 1500, 1000);               // admission settles, the spawn shield may pass

  Display *display = rounds > 0 ? XOpenDisplay(nullptr) : nullptr;
  if (rounds > 0 && display == nullptr) {
    std::fprintf(stderr, "probe: no display (DISPLAY=%s)\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
    return 4;
  }
  // Each press turns the tank away from where the previous one sent it.
  const char *keys[] = {"Right", "Down", "Left", "Up"};
  std::vector<double> turn_ms, move_ms, inject_ms;
  int lost = 0;
  for (int r = 0; r < rounds; ++r) {
    const char *key = keys[r % 4];
    int8_t dir0 = 0, facing0 = 0;
    uint16_t flags0 = 0, x0 = 0, y0 = 0;
    net.pump();
    net.get_tank_info(target, dir0, facing0, flags0);
    net.get_tank_position(target, x0, y0);
    const double t0 = now_ms();
    if (!send_key(display, key, true)) {
      std::fprintf(stderr, "probe: cannot press %s\n", key);
      return 4;
    }
    const double injected = now_ms() - t0;
    double turned = -1, moved = -1;
    while (now_ms() - t0 < 1000 && (turned < 0 || moved < 0)) {
      net.pump();
      pause_us(100);  // the measure's resolution
      int8_t dir = 0, facing = 0;
      uint16_t flags = 0, x = 0, y = 0;
      net.get_tank_info(target, dir, facing, flags);
      net.get_tank_position(target, x, y);
      const double t = now_ms() - t0;
      if (turned < 0 && (dir != dir0 || facing != facing0)) turned = t;
      if (moved < 0 && turned >= 0 && (x != x0 || y != y0)) moved = t;
    }
    send_key(display, key, false);
    std::printf("press %d %s turned_ms %.3f moved_ms %.3f sent_ms %.3f\n", r, key, turned, moved, injected);
    if (turned < 0) {
      ++lost;
    } else {
      turn_ms.push_back(turned);
      if (moved >= 0) move_ms.push_back(moved);
    }
    inject_ms.push_back(injected);
    pump_for(net, 40 + (r * 37) % 60, 1000);  // presses land at different points of a frame
  }
  if (rounds > 0)
    std::printf("summary presses %d lost %d turn_median_ms %.2f turn_p99_ms %.2f move_median_ms %.2f move_p99_ms %.2f "
              "send_median_ms %.3f\n",
              rounds, lost, percentile(turn_ms, 0.5), percentile(turn_ms, 0.99), percentile(move_ms, 0.5),
              percentile(move_ms, 0.99), percentile(inject_ms, 0.5));
  if (display != nullptr) XCloseDisplay(display);
  pump_for(net, stay_s * 1000.0, 5000);  // a keep-alive goes every 100 ms
  return rounds > 0 && lost == rounds ? 1 : 0;
}
