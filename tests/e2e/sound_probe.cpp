// sound_probe RECORDING FROM_BYTE TO_BYTE EFFECT.wav...: says what a
// recording of the game's sound holds between two byte offsets.
//
// The recording is what ALSA's file plugin wrote: raw 16-bit signed
// little-endian stereo at the effects' own rate, so Allegro's mixer copies
// each effect sample for sample, scaled per channel by volume and pan.
// Walking forward, the first sample that is not exactly zero must be the
// start of one of the effects: the probe fits each effect there by least
// squares over its first 46 ms, or its first 12 ms when another sound
// begins that soon (one gain per channel, onsets a few samples either side
// since an effect's first samples may scale to zero), takes the best fit,
// subtracts the whole effect and goes on; the overlapping sound is then
// found in turn.
//
// One line per finding, frames counted from the start of the recording:
//   EFFECT ONSET_FRAME GAIN_LEFT GAIN_RIGHT
//   noise FIRST_FRAME PEAK     (a sound that is none of the effects)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/wave_decoder.h"

namespace {

struct Template {
  std::string name;
  std::vector<double> s;
  double energy = 0;
};

std::vector<unsigned char> read_file(const char *path) {
  std::vector<unsigned char> out;
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return out;
  unsigned char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return out;
}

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
        double cross = 0, energy = 0, own = 0;
        for (size_t k = 0; k < t.s.size() && k < span && onset + static_cast<long>(k) < frames; ++k) {
          const double r = rec[c][static_cast<size_t>(onset) + k];
          cross += r * t.s[k];
          energy += t.s[k] * t.s[k];
          own += r * r;
        }
        fit.gain[c] = energy > 0 ? cross / energy : 0;
        recorded += own;
        residual += own - fit.gain[c] * cross;
      }
      if (recorded <= 0) continue;
      fit.left_over = residual / recorded;
      if (fit.left_over < best.left_over) best = fit;
    }
  }
  return best;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: sound_probe RECORDING FROM_BYTE TO_BYTE EFFECT.wav...\n");
    return 2;
  }
  const std::vector<unsigned char> raw = read_file(argv[1]);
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
    const std::vector<unsigned char> bytes = read_file(argv[a]);
    WaveFormat format;
    if (!parse_wave(bytes.data(), static_cast<uint32_t>(bytes.size()), format) || format.bits != 16 ||
        format.channels != 1) {
      std::fprintf(stderr, "sound_probe: %s is not a mono 16-bit WAV\n", argv[a]);
      return 2;
    }
    Template t;
    t.name = argv[a];
    t.name = t.name.substr(t.name.find_last_of('/') + 1);
    t.name = t.name.substr(0, t.name.find('.'));
    for (uint32_t i = 0; i < format.frames; ++i) {
      const unsigned char *p = &bytes[format.data_at + 2 * i];
      const double v = static_cast<int16_t>(p[0] | p[1] << 8);
      t.s.push_back(v);
      t.energy += v * v;
    }
    effects.push_back(t);
  }

  long at = from;
  while (at < to) {
    if (rec[0][static_cast<size_t>(at)] == 0 && rec[1][static_cast<size_t>(at)] == 0) {
      ++at;
      continue;
    }
    Fit best;
    for (size_t span : FIT_FRAMES) {
      best = best_fit(rec, effects, at, span);
      if (best.effect >= 0 && best.left_over < 1.0 - EXPLAINED) break;
    }
    if (best.effect >= 0 && best.left_over < 1.0 - EXPLAINED) {
      const Template &t = effects[static_cast<size_t>(best.effect)];
      std::printf("%s %ld %.4f %.4f\n", t.name.c_str(), best.onset, best.gain[0], best.gain[1]);
      for (int c = 0; c < 2; ++c)
        for (size_t k = 0; k < t.s.size() && best.onset + static_cast<long>(k) < frames; ++k) {
          double &r = rec[c][static_cast<size_t>(best.onset) + k];
          r -= best.gain[c] * t.s[k];
          // What the mixer's rounding leaves is no sound of its own.
          if (std::fabs(r) <= RESIDUAL_LSB) r = 0;
        }
      continue;
    }
    // Nothing fits: report the stretch up to the next silence.
    double peak = 0;
    const long first = at;
    while (at < to && (rec[0][static_cast<size_t>(at)] != 0 || rec[1][static_cast<size_t>(at)] != 0)) {
      peak = std::fmax(peak, std::fmax(std::fabs(rec[0][static_cast<size_t>(at)]), std::fabs(rec[1][static_cast<size_t>(at)])));
      ++at;
    }
    std::printf("noise %ld %.0f\n", first, peak);
  }
  return 0;
}
