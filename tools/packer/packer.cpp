// SPDX-License-Identifier: GPL-2.0-or-later
// armorlink-pack: writes, lists and extracts the game's data archive.
//   armorlink-pack create OUT.dat NAME=FILE ...
//   armorlink-pack list FILE.dat
//   armorlink-pack extract FILE.dat NAME OUTFILE
// The same inputs always give the same bytes, so data.dat is reproducible.

#include <lzo/lzo1x.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Packs files into one archive, lists its directory and extracts single entries. The archive is a
// 15-byte header (these 11 bytes, then a 4-byte entry count), one fixed-size record per entry, and
// the LZO streams in the order of the records. create works out the offsets while it compresses
// and writes the file in one go at the end. list and extract both go through load, which checks
// the header and the directory size but not the streams. Each command returns the exit status of
// the program.
const char MAGIC[11] = {'D', 'V', '0', '0', '.', '0', '0', '.', '1', '0', '\0'};
constexpr size_t HEADER_SIZE = 15;
// 256 bytes of name, 4 of unpacked size, 1 of flags, 4 of packed size and 4 of offset.
constexpr size_t RECORD_SIZE = 269;
constexpr size_t NAME_SIZE = 256;

using Bytes = std::vector<unsigned char>;

// One directory entry in memory. The offset counts from the start of the archive, not from the end
// of the directory.
struct Record {
  std::string name;
  uint32_t unpacked_size = 0;
  uint8_t flags = 0;
  uint32_t packed_size = 0;
  uint32_t offset = 0;
};

// Lowest byte first, whatever the byte order of the machine: 0x01020304 is stored as 04 03 02 01.
void put_u32(unsigned char *p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

uint32_t get_u32(const unsigned char *p) {
  // The casts come before the shifts because a plain byte would be promoted to int, where a top
  // byte of 128 or more does not fit after a shift by 24.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool read_file(const char *path, Bytes &out) {
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  out.clear();
  unsigned char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
  // fread returns 0 both at the end of the file and on an error, so ferror has to tell them apart
  // before the file is closed.
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

bool write_file(const char *path, const Bytes &bytes) {
  FILE *f = fopen(path, "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

// The best-ratio LZO1X compressor: slow, but it runs once per build and
// its output depends only on the input.
bool compress(const Bytes &in, Bytes &out) {
  // Input that does not compress grows a little, so the buffer leaves room for that: 1600 bytes
  // get 1600 + 100 + 67 = 1767. The real length replaces this size below.
  out.assign(in.size() + in.size() / 16 + 64 + 3, 0);
  Bytes work(LZO1X_999_MEM_COMPRESS);
  lzo_uint out_len = out.size();
  if (lzo1x_999_compress(in.data(), in.size(), out.data(), &out_len, work.data()) != LZO_E_OK) return false;
  out.resize(out_len);
  return true;
}

int create(const char *out_path, int n, char **specs) {
  std::vector<Record> records;
  std::vector<Bytes> streams;
  // The first stream starts right after the directory, so the entry count must be known up front:
  // two entries put it at 15 + 2 * 269 = 553.
  uint64_t offset = HEADER_SIZE + RECORD_SIZE * uint64_t(n);
  for (int i = 0; i < n; ++i) {
    // The first '=' splits the entry, so a file path may contain more of them but a name cannot. A
    // name has 1 to 255 bytes, which leaves at least one zero byte in its field.
    const char *eq = strchr(specs[i], '=');
    if (!eq || eq == specs[i] || size_t(eq - specs[i]) >= NAME_SIZE) {
      fprintf(stderr, "armorlink-pack: bad entry '%s' (want NAME=FILE, name under 256 bytes)\n", specs[i]);
      return 1;
    }
    Record record;
    record.name.assign(specs[i], size_t(eq - specs[i]));
    Bytes raw, packed;
    if (!read_file(eq + 1, raw)) {
      fprintf(stderr, "armorlink-pack: cannot read '%s'\n", eq + 1);
      return 1;
    }
    if (raw.size() > UINT32_MAX || !compress(raw, packed)) {
      fprintf(stderr, "armorlink-pack: cannot compress '%s'\n", eq + 1);
      return 1;
    }
    // The sum is made in 64 bits and checked before the offset is narrowed to 32.
    if (offset + packed.size() >= (uint64_t(1) << 31)) {
      fprintf(stderr, "armorlink-pack: archive would exceed 2 GiB\n");
      return 1;
    }
    record.unpacked_size = uint32_t(raw.size());
    record.packed_size = uint32_t(packed.size());
    record.offset = uint32_t(offset);
    offset += packed.size();
    records.push_back(record);
    streams.push_back(std::move(packed));
  }

  // Nothing is written until every input has been read and packed, so a bad entry leaves an
  // existing output file as it was.
  Bytes archive(HEADER_SIZE + RECORD_SIZE * records.size(), 0);
  memcpy(archive.data(), MAGIC, sizeof MAGIC);
  put_u32(&archive[11], uint32_t(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    unsigned char *r = &archive[HEADER_SIZE + RECORD_SIZE * i];
    memcpy(r, records[i].name.data(), records[i].name.size());  // rest stays zero
    put_u32(r + 256, records[i].unpacked_size);
    r[260] = records[i].flags;
    put_u32(r + 261, records[i].packed_size);
    put_u32(r + 265, records[i].offset);
  }
  // The streams must follow in the order in which their offsets were handed out.
  for (const Bytes &s : streams) archive.insert(archive.end(), s.begin(), s.end());
  if (!write_file(out_path, archive)) {
    fprintf(stderr, "armorlink-pack: cannot write '%s'\n", out_path);
    return 1;
  }
  return 0;
}

// Reads and checks the directory of an existing archive.
bool load(const char *path, Bytes &file, std::vector<Record> &records) {
  // The size test has to come before memcmp, which would otherwise read past the end of a short
  // file.
  if (!read_file(path, file) || file.size() < HEADER_SIZE || memcmp(file.data(), MAGIC, sizeof MAGIC) != 0) {
    fprintf(stderr, "armorlink-pack: '%s' is not an archive\n", path);
    return false;
  }
  uint32_t count = get_u32(&file[11]);
  // Multiplied in 64 bits so that a huge count cannot wrap. The subtraction cannot wrap either,
  // since the file holds at least a header by now.
  if (uint64_t(count) * RECORD_SIZE > file.size() - HEADER_SIZE) {
    fprintf(stderr, "armorlink-pack: '%s' has a truncated directory\n", path);
    return false;
  }
  records.clear();
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char *r = &file[HEADER_SIZE + RECORD_SIZE * i];
    Record record;
    // strnlen stops at 256 because a name that fills its field has no zero byte after it.
    record.name.assign(reinterpret_cast<const char *>(r), strnlen(reinterpret_cast<const char *>(r), NAME_SIZE));
    record.unpacked_size = get_u32(r + 256);
    record.flags = r[260];
    record.packed_size = get_u32(r + 261);
    record.offset = get_u32(r + 265);
    records.push_back(record);
  }
  return true;
}

int list(const char *path) {
  Bytes file;
  std::vector<Record> records;
  if (!load(path, file, records)) return 1;
  for (const Record &r : records)
    printf("%10u %10u %10u  %s\n", unsigned(r.unpacked_size), unsigned(r.packed_size), unsigned(r.offset), r.name.c_str());
  return 0;
}

// Takes the first entry with this name. create accepts duplicates, so a later one shows up in list
// but cannot be reached here.
int extract(const char *path, const char *name, const char *out_path) {
  Bytes file;
  std::vector<Record> records;
  if (!load(path, file, records)) return 1;
  for (const Record &r : records) {
    if (r.name != name) continue;
    // load does not compare stream positions with the file size, so it is done here, in 64 bits to
    // keep the sum from wrapping.
    if (uint64_t(r.offset) + r.packed_size > file.size()) {
      fprintf(stderr, "armorlink-pack: entry '%s' lies outside the file\n", name);
      return 1;
    }
    Bytes out(r.unpacked_size);
    lzo_uint out_len = out.size();
    int rc = lzo1x_decompress_safe(&file[r.offset], r.packed_size, out.data(), &out_len, nullptr);
    // out_len comes back as the number of bytes produced. A stream that unpacks without error but
    // falls short of the recorded size is refused too.
    if (rc != LZO_E_OK || out_len != r.unpacked_size) {
      fprintf(stderr, "armorlink-pack: entry '%s' is damaged\n", name);
      return 1;
    }
    if (!write_file(out_path, out)) {
      fprintf(stderr, "armorlink-pack: cannot write '%s'\n", out_path);
      return 1;
    }
    return 0;
  }
  fprintf(stderr, "armorlink-pack: no entry '%s'\n", name);
  return 1;
}

int usage() {
  fprintf(stderr,
          "usage: armorlink-pack create OUT.dat NAME=FILE ...\n"
          "       armorlink-pack list FILE.dat\n"
          "       armorlink-pack extract FILE.dat NAME OUTFILE\n");
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  // LZO requires this call to succeed before its other functions are used.
  if (lzo_init() != LZO_E_OK) {
    fprintf(stderr, "armorlink-pack: LZO failed to start\n");
    return 1;
  }
  // With no entries after OUT.dat, n is 0 and the result is an archive of just the 15-byte header.
  if (argc >= 3 && strcmp(argv[1], "create") == 0) return create(argv[2], argc - 3, argv + 3);
  if (argc == 3 && strcmp(argv[1], "list") == 0) return list(argv[2]);
  if (argc == 5 && strcmp(argv[1], "extract") == 0) return extract(argv[2], argv[3], argv[4]);
  return usage();
}
