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
    uint8_t u[WIRE_UPDATE_LENGTH] = {};
    wire_build_piu(u + WIRE_UPDATE_PIU, "Player", 10, 3);
    wire_build_ppu(u + WIRE_UPDATE_PPU, 100, 120, 3, 1);
    wire_build_tiu(u + WIRE_UPDATE_TIU, 2, 2, 1);
    wire_build_tpu(u + WIRE_UPDATE_TPU, static_cast<uint16_t>(200 + i), 300);
    wire_build_puu(u + WIRE_UPDATE_PUU, 4, 0, 0);
    chunk.insert(chunk.end(), u, u + WIRE_UPDATE_LENGTH);
  }
  return chunk;
}

void BM_ParseSevenStateUpdates(benchmark::State &state) {
  NetState net(8);
  net.host_new_game(17501);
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
    wire_build_tpu(u + WIRE_UPDATE_TPU, ++x, 300);
    wire_build_puu(u + WIRE_UPDATE_PUU, 4, 0, 0);
    u[WIRE_UPDATE_END] = 0;
    benchmark::DoNotOptimize(u);
  }
}
BENCHMARK(BM_BuildStateUpdate);

}  // namespace
