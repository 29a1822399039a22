// SPDX-License-Identifier: GPL-2.0-or-later
#include "assets/bmp_decoder.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int BMP_TYPE = 19778;  // "BM"
constexpr int FILE_HEADER_SIZE = 14;
constexpr int WINDOWS_INFO_SIZE = 40;
constexpr int OS2_INFO_SIZE = 12;
constexpr int COMPRESSION_NONE = 0;
constexpr int COMPRESSION_RLE8 = 1;
constexpr int COMPRESSION_RLE4 = 2;
constexpr int COMPRESSION_BITFIELDS = 3;

// Read cursor over the file's bytes. Past the end every read gives -1, which
// lands in the picture as all bits set; nothing outside the buffer is read.
struct MemoryReader {
  const unsigned char *data;
  uint32_t size;
  uint32_t position;

  int get_byte() { return position < size ? data[position++] : -1; }
  int get_word() {
    if (size - position < 2) {
      position = size;
      return -1;
    }
    int v = data[position] | data[position + 1] << 8;
    position += 2;
    return v;
  }
  int get_long() {
    if (size - position < 4) {
      position = size;
      return -1;
    }
    const unsigned char *p = data + position;
    position += 4;
    return int(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
  }
  int get_long_be() {
    if (size - position < 4) {
      position = size;
      return -1;
    }
    const unsigned char *p = data + position;
    position += 4;
    return int(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
  }
  uint32_t read(void *destination, uint32_t n) {
    uint32_t copied = std::min(n, size - position);
    if (copied) memcpy(destination, data + position, copied);
    position += copied;
    return copied;
  }
  void skip(uint64_t n) { position = uint32_t(std::min<uint64_t>(uint64_t(position) + n, size)); }

  // The next row of `length` bytes, read in units of `word` bytes. A row cut
  // short by the end of the file is completed in `scratch` exactly as word
  // reads would see it: a unit that is not there in full reads as all ones.
  const unsigned char *row(uint32_t length, uint32_t word, std::vector<unsigned char> &scratch) {
    if (size - position >= length) {
      const unsigned char *p = data + position;
      position += length;
      return p;
    }
    scratch.assign(length, 0xFF);
    uint32_t whole = (size - position) / word * word;
    memcpy(scratch.data(), data + position, whole);
    position = size;
    return scratch.data();
  }
};

struct Header {
  uint32_t pixel_offset = 0;
  int64_t width = 0;
  int64_t height = 0;
  int bit_count = 0;
  int64_t compression = 0;
  int depth = 8;  // the picture's own
};

// Bitmap lines are written straight through their pointers: one pass per
// row with no per-pixel calls.
void read_palette_rows(MemoryReader &in, BITMAP *bmp, int bits, std::vector<unsigned char> &scratch) {
  const int w = bmp->w;
  const uint32_t length = uint32_t((uint64_t(w) * bits + 31) / 32 * 4);
  for (int y = bmp->h - 1; y >= 0; --y) {
    const unsigned char *src = in.row(length, 4, scratch);
    unsigned char *dst = bmp->line[y];
    if (bits == 8) {
      memcpy(dst, src, size_t(w));
    } else if (bits == 4) {
      for (int x = 0; x + 1 < w; x += 2, ++src) {
        dst[x] = *src >> 4;
        dst[x + 1] = *src & 15;
      }
      if (w & 1) dst[w - 1] = *src >> 4;
    } else {
      for (int x = 0; x < w; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
    }
  }
}

void read_truecolor_rows(MemoryReader &in, BITMAP *bmp, int bytes_per_pixel, std::vector<unsigned char> &scratch) {
  const int w = bmp->w;
  const uint32_t length = uint32_t((uint64_t(w) * bytes_per_pixel + 3) / 4 * 4);
  const bool plain24 = _rgb_r_shift_24 == 16 && _rgb_g_shift_24 == 8 && _rgb_b_shift_24 == 0;
  for (int y = bmp->h - 1; y >= 0; --y) {
    const unsigned char *src = in.row(length, 1, scratch);
    if (bytes_per_pixel == 3) {
      unsigned char *dst = bmp->line[y];
      if (plain24) {
        memcpy(dst, src, size_t(w) * 3);
      } else {
        for (int x = 0; x < w; ++x, src += 3, dst += 3) {
          uint32_t c = uint32_t(src[2]) << _rgb_r_shift_24 | uint32_t(src[1]) << _rgb_g_shift_24 |
                       uint32_t(src[0]) << _rgb_b_shift_24;
          dst[0] = uint8_t(c);
          dst[1] = uint8_t(c >> 8);
          dst[2] = uint8_t(c >> 16);
        }
      }
    } else {
      uint32_t *dst = reinterpret_cast<uint32_t *>(bmp->line[y]);
      for (int x = 0; x < w; ++x, src += 4)
        dst[x] = uint32_t(src[2]) << _rgb_r_shift_32 | uint32_t(src[1]) << _rgb_g_shift_32 |
                 uint32_t(src[0]) << _rgb_b_shift_32;
    }
  }
}

// 24-bit rows straight into a 32-bit bitmap: the game's own pictures at the
// usual screen depth. Gives what reading into a 24-bit bitmap and converting
// it gives, in one pass and without the bitmap in between.
void read_24_rows_into_32(MemoryReader &in, BITMAP *bmp, std::vector<unsigned char> &scratch) {
  const int w = bmp->w;
  const uint32_t length = uint32_t((uint64_t(w) * 3 + 3) / 4 * 4);
  const int r_shift = _rgb_r_shift_32, g_shift = _rgb_g_shift_32, b_shift = _rgb_b_shift_32;
  for (int y = bmp->h - 1; y >= 0; --y) {
    const unsigned char *src = in.row(length, 1, scratch);
    uint32_t *dst = reinterpret_cast<uint32_t *>(bmp->line[y]);
    for (int x = 0; x < w; ++x, src += 3)
      dst[x] = uint32_t(src[2]) << r_shift | uint32_t(src[1]) << g_shift | uint32_t(src[0]) << b_shift;
  }
}

// Packed 16- or 32-bit pixels; also the uncompressed 16-bit files (5-5-5).
void read_packed_rows(MemoryReader &in, BITMAP *bmp, std::vector<unsigned char> &scratch) {
  const int w = bmp->w;
  const int depth = bitmap_color_depth(bmp);
  const int word = depth == 32 ? 4 : 2;
  const uint32_t length = uint32_t((uint64_t(w) * word + 3) / 4 * 4);
  for (int y = bmp->h - 1; y >= 0; --y) {
    const unsigned char *src = in.row(length, uint32_t(word), scratch);
    if (depth == 32) {
      uint32_t *dst = reinterpret_cast<uint32_t *>(bmp->line[y]);
      for (int x = 0; x < w; ++x, src += 4)
        dst[x] = uint32_t(src[2]) << _rgb_r_shift_32 | uint32_t(src[1]) << _rgb_g_shift_32 |
                 uint32_t(src[0]) << _rgb_b_shift_32;
    } else {
      uint16_t *dst = reinterpret_cast<uint16_t *>(bmp->line[y]);
      for (int x = 0; x < w; ++x, src += 2) {
        unsigned v = src[0] | src[1] << 8;
        if (depth == 15)
          dst[x] = uint16_t((v >> 10 & 31) << _rgb_r_shift_15 | (v >> 5 & 31) << _rgb_g_shift_15 |
                            (v & 31) << _rgb_b_shift_15);
        else
          dst[x] = uint16_t((v >> 11 & 31) << _rgb_r_shift_16 | (v >> 5 & 63) << _rgb_g_shift_16 |
                            (v & 31) << _rgb_b_shift_16);
      }
    }
  }
}

// Run-length data of both kinds. Runs are clipped at the right edge, a line
// ends once its write position has passed the width (so damaged data cannot
// run on unbounded), a delta may move the
// position past the right edge (what follows there is dropped) or above the
// top line (which ends the picture).
void read_rle_rows(MemoryReader &in, BITMAP *bmp, bool four_bit) {
  const int w = bmp->w;
  const bool eight = bitmap_color_depth(bmp) == 8;
  auto put = [&](int64_t x, int y, int v) {
    if (eight)
      bmp->line[y][x] = uint8_t(v);
    else
      putpixel(bmp, int(x), y, v);
  };
  int64_t y = bmp->h - 1;
  int64_t x = 0;
  while (y >= 0) {
    const int count = in.get_byte() & 0xFF;
    const int value = in.get_byte() & 0xFF;
    bool line_done = false;
    if (count > 0) {
      const int64_t inside = std::min<int64_t>(count, std::max<int64_t>(0, w - x));
      for (int64_t i = 0; i < inside; ++i) put(x + i, int(y), four_bit ? ((i & 1) ? value & 15 : value >> 4) : value);
      x += count;
      line_done = x > w;
    } else if (value == 0) {
      line_done = true;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      x += in.get_byte() & 0xFF;
      y -= in.get_byte() & 0xFF;
    } else {
      // Absolute run: `value` pixels, their bytes padded to an even count.
      int pair = 0;
      for (int i = 0; i < value; ++i, ++x) {
        if (!four_bit || !(i & 1)) pair = in.get_byte() & 0xFF;
        if (x < w) put(x, int(y), four_bit ? ((i & 1) ? pair & 15 : pair >> 4) : pair);
      }
      if ((four_bit ? (value + 1) / 2 : value) & 1) in.get_byte();
      line_done = x > w;
    }
    if (line_done) {
      // Encoders that run out the row's padding bytes still close the line
      // with an end-of-line escape; it belongs to the line just ended.
      if (x > w && in.size - in.position >= 2 && in.data[in.position] == 0 && in.data[in.position + 1] == 0)
        in.position += 2;
      --y;
      x = 0;
    }
  }
}

template <int DEPTH>
uint32_t make_colour(int r, int g, int b) {
  if (DEPTH == 15) return uint32_t(makecol15(r, g, b));
  if (DEPTH == 16) return uint32_t(makecol16(r, g, b));
  if (DEPTH == 24) return uint32_t(makecol24(r, g, b));
  return uint32_t(makecol32(r, g, b));
}

template <int DEPTH>
void store(unsigned char *line, int x, uint32_t c) {
  if (DEPTH == 15 || DEPTH == 16) {
    reinterpret_cast<uint16_t *>(line)[x] = uint16_t(c);
  } else if (DEPTH == 24) {
    line[3 * x] = uint8_t(c);
    line[3 * x + 1] = uint8_t(c >> 8);
    line[3 * x + 2] = uint8_t(c >> 16);
  } else {
    reinterpret_cast<uint32_t *>(line)[x] = c;
  }
}

template <int DEPTH>
void convert_rows(BITMAP *bmp, BITMAP *out, const RGB *pal) {
  const int from = bitmap_color_depth(bmp);
  uint32_t lookup[256];
  if (from == 8) {
    for (int i = 0; i < 256; ++i)
      lookup[i] = make_colour<DEPTH>(_rgb_scale_6[pal[i].r & 63], _rgb_scale_6[pal[i].g & 63], _rgb_scale_6[pal[i].b & 63]);
  }
  for (int y = 0; y < bmp->h; ++y) {
    const unsigned char *src = bmp->line[y];
    unsigned char *dst = out->line[y];
    if (from == 8) {
      for (int x = 0; x < bmp->w; ++x) store<DEPTH>(dst, x, lookup[src[x]]);
    } else if (from == 24) {
      for (int x = 0; x < bmp->w; ++x, src += 3) {
        uint32_t v = uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16;
        store<DEPTH>(dst, x, make_colour<DEPTH>(int(v >> _rgb_r_shift_24 & 0xFF), int(v >> _rgb_g_shift_24 & 0xFF),
                                                int(v >> _rgb_b_shift_24 & 0xFF)));
      }
    } else {
      const uint32_t *p = reinterpret_cast<const uint32_t *>(src);
      for (int x = 0; x < bmp->w; ++x)
        store<DEPTH>(dst, x, make_colour<DEPTH>(int(p[x] >> _rgb_r_shift_32 & 0xFF), int(p[x] >> _rgb_g_shift_32 & 0xFF),
                                                int(p[x] >> _rgb_b_shift_32 & 0xFF)));
    }
  }
}

// Allegro's conversion of a loaded picture to the screen depth, done here
// for the common cases in one pass without its per-pixel calls; the result
// is the same as _fixup_loaded_bitmap gives.
BITMAP *convert_to_depth(BITMAP *bmp, const RGB *pal, int depth) {
  const int from = bitmap_color_depth(bmp);
  const bool fast = (from == 8 || from == 24 || from == 32) && (depth == 15 || depth == 16 || depth == 24 || depth == 32);
  if (!fast) return nullptr;
  BITMAP *out = create_bitmap_ex(depth, bmp->w, bmp->h);
  if (!out) return nullptr;
  if (depth == 15) convert_rows<15>(bmp, out, pal);
  else if (depth == 16) convert_rows<16>(bmp, out, pal);
  else if (depth == 24) convert_rows<24>(bmp, out, pal);
  else convert_rows<32>(bmp, out, pal);
  destroy_bitmap(bmp);
  return out;
}

// Screen colours of an 8-bit screen, one per colour of 6 bits a channel
// (what the palette can tell apart), each searched for once: pictures
// repeat their colours, and a search of the palette per pixel would make
// the backdrop alone cost half a second. Kept while the palette stays.
struct EightBitTable {
  PALETTE palette;
  std::vector<int16_t> index;  // -1 until searched
};

EightBitTable &eight_bit_table() {
  static EightBitTable table;
  PALETTE now;
  get_palette(now);
  if (table.index.empty() || std::memcmp(now, table.palette, sizeof now) != 0) {
    std::memcpy(table.palette, now, sizeof now);
    table.index.assign(size_t(1) << 18, -1);
  }
  return table;
}

int eight_bit_index(EightBitTable &table, int r, int g, int b) {
  // Pure magenta is the transparent colour of every picture.
  if (r == 255 && g == 0 && b == 255) return 0;
  int16_t &slot = table.index[size_t((r >> 2) << 12 | (g >> 2) << 6 | (b >> 2))];
  if (slot < 0) slot = int16_t(opaque_palette_index(table.palette, r >> 2, g >> 2, b >> 2));
  return slot;
}

// A true-colour picture into an 8-bit bitmap on the palette in use: pure
// magenta becomes index 0, the mask colour of that depth, and every other
// colour the nearest index above 0. Allegro's own conversion takes magenta
// to the palette's nearest magenta instead, which draws as a solid box.
BITMAP *convert_to_eight(BITMAP *bmp) {
  BITMAP *out = create_bitmap_ex(8, bmp->w, bmp->h);
  if (!out) return nullptr;
  EightBitTable &table = eight_bit_table();
  const int from = bitmap_color_depth(bmp);
  for (int y = 0; y < bmp->h; ++y) {
    unsigned char *dst = out->line[y];
    for (int x = 0; x < bmp->w; ++x) {
      const int c = getpixel(bmp, x, y);
      dst[x] = uint8_t(eight_bit_index(table, getr_depth(from, c), getg_depth(from, c), getb_depth(from, c)));
    }
  }
  destroy_bitmap(bmp);
  return out;
}

bool read_header(MemoryReader &in, Header &h, RGB *pal) {
  if (size_t(in.size) < FILE_HEADER_SIZE + 4) return false;
  if (in.get_word() != BMP_TYPE) return false;
  in.get_long();  // file size
  in.get_word();
  in.get_word();
  h.pixel_offset = uint32_t(in.get_long());
  const int info_size = in.get_long();
  int64_t entries = 0;
  int entry_bytes = 4;
  if (info_size == WINDOWS_INFO_SIZE) {
    if (in.size < FILE_HEADER_SIZE + 20) return false;
    h.width = int32_t(in.get_long());
    h.height = int32_t(in.get_long());
    in.get_word();  // planes
    h.bit_count = in.get_word();
    h.compression = uint32_t(in.get_long());
    in.skip(20);  // image size, resolutions, colours used and important
    if (h.compression != COMPRESSION_BITFIELDS) entries = (int64_t(h.pixel_offset) - 54) / 4;
  } else if (info_size == OS2_INFO_SIZE) {
    if (in.size < FILE_HEADER_SIZE + 12) return false;
    h.width = in.get_word();
    h.height = in.get_word();
    in.get_word();  // planes
    h.bit_count = in.get_word();
    h.compression = COMPRESSION_NONE;
    entries = (int64_t(h.pixel_offset) - 26) / 3;
    entry_bytes = 3;
  } else {
    return false;
  }
  // Only 256 colours fit; any further entries are passed over.
  for (int64_t i = 0; i < std::min<int64_t>(entries, 256); ++i) {
    pal[i].b = uint8_t((in.get_byte() & 0xFF) / 4);
    pal[i].g = uint8_t((in.get_byte() & 0xFF) / 4);
    pal[i].r = uint8_t((in.get_byte() & 0xFF) / 4);
    if (entry_bytes == 4) in.get_byte();
  }
  if (entries > 256) in.skip(uint64_t(entries - 256) * uint64_t(entry_bytes));
  h.depth = h.bit_count == 24 ? 24 : h.bit_count == 32 ? 32 : h.bit_count == 16 ? 16 : 8;
  return true;
}

}  // namespace

BITMAP *decode_bmp(const void *data, uint32_t size, RGB *palette) {
  if (!data || size == 0) return nullptr;
  PALETTE own_palette;
  memset(own_palette, 0, sizeof own_palette);
  RGB *pal = palette ? palette : own_palette;

  MemoryReader in{static_cast<const unsigned char *>(data), size, 0};
  Header h;
  if (!read_header(in, h, pal)) return nullptr;

  if (h.compression == COMPRESSION_BITFIELDS) {
    const uint32_t red = uint32_t(in.get_long());
    in.get_long();  // green follows from the other two
    const uint32_t blue = uint32_t(in.get_long());
    if (blue == 0x1F && red == 0x7C00)
      h.depth = 15;
    else if (blue == 0x1F && red == 0xF800)
      h.depth = 16;
    else if (blue == 0xFF && red == 0xFF0000)
      h.depth = 32;
    else
      return nullptr;
  } else if (h.compression > COMPRESSION_BITFIELDS) {
    return nullptr;
  } else if (h.compression == COMPRESSION_NONE && h.bit_count == 16) {
    h.depth = 15;  // plain 16-bit pixels are 5-5-5
  }

  // Some writers leave a gap before the pixels; they begin at the offset the
  // file header gives whenever that lies past the palette and in the file.
  if (h.pixel_offset > in.position && h.pixel_offset <= size) in.position = h.pixel_offset;

  if (h.width < 0 || h.height < 0 || h.width > BMP_MAX_SIDE || h.height > BMP_MAX_SIDE) return nullptr;
  const int target = _color_load_depth(h.depth, FALSE);
  if (h.compression == COMPRESSION_NONE && h.bit_count == 24 && target == 32) {
    std::vector<unsigned char> scratch;
    BITMAP *out = create_bitmap_ex(32, int(h.width), int(h.height));
    if (!out) return nullptr;
    read_24_rows_into_32(in, out, scratch);
    if (palette) generate_332_palette(palette);
    return out;
  }
  BITMAP *bmp = create_bitmap_ex(h.depth, int(h.width), int(h.height));
  if (!bmp) return nullptr;
  clear_bitmap(bmp);

  std::vector<unsigned char> scratch;
  switch (h.compression) {
    case COMPRESSION_NONE:
      if (h.bit_count == 1 || h.bit_count == 4 || h.bit_count == 8)
        read_palette_rows(in, bmp, h.bit_count, scratch);
      else if (h.bit_count == 24 || h.bit_count == 32)
        read_truecolor_rows(in, bmp, h.bit_count / 8, scratch);
      else if (h.bit_count == 16)
        read_packed_rows(in, bmp, scratch);
      break;
    case COMPRESSION_RLE8:
    case COMPRESSION_RLE4:
      read_rle_rows(in, bmp, h.compression == COMPRESSION_RLE4);
      break;
    default:
      read_packed_rows(in, bmp, scratch);
      break;
  }

  // A caller that passes a palette gets Allegro's conversion, which fits
  // the palette to the picture; the game passes none and draws on the
  // palette in use.
  if (target == 8 && h.depth != 8 && !palette) {
    bmp = convert_to_eight(bmp);
    if (!bmp) return nullptr;
  } else if (target != h.depth) {
    const bool eight = h.depth == 8;
    BITMAP *converted = convert_to_depth(bmp, pal, target);
    bmp = converted ? converted : _fixup_loaded_bitmap(bmp, eight ? pal : palette, target);
    if (!bmp) return nullptr;
  }
  if (palette && h.depth != 8 && target != 8) generate_332_palette(palette);
  return bmp;
}

int opaque_palette_index(const RGB *palette, int r, int g, int b) {
  // Allegro's search already passes over index 0 except for exact
  // magenta, which may still be a visible colour here (one near magenta).
  if (!(r == 63 && g == 0 && b == 63)) {
    const int best = bestfit_color(palette, r, g, b);
    if (best != 0) return best;
  }
  int best = 1;
  long lowest = -1;
  for (int i = 1; i < PAL_SIZE; ++i) {
    const long dr = palette[i].r - r, dg = palette[i].g - g, db = palette[i].b - b;
    const long d = dr * dr + dg * dg + db * db;
    if (lowest < 0 || d < lowest) {
      lowest = d;
      best = i;
    }
  }
  return best;
}
