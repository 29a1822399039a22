// SPDX-License-Identifier: GPL-2.0-or-later
#include "effects.h"

#include <cmath>

#include "synth.h"

namespace {

using Signal = std::vector<double>;

size_t samples_for(double seconds) { return static_cast<size_t>(seconds * SFX_RATE); }
double at(size_t i) { return static_cast<double>(i) / SFX_RATE; }

// Own shell: a sharp crack over a short low thump.
Signal shell() {
  Signal s(samples_for(0.18));
  Noise noise(11);
  LowPass crack;
  Tone thump;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = at(i);
    const double body = thump.sine(140.0 - 260.0 * t) * decay(t, 0.05);
    s[i] = 0.8 * crack.run(noise.next(), 5000.0) * decay(t, 0.018) + 0.7 * body;
  }
  return s;
}

// Own rocket: a launch bang, then a rising hiss as it leaves.
Signal rocket() {
  Signal s(samples_for(0.5));
  Noise noise(23);
  LowPass hiss;
  Tone whine;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = at(i);
    const double bang = noise.next() * decay(t, 0.02);
    const double trail = hiss.run(noise.next(), 600.0 + 5000.0 * t) * rise(t, 0.08) * decay(t, 0.22);
    s[i] = 0.7 * bang + 1.6 * trail + 0.25 * whine.sine(400.0 + 900.0 * t) * rise(t, 0.05) * decay(t, 0.18);
  }
  return s;
}

// Someone else's shot: a duller, shorter pop than one's own.
Signal remote_shot() {
  Signal s(samples_for(0.14));
  Noise noise(37);
  LowPass muffle;
  Tone pop;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = at(i);
    s[i] = muffle.run(noise.next(), 1400.0) * decay(t, 0.025) + 0.5 * pop.sine(230.0 - 400.0 * t) * decay(t, 0.03);
  }
  return s;
}

// A tank hit: a burst of low noise with a rumbling tail.
Signal explosion() {
  Signal s(samples_for(0.75));
  Noise noise(53);
  LowPass body, rumble;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = at(i);
    const double n = noise.next();
    s[i] = body.run(n, 2500.0 * decay(t, 0.12) + 200.0) * decay(t, 0.18) +
           2.0 * rumble.run(n, 120.0) * decay(t, 0.3);
  }
  return s;
}

// One's own tank destroyed: heavier and longer, with a second blast.
Signal death() {
  Signal s(samples_for(1.3));
  Noise noise(71);
  LowPass body, rumble, second;
  Tone boom;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = at(i);
    const double n = noise.next();
    const double later = t > 0.22 ? t - 0.22 : 0.0;
    const double blast2 = t > 0.22 ? second.run(n, 900.0) * decay(later, 0.2) : 0.0;
    s[i] = body.run(n, 1800.0 * decay(t, 0.15) + 150.0) * decay(t, 0.25) + 3.0 * rumble.run(n, 80.0) * decay(t, 0.5) +
           0.9 * blast2 + 0.6 * boom.sine(55.0 - 20.0 * t) * decay(t, 0.35);
  }
  return s;
}

// Back in the arena: a bright rising sweep.
Signal respawn() {
  Signal s(samples_for(0.5));
  Tone sweep, shimmer;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = at(i);
    const double hz = 300.0 * std::pow(4.0, t / 0.5);
    s[i] = (0.6 * sweep.square(hz) + 0.3 * shimmer.sine(hz * 2.0 + 6.0)) * rise(t, 0.03) * decay(t, 0.3);
  }
  return s;
}

// A note with a bell-like fall, starting at `start` seconds.
double bell(Tone &tone, double t, double start, double hz, double tau) {
  if (t < start) {
    tone.sine(hz);
    return 0.0;
  }
  return tone.sine(hz) * decay(t - start, tau) * rise(t - start, 0.004);
}

// A power-up on the field: two chimes, a fifth apart.
Signal powerup_appears() {
  Signal s(samples_for(0.45));
  Tone a, b, a2;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = at(i);
    s[i] = bell(a, t, 0.0, 880.0, 0.1) + 0.3 * bell(a2, t, 0.0, 2640.0, 0.05) + bell(b, t, 0.12, 1318.5, 0.12);
  }
  return s;
}

// A quick arpeggio of `count` notes of `step` seconds each.
Signal arpeggio(double seconds, const double *hz, int count, double step, double tau, bool square) {
  Signal s(samples_for(seconds));
  Tone tone;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = at(i);
    int note = static_cast<int>(t / step);
    if (note >= count) note = count - 1;
    const double since = t - note * step;
    const double v = square ? tone.square(hz[note]) : tone.sine(hz[note]);
    s[i] = v * decay(since, tau) * rise(since, 0.003);
  }
  return s;
}

// This player took the power-up: four notes climbing.
Signal pickup() {
  const double notes[] = {659.3, 880.0, 1108.7, 1318.5};
  return arpeggio(0.36, notes, 4, 0.07, 0.06, true);
}

// Someone else took it: two soft notes going down.
Signal pickup_other() {
  const double notes[] = {587.3, 440.0};
  return arpeggio(0.26, notes, 2, 0.09, 0.05, false);
}

// A chat line: a short double blip.
Signal chat() {
  const double notes[] = {1567.98, 2093.0};
  return arpeggio(0.13, notes, 2, 0.06, 0.02, false);
}

// A player joins: two notes rising, a player leaves: the same falling.
Signal join() {
  const double notes[] = {523.25, 783.99};
  return arpeggio(0.32, notes, 2, 0.12, 0.08, true);
}

Signal leave() {
  const double notes[] = {783.99, 392.0};
  return arpeggio(0.32, notes, 2, 0.12, 0.08, true);
}

void put16(std::vector<unsigned char> &out, unsigned v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

void put32(std::vector<unsigned char> &out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

std::vector<Effect> all_effects() {
  // Peaks: the loudest events near full scale, the background ones lower,
  // so several at once rarely clip in the mixer.
  return {
      {"sfx_shell.wav", 0.18, finish(shell(), 0.8)},
      {"sfx_rocket.wav", 0.5, finish(rocket(), 0.8)},
      {"sfx_remote_shot.wav", 0.14, finish(remote_shot(), 0.55)},
      {"sfx_explosion.wav", 0.75, finish(explosion(), 0.9)},
      {"sfx_death.wav", 1.3, finish(death(), 0.95)},
      {"sfx_respawn.wav", 0.5, finish(respawn(), 0.6)},
      {"sfx_powerup.wav", 0.45, finish(powerup_appears(), 0.5)},
      {"sfx_pickup.wav", 0.36, finish(pickup(), 0.6)},
      {"sfx_pickup_other.wav", 0.26, finish(pickup_other(), 0.3)},
      {"sfx_chat.wav", 0.13, finish(chat(), 0.4)},
      {"sfx_join.wav", 0.32, finish(join(), 0.45)},
      {"sfx_leave.wav", 0.32, finish(leave(), 0.45)},
  };
}

std::vector<unsigned char> wav_bytes(const std::vector<int16_t> &samples) {
  const uint32_t data_size = static_cast<uint32_t>(samples.size() * 2);
  std::vector<unsigned char> out;
  out.reserve(44 + data_size);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  put32(out, 36 + data_size);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(out, 16);
  put16(out, 1);                // PCM
  put16(out, 1);                // mono
  put32(out, SFX_RATE);
  put32(out, SFX_RATE * 2);     // bytes a second
  put16(out, 2);                // bytes a frame
  put16(out, 16);               // bits a sample
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(out, data_size);
  for (int16_t v : samples) put16(out, static_cast<uint16_t>(v));
  return out;
}
