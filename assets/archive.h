// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The game's single data file: a header, a directory of fixed-size records
// and one LZO1X stream per entry. Entries are unpacked on first use and kept
// until the archive is closed.

#include <cstdint>
#include <cstdio>

constexpr int ARCHIVE_MAGIC_SIZE = 11;
constexpr int ARCHIVE_NAME_SIZE = 256;
constexpr int ARCHIVE_HEADER_SIZE = 15;   // magic + count
constexpr int ARCHIVE_RECORD_SIZE = 269;  // name + four fields
// The ten characters and the zero byte that must open every archive.
extern const char ARCHIVE_MAGIC[ARCHIVE_MAGIC_SIZE];

struct ArchiveEntry {
  char name[ARCHIVE_NAME_SIZE];  // zero-terminated unless all 256 are used
  uint32_t unpacked_size;
  uint8_t flags;
  uint32_t packed_size;
  uint32_t offset;
};

struct ArchiveSlot {
  unsigned char *buffer;  // owned; non-null exactly when unpacked is 1
  uint8_t unpacked;
};

class Archive {
 public:
  explicit Archive(const char *path);
  ~Archive();
  Archive(const Archive &) = delete;
  Archive &operator=(const Archive &) = delete;

  // Empties the archive, then reads header and directory; unpacks nothing.
  bool open();
  // Index of the first record named exactly `name`, or -1.
  int find(const char *name) const;
  // Unpacked bytes (borrowed, valid until release/open/close), or null.
  const unsigned char *data(const char *name);
  const unsigned char *data(int index);
  // Number of unpacked bytes the entry holds: the entry is unpacked first
  // if it is not in memory yet, because a directory record may claim more
  // than its stream gives. 0 when it is unknown or cannot be unpacked, so
  // no caller is ever told of bytes that data() does not hold.
  uint32_t size(const char *name);
  uint32_t size(int index);
  bool unpack(int index);
  bool release(int index);
  bool release_all();
  void close();

  char magic[ARCHIVE_MAGIC_SIZE] = {};
  uint32_t count = 0;
  ArchiveEntry *directory = nullptr;
  ArchiveSlot *slots = nullptr;
  FILE *file = nullptr;
  uint8_t is_open = 0;
  uint8_t is_ready = 0;
  char *path = nullptr;
  // Length of the open file, so that no record can send a read past its end.
  uint64_t file_size = 0;
  // Compressed streams read from the file so far (each entry once).
  uint32_t stream_reads = 0;

 private:
  void clear_contents();
};
