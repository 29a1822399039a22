// SPDX-License-Identifier: GPL-2.0-or-later
// Recording: one frame of a practice game with eight computer-driven tanks
// (slot 0 too), headless, through the frame code, with and without a
// recording open; the file a 10-minute game of eight makes; and the time a
// seek across it takes (the viewer runs the frames from the start without
// drawing). Frames are 10 ms apart, the default pace. With
// ARMORLINK_BENCH_REPLAY=FILE, a seek across that recording too (such as
// the LAN game of eight that bench/replay_figure.sh keeps).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/frame_loop.h"
#include "app/net_link.h"
#include "app/practice.h"
#include "app/recorded_feed.h"
#include "bench/bench_support.h"
#include "bots/computer_players.h"
#include "game/game.h"
#include "replay/replay_reader.h"
#include "replay/replay_writer.h"

namespace {

// The computer drives every tank; each frame goes to the recording when
// one is open.
class BotFeed : public FrameFeed {
 public:
  BotFeed(ComputerPlayers &brains, uint32_t start, ReplayWriter *recording)
      : brains(brains), clock(start), recording(recording) {}
  uint32_t now(const Game &) override {
    clock += 10;
    frame = ReplayFrameIn{};
    frame.now = clock;
    frame.wall = 1797000000u + clock / 1000;
    return clock;
  }
  void inputs(const Game &game, uint32_t now, TankInput *inputs) override {
    brains.decide(game, now, inputs);
    for (int s = 0; s < GAME_PLAYERS; ++s) frame.input[s] = pack_tank_input(inputs[s]);
  }
  uint32_t wall() override { return frame.wall; }
  int chat_key() override { return -1; }
  void frame_done() override {
    if (recording != nullptr) recording->add_frame(frame);
  }
  ComputerPlayers &brains;
  uint32_t clock;
  ReplayWriter *recording;
  ReplayFrameIn frame{};
};

const uint32_t SEED = 20261216;
const uint32_t SETUP_MS = 30000, START_MS = 30010;

ReplayHeader header() {
  ReplayHeader h{};
  h.version = REPLAY_VERSION;
  h.kind = REPLAY_KIND_PRACTICE;
  h.computers = 7;
  h.level = uint8_t(BotLevel::Hard);
  h.seed = SEED;
  h.setup_ms = SETUP_MS;
  h.start_ms = START_MS;
  h.wall_start = 1797000000;
  std::snprintf(h.name, sizeof h.name, "%s", "Bench");
  return h;
}

// A practice game of eight as set up for play and for a replay.
struct Session {
  Game game;
  NetLink link{game};
  FrameRunner *runner = nullptr;
  Session() {
    PracticeStart start{SEED, 7, BotLevel::Hard, "Bench", SETUP_MS};
    set_up_practice(game, link, start);
    game.computer[0] = true;
    runner = new FrameRunner(game, link, false, false);
    runner->seeded = true;
    runner->seed = SEED;
    runner->begin(START_MS);
  }
  ~Session() { delete runner; }
};

const char *recording_path() {
  static char path[64];
  std::snprintf(path, sizeof path, "/tmp/armorlink-bench-%d.alr", int(getpid()));
  return path;
}

void frames(benchmark::State &state, bool recording) {
  if (!bench_assets()) {
    state.SkipWithError("data.dat missing or incomplete (build the data target)");
    return;
  }
  Session s;
  ComputerPlayers brains(SEED, BotLevel::Hard);
  for (int slot = 0; slot < GAME_PLAYERS; ++slot) brains.set_level(slot, BotLevel::Hard);
  brains.prepare_arena(s.game);
  ReplayWriter writer;
  if (recording && !writer.open(recording_path(), header())) {
    state.SkipWithError("cannot write the recording");
    return;
  }
  BotFeed feed(brains, START_MS, recording ? &writer : nullptr);
  for (int i = 0; i < 200; ++i) s.runner->run(feed, false);
  const long allocations = bench_allocations();
  for (auto _ : state) s.runner->run(feed, false);
  if (allocations >= 0)
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(bench_allocations() - allocations) / double(state.iterations()));
  writer.close();
  std::remove(recording_path());
}

void BM_GameFrame(benchmark::State &state) { frames(state, false); }
void BM_GameFrameRecorded(benchmark::State &state) { frames(state, true); }

// Ten minutes of eight tanks into a file, then read back and run again
// from the start to its last frame, as a seek to the end does.
void BM_TenMinutesOfEight(benchmark::State &state) {
  if (!bench_assets()) {
    state.SkipWithError("data.dat missing or incomplete (build the data target)");
    return;
  }
  double bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    uint64_t played_hits = 0;
    {
      Session s;
      ComputerPlayers brains(SEED, BotLevel::Hard);
      for (int slot = 0; slot < GAME_PLAYERS; ++slot) brains.set_level(slot, BotLevel::Hard);
      brains.prepare_arena(s.game);
      ReplayWriter writer;
      if (!writer.open(recording_path(), header())) {
        state.SkipWithError("cannot write the recording");
        return;
      }
      BotFeed feed(brains, START_MS, &writer);
      for (int i = 0; i < 60000; ++i) s.runner->run(feed, false);
      writer.close();
      bytes = double(writer.bytes_written);
      for (int slot = 0; slot < GAME_PLAYERS; ++slot) played_hits = played_hits * 1000 + s.game.tank(slot).hits;
    }
    state.ResumeTiming();
    // The seek: read the file, set the game up, run every frame.
    ReplayReader reader;
    if (!reader.load_file(recording_path())) {
      state.SkipWithError(reader.message);
      return;
    }
    Session s;
    RecordedFeed feed(reader);
    while (feed.index < reader.frame_count) s.runner->run(feed, false);
    uint64_t replayed_hits = 0;
    for (int slot = 0; slot < GAME_PLAYERS; ++slot) replayed_hits = replayed_hits * 1000 + s.game.tank(slot).hits;
    if (replayed_hits != played_hits) state.SkipWithError("the replay's scores differ from the game's");
  }
  state.counters["file_bytes"] = bytes;
  std::remove(recording_path());
}

// ARMORLINK_BENCH_REPLAY=FILE: a seek across that recording (any kind),
// as the viewer makes it: read, set up, every frame run without drawing.
void BM_SeekAcrossFile(benchmark::State &state, const char *path) {
  if (!bench_assets()) {
    state.SkipWithError("data.dat missing or incomplete (build the data target)");
    return;
  }
  uint32_t frames = 0;
  for (auto _ : state) {
    ReplayReader reader;
    if (!reader.load_file(path)) {
      state.SkipWithError(reader.message);
      return;
    }
    Game game;
    NetLink link(game);
    RecordedFeed feed(reader);
    set_up_replay(game, link, feed);
    FrameRunner runner(game, link, false, false);
    runner.seeded = true;
    runner.seed = reader.header.seed;
    runner.begin(reader.header.start_ms);
    while (feed.index < reader.frame_count) runner.run(feed, false);
    frames = reader.frame_count;
  }
  state.counters["frames"] = frames;
}

const bool seek_registered = [] {
  const char *path = std::getenv("ARMORLINK_BENCH_REPLAY");
  if (path != nullptr && path[0] != '\0')
    benchmark::RegisterBenchmark("BM_SeekAcrossFile", BM_SeekAcrossFile, path)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  return true;
}();

}  // namespace

BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameRecorded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TenMinutesOfEight)->Unit(benchmark::kMillisecond)->Iterations(1);
