// SPDX-License-Identifier: GPL-2.0-or-later
// The WAV reader: which headers it takes and which it refuses, what a
// truncated file gives, and the samples as Allegro keeps them.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/wave_decoder.h"
#include "tests/test_bytes.h"

namespace {

// Builds WAV files in memory, sound or deliberately wrong, and feeds them to the header parser and
// to the decoder that makes an Allegro sample. Small builders nest: a format body goes into a
// chunk, and chunks go into a RIFF file, with each size field either computed or overridden by a
// false one. A table of such files drives the parser test; the others cut a file at every length,
// compare sample values, and pass null or empty input.
void tag(Bytes &b, const char *t) { b.insert(b.end(), t, t + 4); }

// The claimed size goes into the header whatever the body holds, so a chunk can lie about its
// length. The pad byte that follows an odd body is not counted in that size.
Bytes chunk(const char *t, const Bytes &body, uint32_t claimed_size, bool pad) {
  Bytes b;
  tag(b, t);
  append_u32(b, claimed_size);
  b.insert(b.end(), body.begin(), body.end());
  if (pad && (body.size() & 1)) b.push_back(0);
  return b;
}
Bytes chunk(const char *t, const Bytes &body) { return chunk(t, body, static_cast<uint32_t>(body.size()), true); }

// A negative align means the true frame size, channels * bits / 8: stereo 16-bit gives 4. The byte
// rate is computed from whichever align is used, so the two fields agree even when the frame size
// is wrong.
Bytes fmt_body(unsigned format_tag, unsigned channels, uint32_t rate, unsigned bits, int align = -1) {
  Bytes b;
  append_u16(b, format_tag);
  append_u16(b, channels);
  append_u32(b, rate);
  const unsigned a = align >= 0 ? static_cast<unsigned>(align) : channels * bits / 8;
  append_u32(b, rate * a);
  append_u16(b, a);
  append_u16(b, bits);
  return b;
}

// Twelve bytes of sound: 6 mono 16-bit frames, 3 stereo 16-bit ones, ...
Bytes sound_bytes(size_t n) {
  Bytes b;
  for (size_t i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(0x10 + i));
  return b;
}

// The RIFF size counts "WAVE" and the chunks but not the first eight bytes. It is passed as 64
// bits so that 0xFFFFFFFF is a real value while -1 still means the true size.
Bytes riff(const std::vector<Bytes> &chunks, int64_t riff_size = -1) {
  Bytes body;
  tag(body, "WAVE");
  for (const Bytes &c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b;
  tag(b, "RIFF");
  append_u32(b, riff_size >= 0 ? static_cast<uint32_t>(riff_size) : static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// One file and what the parser must say of it; the format fields are compared only when the file
// is accepted.
struct Case {
  const char *what;
  Bytes file;
  bool accepted;
  int channels, bits, rate;
  uint32_t frames;
};

std::vector<Case> cases() {
  const Bytes pcm16 = chunk("fmt ", fmt_body(1, 1, 22050, 16));
  const Bytes data12 = chunk("data", sound_bytes(12));
  std::vector<Case> t;
  t.push_back({"mono 16-bit", riff({pcm16, data12}), true, 1, 16, 22050, 6});
  t.push_back({"stereo 16-bit", riff({chunk("fmt ", fmt_body(1, 2, 44100, 16)), data12}), true, 2, 16, 44100, 3});
  t.push_back({"mono 8-bit", riff({chunk("fmt ", fmt_body(1, 1, 11025, 8)), data12}), true, 1, 8, 11025, 12});
  t.push_back({"stereo 8-bit", riff({chunk("fmt ", fmt_body(1, 2, 8000, 8)), data12}), true, 2, 8, 8000, 6});
  // Two more bytes, an extension length of 0, make the body 18 bytes instead of 16; plain PCM in
  // that form is still taken.
  t.push_back({"fmt with an extension", riff({chunk("fmt ", [] {
                                                Bytes b = fmt_body(1, 1, 22050, 16);
                                                append_u16(b, 0);
                                                return b;
                                              }()),
                                              data12}),
               true, 1, 16, 22050, 6});
  t.push_back({"unknown chunks stepped over", riff({chunk("LIST", sound_bytes(4)), pcm16, chunk("fact", sound_bytes(4)), data12}),
               true, 1, 16, 22050, 6});
  t.push_back({"odd chunk padded", riff({chunk("LIST", sound_bytes(3)), pcm16, data12}), true, 1, 16, 22050, 6});
  // Without the pad byte, a reader that steps to an even offset lands one byte inside the "fmt "
  // chunk and never sees its tag, so the file has no format.
  t.push_back({"odd chunk not padded", riff({chunk("LIST", sound_bytes(3), 3, false), pcm16, data12}), false, 0, 0, 0, 0});
  // The chunk claims 400 bytes and 11 are there: five whole 2-byte frames, with the odd byte
  // dropped.
  t.push_back({"data cut short: whole frames kept", riff({pcm16, chunk("data", sound_bytes(11), 400, false)}), true, 1, 16,
               22050, 5});
  // The size covers "WAVE" (4), the fmt chunk (8 + 16), the data header (8) and 6 bytes of sound.
  // The file holds 12, but those past the RIFF end do not count, which leaves 3 frames.
  t.push_back({"data size past the RIFF end", riff({pcm16, chunk("data", sound_bytes(12), 12, false)}, 4 + 24 + 8 + 6), true,
               1, 16, 22050, 3});
  t.push_back({"RIFF size past the end", riff({pcm16, data12}, 0xFFFFFFFF), true, 1, 16, 22050, 6});
  // Both formats would give 6 frames from 12 bytes, so it is the channels, bits and rate that show
  // the first one was kept.
  t.push_back({"second fmt ignored", riff({pcm16, chunk("fmt ", fmt_body(1, 2, 8000, 8)), data12}), true, 1, 16, 22050, 6});
  t.push_back({"data before fmt", riff({data12, pcm16}), false, 0, 0, 0, 0});
  t.push_back({"no data", riff({pcm16}), false, 0, 0, 0, 0});
  t.push_back({"empty data", riff({pcm16, chunk("data", {})}), false, 0, 0, 0, 0});
  t.push_back({"not RIFF", [&] {
                 Bytes b = riff({pcm16, data12});
                 b[0] = 'R', b[1] = 'I', b[2] = 'F', b[3] = 'X';
                 return b;
               }(),
               false, 0, 0, 0, 0});
  t.push_back({"not WAVE", [&] {
                 Bytes b = riff({pcm16, data12});
                 b[8] = 'A', b[9] = 'V', b[10] = 'I', b[11] = ' ';
                 return b;
               }(),
               false, 0, 0, 0, 0});
  // A size of 3 cannot even hold the four letters "WAVE".
  t.push_back({"RIFF size below WAVE", riff({pcm16, data12}, 3), false, 0, 0, 0, 0});
  t.push_back({"fmt size past the end", riff({chunk("fmt ", fmt_body(1, 1, 22050, 16), 400, false)}), false, 0, 0, 0, 0});
  // Fourteen bytes of value 1, two short of the 16 that a PCM format body needs.
  t.push_back({"fmt too short", riff({chunk("fmt ", Bytes(14, 1)), data12}), false, 0, 0, 0, 0});
  t.push_back({"IEEE float", riff({chunk("fmt ", fmt_body(3, 1, 22050, 32)), data12}), false, 0, 0, 0, 0});
  // The align is given outright because 1 * 4 / 8 would round down to 0.
  t.push_back({"ADPCM", riff({chunk("fmt ", fmt_body(2, 1, 22050, 4, 256)), data12}), false, 0, 0, 0, 0});
  t.push_back({"extensible", riff({chunk("fmt ", fmt_body(0xFFFE, 1, 22050, 16)), data12}), false, 0, 0, 0, 0});
  t.push_back({"24-bit", riff({chunk("fmt ", fmt_body(1, 1, 22050, 24)), data12}), false, 0, 0, 0, 0});
  t.push_back({"three channels", riff({chunk("fmt ", fmt_body(1, 3, 22050, 16)), data12}), false, 0, 0, 0, 0});
  t.push_back({"no channels", riff({chunk("fmt ", fmt_body(1, 0, 22050, 16)), data12}), false, 0, 0, 0, 0});
  t.push_back({"rate 0", riff({chunk("fmt ", fmt_body(1, 1, 0, 16)), data12}), false, 0, 0, 0, 0});
  t.push_back({"rate too high", riff({chunk("fmt ", fmt_body(1, 1, 400000, 16)), data12}), false, 0, 0, 0, 0});
  // Two 16-bit channels need 4 bytes a frame, and the header says 2.
  t.push_back({"frame size disagrees", riff({chunk("fmt ", fmt_body(1, 2, 22050, 16, 2)), data12}), false, 0, 0, 0, 0});
  t.push_back({"header only", riff({}), false, 0, 0, 0, 0});
  // One byte short of the 12 that "RIFF", the size and "WAVE" take.
  t.push_back({"eleven bytes", [&] {
                 Bytes b = riff({pcm16, data12});
                 b.resize(11);
                 return b;
               }(),
               false, 0, 0, 0, 0});
  return t;
}

TEST(WaveDecoder, AcceptsAndRefusesHeaders) {
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.what);
    WaveFormat f;
    f.rate = -7;  // left alone on refusal
    const bool ok = parse_wave(c.file.data(), static_cast<uint32_t>(c.file.size()), f);
    EXPECT_EQ(c.accepted, ok);
    if (!ok) {
      EXPECT_EQ(-7, f.rate);
      continue;
    }
    EXPECT_EQ(c.channels, f.channels);
    EXPECT_EQ(c.bits, f.bits);
    EXPECT_EQ(c.rate, f.rate);
    EXPECT_EQ(c.frames, f.frames);
    // The samples reported must end inside the file, whatever sizes its headers claimed.
    EXPECT_LE(f.data_at + f.frames * f.channels * f.bits / 8, c.file.size());
  }
}

// Every shorter prefix of a valid file is read within its own bytes: the
// copy on the heap lets the address sanitizer see any read past its end.
TEST(WaveDecoder, EveryPrefixStaysInsideItsBytes) {
  // Twelve bytes of RIFF header, 12 of padded LIST, 24 of fmt and 8 of data header put the sound
  // at byte 56 of 96. A prefix of 63 bytes therefore holds 7 bytes of sound, which is one 4-byte
  // frame.
  const Bytes whole = riff({chunk("LIST", sound_bytes(3)), chunk("fmt ", fmt_body(1, 2, 22050, 16)), chunk("data", sound_bytes(40))});
  ensure_headless_allegro();
  for (size_t n = 0; n <= whole.size(); ++n) {
    std::vector<unsigned char> prefix(whole.begin(), whole.begin() + static_cast<long>(n));
    SAMPLE *s = decode_wave(prefix.data(), static_cast<uint32_t>(n));
    WaveFormat f;
    const bool ok = parse_wave(prefix.data(), static_cast<uint32_t>(n), f);
    // The decoder must make a sample for exactly those prefixes that the parser accepts.
    EXPECT_EQ(ok, s != nullptr) << n;
    if (s != nullptr) {
      // Data cut anywhere gives the whole frames before the cut.
      EXPECT_EQ(static_cast<unsigned long>((n - (whole.size() - 40)) / 4), s->len) << n;
      destroy_sample(s);
    }
  }
}

TEST(WaveDecoder, SamplesAsAllegroKeepsThem) {
  ensure_headless_allegro();
  Bytes pcm;
  for (int v : {0, 1000, -1000, 32767, -32768}) append_u16(pcm, static_cast<uint16_t>(v));
  const Bytes file16 = riff({chunk("fmt ", fmt_body(1, 1, 22050, 16)), chunk("data", pcm)});
  SAMPLE *s = decode_wave(file16.data(), static_cast<uint32_t>(file16.size()));
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(16, s->bits);
  EXPECT_EQ(0, s->stereo);
  EXPECT_EQ(22050, s->freq);
  ASSERT_EQ(5u, s->len);
  const uint16_t *d = static_cast<const uint16_t *>(s->data);
  // WAV keeps 16-bit samples signed, Allegro unsigned, so each value is shifted by 0x8000: silence
  // becomes 0x8000 and -32768 becomes 0.
  const uint16_t expected[] = {0x8000, 0x8000 + 1000, 0x8000 - 1000, 0xFFFF, 0x0000};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(expected[i], d[i]) << i;
  destroy_sample(s);

  // 8-bit WAV samples are unsigned already and come through unchanged. Four bytes in two channels
  // make a length of 2, since Allegro counts frames.
  const Bytes file8 = riff({chunk("fmt ", fmt_body(1, 2, 11025, 8)), chunk("data", Bytes{0x80, 0x00, 0xFF, 0x7F})});
  s = decode_wave(file8.data(), static_cast<uint32_t>(file8.size()));
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(8, s->bits);
  EXPECT_NE(0, s->stereo);
  ASSERT_EQ(2u, s->len);
  const unsigned char *b = static_cast<const unsigned char *>(s->data);
  EXPECT_EQ(0x80, b[0]);
  EXPECT_EQ(0x00, b[1]);
  EXPECT_EQ(0xFF, b[2]);
  EXPECT_EQ(0x7F, b[3]);
  destroy_sample(s);
}

TEST(WaveDecoder, NullAndEmptyInput) {
  WaveFormat f;
  // A null pointer is refused even with a length that promises bytes.
  EXPECT_FALSE(parse_wave(nullptr, 100, f));
  EXPECT_EQ(nullptr, decode_wave(nullptr, 0));
  const unsigned char one = 'R';
  // The length decides, not the pointer: with size 0 even the one valid byte is not to be used.
  EXPECT_FALSE(parse_wave(&one, 0, f));
}

}  // namespace
