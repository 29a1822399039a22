// SPDX-License-Identifier: GPL-2.0-or-later
// The watch extension's streams, both ends: a member's watch server
// (WatchServe) reading a watcher's "ZRXWATCH" and "ZRXWQ" over a real
// loopback connection and feeding it, its "ZRXWPL" places included; and a
// watcher's FeedReader taking "ZRXFEED" frames and "ZRXWPL" places cut
// into arbitrary chunks.
//
// Input: byte 0 bit 0 set for the member's side, which sends the rest as
// the watcher's bytes; else chunks for the reader, each a 16-bit length
// and that many bytes.
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/net_fuzz_support.h"
#include "net/watch.h"

namespace {

constexpr uint16_t WATCH_PORT = 31001;

WatchServe &shared_server() {
  static WatchServe *serve = nullptr;
  if (serve == nullptr) {
    serve = new WatchServe();
    if (!serve->open(WATCH_PORT)) abort();
  }
  return *serve;
}

FeedReader &shared_reader() {
  static FeedReader *reader = new FeedReader();
  return *reader;
}

uint32_t clock_ms = 1;

void serve(const uint8_t *bytes, size_t n) {
  WatchServe &serve = shared_server();
  const int fd = connect_fresh(WATCH_PORT, "fuzz watch_feed");
  // The stream stays open while the frames run: a watcher that ended its
  // side would be dropped before it is fed or told its place.
  while (n > 0) {
    const ssize_t w = send(fd, bytes, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w <= 0) break;
    bytes += w;
    n -= size_t(w);
  }
  static uint8_t view[REPLAY_NET_VIEW_SIZE];
  for (int frame = 0; frame < 4; ++frame) {
    clock_ms += WATCH_FEED_MS;
    view[frame % REPLAY_NET_VIEW_SIZE] = uint8_t(view[frame % REPLAY_NET_VIEW_SIZE] + 1);
    if (serve.tend(clock_ms)) serve.feed(view, clock_ms, 1, clock_ms);
    if (serve.served() > WATCH_SERVE_MAX || serve.in_line() > serve.served()) __builtin_trap();
    for (int i = 0; i < WATCH_SERVE_MAX; ++i)
      if (serve.place_of(i) > serve.in_line()) __builtin_trap();
  }
  close(fd);
  // The server sees the watcher go (or its greeting time run out) and
  // frees its entry: no run leaves one taken for the next.
  for (int frame = 0; frame < 2; ++frame) {
    clock_ms += WATCH_GREETING_MS;
    serve.tend(clock_ms);
  }
}

void read_feed(InputCursor &in) {
  FeedReader &reader = shared_reader();
  reader.reset();
  reader.frames = 0;
  while (in.left() > 0) {
    const size_t wanted = in.u16() % (WIRE_XFEED.length + 2 * REPLAY_NET_VIEW_SIZE);
    const uint8_t *chunk;
    const size_t n = in.take(wanted, &chunk);
    const int frames = reader.take(chunk, int(n));
    if (frames < -1) __builtin_trap();
    if (frames < 0) break;  // the watcher drops such a feed
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  isolate_network();
  shared_server();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  InputCursor in{data, size, 0};
  if (in.byte() & 1) {
    const uint8_t *rest;
    const size_t n = in.take(in.left(), &rest);
    serve(rest, n);
  } else {
    read_feed(in);
  }
  return 0;
}
