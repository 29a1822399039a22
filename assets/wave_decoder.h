// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// RIFF/WAVE sounds, read straight from memory into an Allegro sample.
//
// Accepted: uncompressed PCM (format tag 1), 8-bit unsigned or 16-bit
// signed little-endian, mono or stereo, 1000 to 192000 samples a second,
// with the "fmt " chunk before the "data" chunk. Chunks the reader does not
// know are stepped over, each padded to an even length as RIFF asks. A
// "data" chunk that claims more bytes than there are gives the whole
// frames that are there; a RIFF size past the end is read as "up to the
// end". Everything else (other tags, other sample sizes, more channels,
// data before fmt, a fmt chunk cut short, no sound at all) is refused.

#include <cstdint>

struct SAMPLE;

struct WaveFormat {
  int channels = 0;      // 1 or 2
  int bits = 0;          // 8 or 16
  int rate = 0;          // frames a second
  uint32_t frames = 0;   // whole frames in the data chunk that are present
  uint32_t data_at = 0;  // offset of the first sample byte in the input
};

// Reads the headers only. False for anything the game does not play; `out`
// is then left as it was. Never reads outside data[0 .. size).
bool parse_wave(const void *data, uint32_t size, WaveFormat &out);

// A sample owned by the caller (destroy_sample), or null when parse_wave
// refuses the input or memory runs out. 16-bit samples are stored the way
// Allegro keeps them (unsigned, 0x8000 is silence).
SAMPLE *decode_wave(const void *data, uint32_t size);
