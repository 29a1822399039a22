// SPDX-License-Identifier: GPL-2.0-or-later
#include "synth.h"

#include <cmath>

#include "effects.h"

namespace {
// Makes sound signals one sample at a time and turns a whole signal into 16-bit samples. Noise,
// filter and oscillators carry state from call to call, so one object is run once per sample, in
// order; finish comes last, since scaling needs the loudest sample.
constexpr double TWO_PI = 6.283185307179586;
// Long enough to hide the step at either end, short enough that the
// effect's onset is still sharp.
constexpr double FADE_IN_SECONDS = 0.0015;
constexpr double FADE_OUT_SECONDS = 0.006;
}  // namespace

double Noise::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  // The top 24 bits, 0 to 16777215, over 2^23 give 0 to just under 2.
  return (state_ >> 8) / 8388608.0 - 1.0;
}

double LowPass::run(double in, double cutoff_hz) {
  const double a = 1.0 - std::exp(-TWO_PI * cutoff_hz / SFX_RATE);
  out_ += a * (in - out_);
  return out_;
}

double Tone::sine(double hz) {
  phase_ += hz / SFX_RATE;
  phase_ -= std::floor(phase_);
  return std::sin(TWO_PI * phase_);
}

double Tone::square(double hz) {
  const double s = sine(hz);
  return std::tanh(4.0 * s);
}

double decay(double t, double tau) { return std::exp(-t / tau); }

double rise(double t, double attack) { return t >= attack ? 1.0 : t / attack; }

std::vector<int16_t> finish(const std::vector<double> &signal, double peak) {
  const size_t n = signal.size();
  const size_t fade_in = static_cast<size_t>(FADE_IN_SECONDS * SFX_RATE);
  const size_t fade_out = static_cast<size_t>(FADE_OUT_SECONDS * SFX_RATE);
  std::vector<double> shaped(signal);
  for (size_t i = 0; i < n; ++i) {
    double g = 1.0;
    // At 22050 Hz the fade is 33 samples long, its gains running from 1/34 to 33/34.
    if (i < fade_in) g = static_cast<double>(i + 1) / (fade_in + 1);
    if (i + fade_out >= n) g *= static_cast<double>(n - 1 - i) / fade_out;
    shaped[i] *= g;
  }
  // Measured after the fades, so a peak they soften does not hold the rest down.
  double top = 0;
  for (double v : shaped) top = std::fmax(top, std::fabs(v));
  std::vector<int16_t> out(n, 0);
  // An empty or silent signal has no peak to divide by.
  if (top <= 0) return out;
  const double scale = peak * 32767.0 / top;
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(std::lround(shaped[i] * scale));
  return out;
}
