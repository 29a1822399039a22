// SPDX-License-Identifier: GPL-2.0-or-later
#include "assets/wave_decoder.h"

#include <allegro.h>

#include <cstring>

namespace {

constexpr uint32_t RIFF_HEADER = 12;  // "RIFF", size, "WAVE"
constexpr uint32_t CHUNK_HEADER = 8;  // tag, size
constexpr uint32_t FMT_MIN = 16;      // tag, channels, rate, byte rate, align, bits
constexpr int FORMAT_PCM = 1;
constexpr int RATE_MIN = 1000;
constexpr int RATE_MAX = 192000;

uint32_t le16(const unsigned char *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const unsigned char *p) { return le16(p) | le16(p + 2) << 16; }
bool tag_is(const unsigned char *p, const char *tag) { return std::memcmp(p, tag, 4) == 0; }

// The fmt chunk's body: true when it describes a format the game plays.
bool read_format(const unsigned char *body, uint32_t length, WaveFormat &format) {
  if (length < FMT_MIN) return false;
  const uint32_t tag = le16(body);
  const uint32_t channels = le16(body + 2);
  const uint32_t rate = le32(body + 4);
  const uint32_t align = le16(body + 12);
  const uint32_t bits = le16(body + 14);
  if (tag != FORMAT_PCM) return false;
  if (channels != 1 && channels != 2) return false;
  if (bits != 8 && bits != 16) return false;
  if (rate < uint32_t(RATE_MIN) || rate > uint32_t(RATE_MAX)) return false;
  // The frame size the data is laid out in must be the one the rest says.
  if (align != channels * bits / 8) return false;
  format.channels = int(channels);
  format.bits = int(bits);
  format.rate = int(rate);
  return true;
}

}  // namespace

bool parse_wave(const void *data, uint32_t size, WaveFormat &out) {
  const unsigned char *p = static_cast<const unsigned char *>(data);
  if (p == nullptr || size < RIFF_HEADER) return false;
  if (!tag_is(p, "RIFF") || !tag_is(p + 8, "WAVE")) return false;
  // Writers that stream leave the RIFF size at its largest; the file's own
  // end is the real limit either way.
  uint32_t end = size;
  const uint32_t riff_size = le32(p + 4);
  if (riff_size < 4) return false;
  if (riff_size <= size - 8) end = riff_size + 8;

  WaveFormat format;
  bool have_format = false;
  uint32_t at = RIFF_HEADER;
  while (end - at >= CHUNK_HEADER) {
    const unsigned char *chunk = p + at;
    const uint32_t length = le32(chunk + 4);
    const uint32_t body_at = at + CHUNK_HEADER;
    const uint32_t present = end - body_at;  // bytes of body that exist
    if (tag_is(chunk, "fmt ")) {
      if (have_format) {
        // A second fmt could only contradict the first: keep the first.
      } else if (length > present || !read_format(p + body_at, length, format)) {
        return false;
      } else {
        have_format = true;
      }
    } else if (tag_is(chunk, "data")) {
      if (!have_format) return false;
      const uint32_t frame_bytes = uint32_t(format.channels * format.bits / 8);
      const uint32_t bytes = length < present ? length : present;
      const uint32_t frames = bytes / frame_bytes;
      if (frames == 0) return false;
      format.frames = frames;
      format.data_at = body_at;
      out = format;
      return true;
    }
    // Next chunk: the body and, after an odd one, its pad byte.
    if (length >= present) break;
    const uint32_t step = length + (length & 1u);
    if (step >= present) break;
    at = body_at + step;
  }
  return false;
}

SAMPLE *decode_wave(const void *data, uint32_t size) {
  WaveFormat format;
  if (!parse_wave(data, size, format)) return nullptr;
  SAMPLE *sample = create_sample(format.bits, format.channels == 2, format.rate, int(format.frames));
  if (sample == nullptr) return nullptr;
  const unsigned char *in = static_cast<const unsigned char *>(data) + format.data_at;
  const uint32_t values = format.frames * uint32_t(format.channels);
  if (format.bits == 8) {
    // Both keep 8-bit sound unsigned.
    std::memcpy(sample->data, in, values);
  } else {
    // WAV's 16-bit sound is signed, Allegro's unsigned.
    uint16_t *to = static_cast<uint16_t *>(sample->data);
    for (uint32_t i = 0; i < values; ++i) to[i] = uint16_t(le16(in + 2 * i) ^ 0x8000u);
  }
  return sample;
}
