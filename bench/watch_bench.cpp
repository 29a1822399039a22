// SPDX-License-Identifier: GPL-2.0-or-later
// What watchers cost the member that serves them, and how far behind the
// players a watcher's picture is. One iteration is one feed period
// (WATCH_FEED_MS of play): the member tends its server and sends the
// frame, and the watchers read it (outside the timing: their work is
// theirs). The view changes as in a game of eight moving tanks with shots.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "net/watch.h"

namespace {

// A member's server on loopback with n greeted watchers.
struct Served {
  WatchServe serve;
  std::vector<WatchClient *> clients;
  std::vector<FeedReader *> readers;
  uint32_t now = 100000;
  bool ok = false;
  explicit Served(int n) {
    uint16_t port = 0;
    for (uint16_t p = 27710; p < 27800 && port == 0; p += 7)
      if (serve.open(p)) port = p;
    if (port == 0) return;
    for (int i = 0; i < n; ++i) {
      WatchClient *c = new WatchClient();
      c->offers[0] = WatchOffer{0x7F000001, WireWatchOffer{0x7F000001, 17501, port, 8, 0, 0}};
      c->offer_count = 1;
      if (!c->connect(0)) {
        delete c;
        return;
      }
      clients.push_back(c);
      readers.push_back(new FeedReader());
    }
    for (int i = 0; i < 400 && serve.served() < n; ++i) {
      now += 5;
      serve.tend(now);
      usleep(1000);
    }
    ok = serve.served() == n;
  }
  ~Served() {
    for (WatchClient *c : clients) delete c;
    for (FeedReader *r : readers) delete r;
  }
  void read_all() {
    for (size_t i = 0; i < clients.size(); ++i) clients[i]->poll(*readers[i]);
  }
};

// A view as the network keeps one for eight players, moved a step: each
// tank's place and its shot's (the bytes where a capture keeps them vary;
// what matters is how many change).
void step_view(uint8_t *view, int frame) {
  for (int s = 0; s < 8; ++s) {
    uint8_t *slot = view + 64 + s * 120;
    const uint16_t x = uint16_t(100 + (frame * 3 + s * 40) % 400), y = uint16_t(100 + (frame * 2 + s * 30) % 300);
    std::memcpy(slot, &x, 2);
    std::memcpy(slot + 2, &y, 2);
    const uint16_t sx = uint16_t(x + 20), sy = uint16_t(y + 5);
    std::memcpy(slot + 12, &sx, 2);
    std::memcpy(slot + 14, &sy, 2);
  }
  const uint32_t t = uint32_t(frame) * WATCH_FEED_MS;
  std::memcpy(view + 4, &t, 4);
}

// Range: watchers served. Counters: core_pct, the share of one core the
// member spends serving (CPU time per period over the period); bytes_per_s,
// what one watcher receives a second.
void BM_ServeWatchers(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  Served served(n);
  if (!served.ok) {
    state.SkipWithError("no loopback watch server");
    return;
  }
  std::vector<uint8_t> view(REPLAY_NET_VIEW_SIZE, 0), last(REPLAY_NET_VIEW_SIZE, 0), changes(REPLAY_NET_DIFF_MAX);
  // The first frame is a whole view, once per watcher: not the steady cost.
  step_view(view.data(), 0);
  served.serve.feed(view.data(), served.now, uint8_t(n), served.now);
  served.read_all();
  last = view;
  int frame = 1;
  int64_t bytes = 0;
  for (auto _ : state) {
    step_view(view.data(), frame++);
    served.now += WATCH_FEED_MS;
    if (served.serve.tend(served.now)) served.serve.feed(view.data(), served.now, uint8_t(n), served.now);
    state.PauseTiming();
    bytes += WIRE_XFEED.length + replay_diff_views(last.data(), view.data(), changes.data());
    last = view;
    served.read_all();
    state.ResumeTiming();
  }
  if (served.serve.served() != n) state.SkipWithError("a watcher was dropped");
  const double periods = double(state.iterations());
  // kIsRate divides by the CPU seconds; inverted, seconds of CPU per
  // second of play, in percent.
  state.counters["core_pct"] =
      benchmark::Counter(periods * WATCH_FEED_MS / 1000.0 / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["bytes_per_s"] = double(bytes) / periods * (1000.0 / WATCH_FEED_MS);
}
BENCHMARK(BM_ServeWatchers)->Arg(1)->Arg(16)->Iterations(2000);

// From the member's feed of a frame to the watcher holding it, wall time
// over loopback; the picture's lag is this, plus up to one feed period
// before the frame goes, plus the watcher's own frame before it is drawn.
void BM_WatchFeedTransit(benchmark::State &state) {
  Served served(1);
  if (!served.ok) {
    state.SkipWithError("no loopback watch server");
    return;
  }
  std::vector<uint8_t> view(REPLAY_NET_VIEW_SIZE, 0);
  int frame = 0;
  FeedReader &reader = *served.readers[0];
  double worst_ms = 0;
  for (auto _ : state) {
    step_view(view.data(), frame++);
    served.now += WATCH_FEED_MS;
    const uint32_t before = reader.frames;
    const auto sent = std::chrono::steady_clock::now();
    served.serve.tend(served.now);
    served.serve.feed(view.data(), served.now, 1, served.now);
    for (int i = 0; i < 100000 && reader.frames == before; ++i) served.clients[0]->poll(reader);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
    if (ms > worst_ms) worst_ms = ms;
  }
  // The longest: a change just after a frame went waits a whole period,
  // then the longest transit seen, then a frame of the watcher's at the default 100 fps.
  state.counters["transit_ms_worst"] = worst_ms;
  state.counters["lag_ms_worst"] = double(WATCH_FEED_MS) + worst_ms + 1000.0 / 100.0;
}
BENCHMARK(BM_WatchFeedTransit)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
