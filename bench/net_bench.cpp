// SPDX-License-Identifier: GPL-2.0-or-later
// The network's share of a frame: parsing received state updates and
// building the local one.
#include <benchmark/benchmark.h>

#include <vector>

#include "net/net_state.h"

namespace {

// Seven players' state updates in one chunk, as a full game's frame brings.
std::vector<uint8_t> seven_updates() {
  std::vector<uint8_t> chunk;
  for (int i = 0; i < 7; ++i) {
    // Zeroing the buffer also sets every byte the five builders leave alone, so the end byte at
    // WIRE_UPDATE_END needs no separate write here.
    uint8_t u[WIRE_UPDATE_LENGTH] = {};
    wire_build_piu(u + WIRE_UPDATE_PIU, "Player", 10, 3);
    wire_build_ppu(u + WIRE_UPDATE_PPU, 100, 120, 3, 1);
    wire_build_tiu(u + WIRE_UPDATE_TIU, 2, 2, 1);
    // Only x differs between the updates, running from 200 to 206.
    wire_build_tpu(u + WIRE_UPDATE_TPU, static_cast<uint16_t>(200 + i), 300);
    wire_build_puu(u + WIRE_UPDATE_PUU, 4, 0, 0);
    chunk.insert(chunk.end(), u, u + WIRE_UPDATE_LENGTH);
  }
  return chunk;
}

void BM_ParseSevenStateUpdates(benchmark::State &state) {
  NetState net(8);
  net.host_new_game(17501);
  // The slot is filled in by hand instead of through a join, with the same connection number, 1,
  // that parse_chunk is given below, so only parsing is timed and no peer is needed.
  net.slots[1].state = SlotState::Remote;
  net.slots[1].connection = 1;
  std::vector<uint8_t> chunk = seven_updates();
  for (auto _ : state) {
    net.parse_chunk(1, chunk.data(), static_cast<int>(chunk.size()));
    benchmark::DoNotOptimize(net.slots[1].x);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chunk.size()));
}
BENCHMARK(BM_ParseSevenStateUpdates);

void BM_ParseGarbage(benchmark::State &state) {
  NetState net(8);
  net.host_new_game(17501);
  // A full NET_CHUNK of one repeated letter, with nothing in it from the wire builders.
  std::vector<uint8_t> chunk(NET_CHUNK, 'Z');
  for (auto _ : state) net.parse_chunk(2, chunk.data(), static_cast<int>(chunk.size()));
  state.SetBytesProcessed(state.iterations() * NET_CHUNK);
}
BENCHMARK(BM_ParseGarbage);

void BM_BuildStateUpdate(benchmark::State &state) {
  uint8_t u[WIRE_UPDATE_LENGTH];
  uint16_t x = 0;
  for (auto _ : state) {
    wire_build_piu(u + WIRE_UPDATE_PIU, "Player", 10, 3);
    wire_build_ppu(u + WIRE_UPDATE_PPU, 100, 120, 3, 1);
    wire_build_tiu(u + WIRE_UPDATE_TIU, 2, 2, 1);
    // x changes on each pass, so no two successive updates are the same; as a uint16_t it wraps
    // from 65535 to 0.
    wire_build_tpu(u + WIRE_UPDATE_TPU, ++x, 300);
    wire_build_puu(u + WIRE_UPDATE_PUU, 4, 0, 0);
    // This buffer starts uninitialised, unlike the one in seven_updates, so the end byte has to be
    // written explicitly.
    u[WIRE_UPDATE_END] = 0;
    benchmark::DoNotOptimize(u);
  }
}
BENCHMARK(BM_BuildStateUpdate);

}  // namespace

// One state update from one game copy to another over loopback, both in
// this process: the joiner moves and pumps, the host pumps until the new
// position is in its table. Its floor is the same number of bytes sent and
// received over a plain loopback TCP connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

sockaddr_in loopback_address(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A port that was free a moment ago.
uint16_t free_port(int type) {
  const int fd = socket(AF_INET, type, 0);
  sockaddr_in a = loopback_address(0);
  socklen_t n = sizeof a;
  uint16_t port = 0;
  // Binding to port 0 lets the system pick a port, and getsockname reads back which one. If either
  // call fails, the result stays 0.
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

void BM_LoopbackStateUpdate(benchmark::State &state) {
  const uint16_t port = free_port(SOCK_STREAM);
  NetState host(8);
  host.broadcast_port = free_port(SOCK_DGRAM);
  host.host_new_game(port);
  host.start_listening(port);
  host.set_local_info("Host", 0, 0);
  NetState joiner(8);
  joiner.host_slot = 0;
  std::atomic<bool> joined{false};
  // join runs on the main thread while the host has to be pumped to admit the joiner, so a second
  // thread does that. It stops once joined is set, or after 5000 pumps with a 1 ms sleep each.
  std::thread admit([&] {
    for (int i = 0; i < 5000 && !joined; ++i) {
      host.pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const bool ok = joiner.join("127.0.0.1", port, "Joiner");
  joined = true;
  // The thread must end before the main thread pumps the host itself, and before the early return
  // below, since destroying a joinable std::thread ends the program.
  admit.join();
  if (!ok || joiner.local_slot >= 8) {
    state.SkipWithError("could not join over loopback");
    return;
  }
  const int slot = joiner.local_slot;
  uint16_t x = 100;
  long pumps = 0;
  for (auto _ : state) {
    // x alternates between 101 and 100, so the host's table still holds the other value when the
    // wait begins. A repeated value would end the wait without any update having arrived.
    x = x == 100 ? 101 : 100;
    joiner.set_local_position(x, 200);
    joiner.pump();
    // spin limits the wait of one iteration, while pumps adds up over the whole run for the
    // average below.
    for (int spin = 0; host.slots[slot].x != x && spin < 10000000; ++spin, ++pumps) host.pump();
    if (host.slots[slot].x != x) {
      state.SkipWithError("the update never arrived");
      break;
    }
  }
  state.counters["host_pumps"] = benchmark::Counter(double(pumps) / double(state.iterations()));
}

void BM_LoopbackRawTcpFloor(benchmark::State &state) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback_address(0);
  socklen_t n = sizeof a;
  bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
  // This replaces port 0 in the address with the port actually assigned, which connect then uses.
  getsockname(listener, reinterpret_cast<sockaddr *>(&a), &n);
  listen(listener, 1);
  const int sender = socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  // Without TCP_NODELAY, small sends could be held back to be coalesced, and the floor would
  // include that delay.
  setsockopt(sender, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (connect(sender, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    state.SkipWithError("no loopback connection");
    close(sender);
    close(listener);
    return;
  }
  // The kernel completes the connection from the listen queue, so connect can return before accept
  // is called and one thread can play both ends.
  const int receiver = accept(listener, nullptr, nullptr);
  uint8_t update[WIRE_UPDATE_LENGTH] = {};
  uint8_t got[WIRE_UPDATE_LENGTH];
  for (auto _ : state) {
    if (send(sender, update, sizeof update, 0) != ssize_t(sizeof update)) {
      state.SkipWithError("send failed");
      break;
    }
    size_t have = 0;
    // TCP is a byte stream, so one update may arrive in several pieces; have marks where the next
    // piece goes. A result of 0 or less means a closed connection or an error, and ends the loop
    // short.
    for (int tries = 0; have < sizeof got && tries < 1000; ++tries) {
      const ssize_t r = recv(receiver, got + have, sizeof got - have, 0);
      if (r <= 0) break;
      have += size_t(r);
    }
    if (have != sizeof got) {
      state.SkipWithError("recv failed");
      break;
    }
  }
  close(receiver);
  close(sender);
  close(listener);
}

}  // namespace

// Both report in microseconds, so the game's update and its raw TCP floor can be read side by
// side.
BENCHMARK(BM_LoopbackStateUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoopbackRawTcpFloor)->Unit(benchmark::kMicrosecond);
