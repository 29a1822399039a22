// SPDX-License-Identifier: GPL-2.0-or-later
// The watch connection, both ways: on a member, a watcher's greeting
// (ZRXWATCH, ZRXWQ and a private game's ZRXPROOF) through WatchServe over
// loopback, where no input can be fed by a private game (its challenge is
// random, the answer an HMAC under a key the input does not know); on a
// watcher with a password, a member's bytes through WatchClient::poll,
// which answers a ZRXPASS, and the same bytes cut anywhere through a
// FeedReader of its own.
//
// Input: byte 0: bit 0 the member's side, bit 1 a private game (member)
// or a watcher in the line (watcher); byte 1: where the bytes are cut in
// two; the rest is what the other end sends.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/net_fuzz_support.h"
#include "net/watch.h"

namespace {

// Only loopback exists in the target's namespace.
constexpr uint16_t MEMBER_PORT = 27000;
constexpr uint16_t FAKE_MEMBER_PORT = 27100;

const PasswordKey &fuzz_key() {
  static PasswordKey key;
  if (!key.set) key.make("fuzzing");
  return key;
}

// Whatever the member sent back, read and dropped, so that it never waits.
void drain(int fd) {
  uint8_t buffer[4096];
  while (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
}

void send_all(int fd, const uint8_t *data, size_t n) {
  while (n > 0) {
    const ssize_t w = send(fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w <= 0) break;
    data += w;
    n -= size_t(w);
  }
}

void member_side(bool private_game, const uint8_t *data, size_t n, size_t cut) {
  // One server for the whole process: opening it again for every run
  // leaves its port unusable after some hundred thousand runs.
  static WatchServe *serve = nullptr;
  if (serve == nullptr) {
    serve = new WatchServe();
    if (!serve->open(MEMBER_PORT)) abort();
  }
  serve->password = private_game ? fuzz_key() : PasswordKey{};
  const int fd = connect_fresh(MEMBER_PORT, "fuzz watch");
  static const uint8_t view[REPLAY_NET_VIEW_SIZE] = {};
  uint32_t now = 100000;
  // Frames 1 and 2 get the two pieces; the later ones are past every wait.
  for (int frame = 0; frame < 5; ++frame) {
    if (frame == 1) send_all(fd, data, cut);
    if (frame == 2) {
      send_all(fd, data + cut, n - cut);
      shutdown(fd, SHUT_WR);
    }
    usleep(frame < 3 ? 200 : 0);
    if (serve->tend(now)) serve->feed(view, now, 1, now);
    if (private_game && serve->served() != 0) __builtin_trap();
    if (serve->in_line() > serve->served()) __builtin_trap();
    drain(fd);
    now += frame < 3 ? 60 : WATCH_GREETING_MS;
  }
  close(fd);
  // The server sees the watcher go before the next run comes (bounded).
  for (int i = 0; i < 50 && serve->served() + serve->in_line() > 0; ++i) {
    usleep(100);
    now += WATCH_GREETING_MS;
    serve->tend(now);
  }
}

void watcher_side(bool queued, const uint8_t *data, size_t n, size_t cut) {
  static WatchClient *client = new WatchClient();
  static int listener = -1;
  if (listener < 0) {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at = loopback_peer(FAKE_MEMBER_PORT);
    if (bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || listen(listener, 4) != 0) abort();
    client->password = fuzz_key();
  }
  client->offers[0] = WatchOffer{0x7F000001, WireWatchOffer{0x7F000001, 17501, FAKE_MEMBER_PORT, 8, 0, 1}};
  client->offer_count = 1;
  if (!client->connect(0, queued, 5000)) abort();
  const int member = accept(listener, nullptr, nullptr);
  if (member < 0) abort();
  FeedReader reader;
  send_all(member, data, cut);
  usleep(100);
  int got = client->poll(reader);
  if (got >= 0) {
    send_all(member, data + cut, n - cut);
    shutdown(member, SHUT_WR);
    usleep(100);
    for (int i = 0; i < 4 && got >= 0; ++i) got = client->poll(reader);
  }
  if (client->refusal != WatchRefusal::None && reader.frames > 0) __builtin_trap();
  drain(member);
  close(member);

  // The same bytes through a reader alone, a piece at a time.
  FeedReader alone;
  if (alone.take(data, int(cut)) >= 0) alone.take(data + cut, int(n - cut));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  isolate_network();
  fuzz_key();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  InputCursor in{data, size, 0};
  const uint8_t mode = in.byte();
  const uint8_t cut_at = in.byte();
  const uint8_t *rest;
  const size_t n = in.take(in.left() < 4096 ? in.left() : 4096, &rest);
  const size_t cut = n == 0 ? 0 : cut_at % (n + 1);
  if (mode & 1)
    member_side((mode & 2) != 0, rest, n, cut);
  else
    watcher_side((mode & 2) != 0, rest, n, cut);
  return 0;
}
