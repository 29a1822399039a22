// SPDX-License-Identifier: GPL-2.0-or-later
// sound_probe RECORDING FROM_BYTE TO_BYTE EFFECT.wav...: says what a
// recording of the game's sound holds between two byte offsets.
//
// The recording is what ALSA's file plugin wrote: raw 16-bit signed
// little-endian stereo at the effects' own rate, so Allegro's mixer copies
// each effect sample for sample, scaled per channel by volume and pan.
// Walking forward from the recording's start, the first sample that is not
// exactly zero must be the start of one of the effects: the probe fits each
// effect there by least squares over its first 46 ms, or its first 12 ms
// when another sound begins that soon (one gain per channel, onsets a few
// samples either side since an effect's first samples may scale to zero),
// takes the best fit, subtracts the whole effect and goes on; the
// overlapping sound is then found in turn. Where an effect was taken away,
// what the mixer's rounding leaves counts as silence; everywhere else
// silence is exact zero.
//
// The walk starts at the recording's start rather than at FROM_BYTE, since
// an effect may already be sounding there (a power-up appearing just
// before the stretch of interest); only what begins in the stretch, or
// noise that reaches into it, is said.
//
// One line per finding, frames counted from the start of the recording:
//   EFFECT ONSET_FRAME GAIN_LEFT GAIN_RIGHT
//   noise FIRST_FRAME PEAK     (a sound that is none of the effects)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "assets/wave_decoder.h"
#include "tests/wave_samples.h"

namespace {

struct Template {
  std::string name;
  std::vector<double> s;
};

// Early samples of an effect may be scaled to nothing by a low volume.
constexpr int ONSET_SEARCH = 48;
// The mixer rounds; more than this left over after a fit is not rounding.
constexpr double RESIDUAL_LSB = 6.0;
// Spans fitted, longest first; each is long enough to tell any two
// effects apart.
const size_t FIT_FRAMES[] = {1024, 256};
// A fit must explain this share of the sound's energy.
constexpr double EXPLAINED = 0.97;

struct Fit {
  int effect = -1;
  long onset = 0;
  double gain[2] = {0, 0};
  double left_over = 1e300;  // residual energy / recorded energy over the span
};

using Channels = std::vector<double>[2];

// The effect and onset near `at` that explain the most of the first
// `span` frames there.
Fit best_fit(const Channels &rec, const std::vector<Template> &effects, long at, size_t span) {
  const long frames = static_cast<long>(rec[0].size());
  Fit best;
  for (size_t e = 0; e < effects.size(); ++e) {
    const Template &t = effects[e];
    for (long onset = at - ONSET_SEARCH; onset <= at + 2; ++onset) {
      if (onset < 0) continue;
      Fit fit;
      fit.effect = static_cast<int>(e);
      fit.onset = onset;
      double recorded = 0, residual = 0;
      for (int c = 0; c < 2; ++c) {
        double cross = 0, energy = 0, own = 0, sum_t = 0, sum_r = 0, n = 0;
        for (size_t k = 0; k < t.s.size() && k < span && onset + static_cast<long>(k) < frames; ++k) {
          const double r = rec[c][static_cast<size_t>(onset) + k];
          cross += r * t.s[k];
          energy += t.s[k] * t.s[k];
          own += r * r;
          sum_t += t.s[k];
          sum_r += r;
          n += 1;
        }
        // The mixer truncates each voice, which lowers every sample by
        // half a unit on average; over an effect's first few thousand
        // samples that offset, taken for part of the effect, would skew
        // the gain enough to leave a trace of the effect behind. The gain
        // is therefore fitted together with a constant offset, which
        // itself explains nothing.
        const double det = n * energy - sum_t * sum_t;
        fit.gain[c] = det > 0 ? (n * cross - sum_t * sum_r) / det : 0;
        recorded += own;
        residual += own - 2 * fit.gain[c] * cross + fit.gain[c] * fit.gain[c] * energy;
      }
      if (recorded <= 0) continue;
      fit.left_over = residual / recorded;
      if (fit.left_over < best.left_over) best = fit;
    }
  }
  return best;
}

// An effect placed in the recording at a frame.
struct Placed {
  const std::vector<double> *s;
  long onset;
};

// The gains that best explain one channel of `rec` over [lo, hi) as the
// sum of the placed effects plus a constant offset (the mixer's
// truncation, which lowers every sample by about half a unit per voice
// and would otherwise be taken for part of an effect). Least squares by
// the normal equations; there are only ever a few effects.
std::vector<double> joint_gains(const std::vector<double> &rec, const std::vector<Placed> &placed, long lo, long hi) {
  const size_t n = placed.size() + 1;  // the last unknown is the offset
  std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0));
  std::vector<double> x(n);
  for (long i = lo; i < hi; ++i) {
    for (size_t e = 0; e < placed.size(); ++e) {
      const long k = i - placed[e].onset;
      x[e] = k >= 0 && k < static_cast<long>(placed[e].s->size()) ? (*placed[e].s)[static_cast<size_t>(k)] : 0;
    }
    x[n - 1] = 1;
    const double r = rec[static_cast<size_t>(i)];
    for (size_t p = 0; p < n; ++p) {
      if (x[p] == 0) continue;
      for (size_t q = 0; q < n; ++q) a[p][q] += x[p] * x[q];
      a[p][n] += x[p] * r;
    }
  }
  for (size_t col = 0; col < n; ++col) {
    size_t pivot = col;
    for (size_t row = col + 1; row < n; ++row)
      if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
    std::swap(a[col], a[pivot]);
    if (a[col][col] == 0) continue;
    for (size_t row = 0; row < n; ++row) {
      if (row == col) continue;
      const double m = a[row][col] / a[col][col];
      for (size_t q = col; q <= n; ++q) a[row][q] -= m * a[col][q];
    }
  }
  std::vector<double> gains(placed.size());
  for (size_t e = 0; e < placed.size(); ++e) gains[e] = a[e][e] != 0 ? a[e][n] / a[e][e] : 0;
  return gains;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: sound_probe RECORDING FROM_BYTE TO_BYTE EFFECT.wav...\n");
    return 2;
  }
  const std::vector<unsigned char> raw = read_file_bytes(argv[1]);
  long from = std::atol(argv[2]) / 4, to = std::atol(argv[3]) / 4;
  const long frames = static_cast<long>(raw.size() / 4);
  if (to > frames) to = frames;
  if (from < 0) from = 0;
  std::vector<double> rec[2];
  for (int c = 0; c < 2; ++c) rec[c].resize(static_cast<size_t>(frames));
  for (long i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) {
      const unsigned char *p = &raw[static_cast<size_t>(4 * i + 2 * c)];
      rec[c][static_cast<size_t>(i)] = static_cast<int16_t>(p[0] | p[1] << 8);
    }

  std::vector<Template> effects;
  for (int a = 4; a < argc; ++a) {
    WaveFormat format;
    Template t;
    t.s = wave_samples(read_file_bytes(argv[a]), format);
    if (format.bits != 16 || format.channels != 1) {
      std::fprintf(stderr, "sound_probe: %s is not a mono 16-bit WAV\n", argv[a]);
      return 2;
    }
    t.name = argv[a];
    t.name = t.name.substr(t.name.find_last_of('/') + 1);
    t.name = t.name.substr(0, t.name.find('.'));
    effects.push_back(t);
  }

  const Channels original = {rec[0], rec[1]};
  // Frames an effect was taken away from; there the mixer's rounding may
  // leave a few units, elsewhere silence is exact.
  std::vector<bool> covered(static_cast<size_t>(frames), false);
  auto quiet = [&](long i) {
    const double l = rec[0][static_cast<size_t>(i)], r = rec[1][static_cast<size_t>(i)];
    if (l == 0 && r == 0) return true;
    return covered[static_cast<size_t>(i)] && std::fabs(l) <= RESIDUAL_LSB && std::fabs(r) <= RESIDUAL_LSB;
  };

  struct Finding {
    int effect;
    long onset;
    double gain[2];
  };
  std::vector<Finding> found;
  auto extent_end = [&](const Finding &f) {
    return std::min(frames, f.onset + static_cast<long>(effects[static_cast<size_t>(f.effect)].s.size()));
  };
  // Fits the gains of found[member] and of every effect it overlaps,
  // directly or through another, together over [their first frame,
  // limit), and makes the recording under them what is left once they
  // are taken away.
  auto refit = [&](size_t member, long limit) {
    std::vector<size_t> group = {member};
    long lo = found[member].onset, hi = extent_end(found[member]);
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t i = 0; i < found.size(); ++i) {
        if (std::find(group.begin(), group.end(), i) != group.end()) continue;
        if (found[i].onset < hi && extent_end(found[i]) > lo) {
          group.push_back(i);
          lo = std::min(lo, found[i].onset);
          hi = std::max(hi, extent_end(found[i]));
          grew = true;
        }
      }
    }
    std::vector<Placed> placed;
    for (size_t i : group) placed.push_back({&effects[static_cast<size_t>(found[i].effect)].s, found[i].onset});
    for (int c = 0; c < 2; ++c) {
      const std::vector<double> gains = joint_gains(original[c], placed, lo, std::min(hi, limit));
      for (long i = lo; i < hi; ++i) rec[c][static_cast<size_t>(i)] = original[c][static_cast<size_t>(i)];
      for (size_t g = 0; g < group.size(); ++g) {
        found[group[g]].gain[c] = gains[g];
        for (size_t k = 0; k < placed[g].s->size() && placed[g].onset + static_cast<long>(k) < hi; ++k)
          rec[c][static_cast<size_t>(placed[g].onset) + k] -= gains[g] * (*placed[g].s)[k];
      }
    }
  };

  // First the effects are found, walking forward. A gain found over a
  // short span may lean on a quieter effect beneath, so each new effect's
  // group is refitted over what was walked and the span just fitted (what
  // lies further on may hold effects not yet found); a stretch nothing
  // explains is stepped over for now.
  long at = 0;
  while (at < to) {
    if (quiet(at)) {
      ++at;
      continue;
    }
    Fit best;
    size_t fitted = 0;
    for (size_t span : FIT_FRAMES) {
      best = best_fit(rec, effects, at, span);
      fitted = span;
      if (best.effect >= 0 && best.left_over < 1.0 - EXPLAINED) break;
    }
    // An effect already taken away at that very onset is not found twice:
    // what is left there is no effect of its own.
    const bool again = std::any_of(found.begin(), found.end(),
                                   [&](const Finding &f) { return f.effect == best.effect && f.onset == best.onset; });
    if (best.effect >= 0 && best.left_over < 1.0 - EXPLAINED && !again) {
      found.push_back({best.effect, best.onset, {best.gain[0], best.gain[1]}});
      refit(found.size() - 1, std::max(at, best.onset) + static_cast<long>(fitted));
      for (long i = best.onset; i < extent_end(found.back()); ++i) covered[static_cast<size_t>(i)] = true;
      continue;
    }
    while (at < to && !quiet(at)) ++at;
  }

  // Then, every effect known, each group's gains are fitted over all its
  // samples, and whatever is left that is not silence is noise.
  for (size_t i = 0; i < found.size(); ++i) refit(i, frames);
  std::vector<std::pair<long, std::string>> lines;
  char line[160];
  for (const Finding &f : found)
    if (f.onset >= from) {
      std::snprintf(line, sizeof line, "%s %ld %.4f %.4f\n", effects[static_cast<size_t>(f.effect)].name.c_str(), f.onset,
                    f.gain[0], f.gain[1]);
      lines.emplace_back(f.onset, line);
    }
  for (at = 0; at < to;) {
    if (quiet(at)) {
      ++at;
      continue;
    }
    double peak = 0;
    const long first = at;
    for (; at < to && !quiet(at); ++at)
      peak = std::fmax(peak, std::fmax(std::fabs(rec[0][static_cast<size_t>(at)]), std::fabs(rec[1][static_cast<size_t>(at)])));
    if (at > from) {
      std::snprintf(line, sizeof line, "noise %ld %.0f\n", first, peak);
      lines.emplace_back(first, line);
    }
  }
  std::stable_sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  for (const auto &l : lines) std::fputs(l.second.c_str(), stdout);
  return 0;
}
