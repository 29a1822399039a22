// SPDX-License-Identifier: GPL-2.0-or-later
// The suite's entry: runs the benchmarks as Google Benchmark always does,
// then prints each figure beside its floor from the same run. Medians of
// CPU time are used when the run repeats (bench/run asks for 9), since the
// machines are shared and wall time is noisy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Gathers the figures of a benchmark run and prints a table that sets chosen benchmarks against
// others from the same run. main hands Google Benchmark a FloorReporter, which prints as the
// console reporter does and also fills a map from run name to Measure. print_summary then walks
// FIGURES and looks up both names of a row in that map, so the strings there must match the
// registered names exactly, arguments included. Rows whose benchmarks did not run are dropped. A
// missed aim changes only the printed word, while a run stopped with an error makes the exit
// status 1.
struct Measure {
  double cpu = 0, real = 0;  // per iteration, in unit
  std::string unit;
  std::map<std::string, double> counters;
};

// The suffix must come from the same run as the number beside it, since the adjusted times are
// already scaled to that run's time_unit.
const char *unit_name(benchmark::TimeUnit u) {
  switch (u) {
    case benchmark::kNanosecond: return "ns";
    case benchmark::kMicrosecond: return "us";
    case benchmark::kMillisecond: return "ms";
    default: return "s";
  }
}

// Keeps the median of each benchmark (or its only run) while the console
// reporter prints as usual.
class FloorReporter : public benchmark::ConsoleReporter {
 public:
  // Keyed by function name, plus "/" and the arguments if there are some, for example
  // "BM_FrameScaled/2". A later run with the same key replaces the earlier one.
  std::map<std::string, Measure> results;
  // Runs stopped by SkipWithError (a correctness guard that failed): name
  // and message. Any of them fails the whole run.
  std::vector<std::string> errors;

  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs) {
      if (r.error_occurred) {
        errors.push_back(r.benchmark_name() + ": " + r.error_message);
        continue;
      }
      // With repetitions the library reports each repetition and then aggregates such as mean,
      // median and stddev; only the median passes here. With 9 repetitions the plain runs carry
      // repetitions == 9 and fail the second test, so they cannot overwrite the median.
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
      if (!median && !single) continue;
      Measure m;
      m.cpu = r.GetAdjustedCPUTime();
      m.real = r.GetAdjustedRealTime();
      m.unit = unit_name(r.time_unit);
      for (const auto &c : r.counters) m.counters[c.first] = c.second.value;
      // benchmark_name() would add "_median" to an aggregate's name, and the key would then miss
      // the names in FIGURES.
      results[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] = m;
    }
  }
};

// An aim of 0 means no verdict: such a row still prints its time, and its ratio when it has a
// floor.
struct Figure {
  const char *what;
  const char *benchmark;
  const char *floor;  // null: compared with an absolute aim
  double aim;         // largest ratio to the floor, or largest time in the benchmark's unit
  const char *aim_text;
};

// aim_text is only printed, so it has to be kept in step with aim by hand. The test is inclusive
// for a ratio and strict for an absolute time, hence "<= 0.5" but "< 30 ms".
const Figure FIGURES[] = {
    {"start-up: data.dat and the whole catalogue", "BM_CatalogueFromFile", nullptr, 30, "< 30 ms"},
    {"332 decodes: ours / Allegro's load_bmp", "BM_DecodeCatalogueSet/ours", "BM_DecodeCatalogueSet/allegro", 0.5, "<= 0.5"},
    {"332 decodes: ours / stb_image", "BM_DecodeCatalogueSet/ours", "BM_DecodeCatalogueSet/stb_image", 0, "-"},
    {"frame (playfield) / two 800x600 copies", "BM_Frame", "BM_TwoFullCopies", 3, "<= 3"},
    {"frame (rankings) / two 800x600 copies", "BM_FrameRankings", "BM_TwoFullCopies", 3, "<= 3"},
    {"frame at 2x / copying its 2x dirty area", "BM_FrameScaled/2", "BM_ScaledDirtyCopyFloor/2", 2, "<= 2"},
    {"frame at 3x / copying its 3x dirty area", "BM_FrameScaled/3", "BM_ScaledDirtyCopyFloor/3", 2, "<= 2"},
    {"its enlarged copy at 2x / the same, plain", "BM_FlushScaled/2", "BM_ScaledDirtyCopyFloor/2", 2, "<= 2"},
    {"its enlarged copy at 3x / the same, plain", "BM_FlushScaled/3", "BM_ScaledDirtyCopyFloor/3", 2, "<= 2"},
    {"800x600 enlarged 2x: scaler / stretch_blit", "BM_ScaleArea/2", "BM_StretchBlit/2", 0, "-"},
    {"800x600 enlarged 3x: scaler / stretch_blit", "BM_ScaleArea/3", "BM_StretchBlit/3", 0, "-"},
    {"800x600 enlarged 4x: scaler / stretch_blit", "BM_ScaleArea/4", "BM_StretchBlit/4", 0, "-"},
    {"800x600 enlarged 2x: scaler / plain copy", "BM_ScaleArea/2", "BM_EnlargedPlainCopy/2", 2, "<= 2"},
    {"800x600 enlarged 3x: scaler / plain copy", "BM_ScaleArea/3", "BM_EnlargedPlainCopy/3", 2, "<= 2"},
    {"800x600 enlarged 4x: scaler / plain copy", "BM_ScaleArea/4", "BM_EnlargedPlainCopy/4", 2, "<= 2"},
    {"20 px status string / blend of its coverage", "BM_StatusString20px", "BM_StatusString20pxBlendFloor", 1.5, "<= 1.5"},
    {"status panel / blend of its coverage", "BM_StatusPanel", "BM_StatusPanelBlendFloor", 1.5, "<= 1.5"},
    {"one 32x32 masks_overlap", "BM_MasksOverlap32", nullptr, 0, "-"},
    {"a frame's collision tests", "BM_FrameCollisionTests", nullptr, 0, "-"},
    {"build one state update", "BM_BuildStateUpdate", nullptr, 0, "-"},
    {"parse seven state updates", "BM_ParseSevenStateUpdates", nullptr, 0, "-"},
    {"state update over loopback / raw TCP", "BM_LoopbackStateUpdate", "BM_LoopbackRawTcpFloor", 0, "-"},
};

void print_summary(const std::map<std::string, Measure> &results) {
  std::printf("\nFigures beside their floors (median CPU time per iteration; wall time in brackets)\n");
  std::printf("%-46s %22s %22s %7s %8s %s\n", "figure", "time", "floor", "ratio", "aim", "");
  for (const Figure &f : FIGURES) {
    auto it = results.find(f.benchmark);
    // A filtered run, or a build without stb_image, therefore just shows fewer rows.
    if (it == results.end()) continue;
    const Measure &m = it->second;
    char time[64], floor[64] = "", ratio[16] = "", verdict[16] = "";
    std::snprintf(time, sizeof time, "%.3g %s (%.3g)", m.cpu, m.unit.c_str(), m.real);
    bool met = true;
    if (f.floor != nullptr) {
      auto fl = results.find(f.floor);
      if (fl == results.end()) continue;
      std::snprintf(floor, sizeof floor, "%.3g %s (%.3g)", fl->second.cpu, fl->second.unit.c_str(), fl->second.real);
      // The times are divided as they stand, with no unit conversion, so a benchmark and its floor
      // must be registered with the same unit. 6 ms over 12 ms gives 0.50, which meets an aim of
      // 0.5.
      const double r = fl->second.cpu > 0 ? m.cpu / fl->second.cpu : 0;
      std::snprintf(ratio, sizeof ratio, "%.2f", r);
      if (f.aim > 0) met = r <= f.aim;
    } else if (f.aim > 0) {
      met = m.cpu < f.aim;
    }
    if (f.aim > 0) std::snprintf(verdict, sizeof verdict, "%s", met ? "met" : "MISSED");
    std::printf("%-46s %22s %22s %7s %8s %s\n", f.what, time, floor, ratio, f.aim_text, verdict);
  }
  // This figure is a counter on BM_Frame and not a time, so it cannot be a row of FIGURES. Its aim
  // is exactly zero.
  auto frame = results.find("BM_Frame");
  if (frame != results.end() && frame->second.counters.count("allocs_per_frame"))
    std::printf("%-46s %22.3g %22s %7s %8s %s\n", "allocations per steady frame",
                frame->second.counters.at("allocs_per_frame"), "", "", "0",
                frame->second.counters.at("allocs_per_frame") == 0 ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char **argv) {
  // Initialize takes the library's own flags out of argv, so whatever the next check still finds
  // is unknown.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FloorReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  print_summary(reporter.results);
  if (!reporter.errors.empty()) {
    std::printf("\n%zu benchmark run(s) stopped with an error:\n", reporter.errors.size());
    for (const std::string &e : reporter.errors) std::printf("  %s\n", e.c_str());
    return 1;
  }
  return 0;
}
