// SPDX-License-Identifier: GPL-2.0-or-later
#include "assets/archive.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

const char ARCHIVE_MAGIC[ARCHIVE_MAGIC_SIZE] = {'D', 'V', '0', '0', '.', '0', '0', '.', '1', '0', '\0'};

namespace {

uint32_t read_u32(const unsigned char *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A record's name may fill all 256 bytes with no terminator; it then counts
// as a 256-character name and is never read beyond its field.
bool name_equals(const ArchiveEntry &entry, const char *name) {
  size_t length = strnlen(entry.name, ARCHIVE_NAME_SIZE);
  return strnlen(name, ARCHIVE_NAME_SIZE + 1) == length && memcmp(entry.name, name, length) == 0;
}

bool ensure_lzo() {
  static const bool ready = lzo_init() == LZO_E_OK;
  return ready;
}

}  // namespace

Archive::Archive(const char *path_text) {
  if (path_text && *path_text) {
    size_t length = strlen(path_text);
    path = new char[length + 1];
    memcpy(path, path_text, length + 1);
  }
}

Archive::~Archive() {
  close();
  delete[] path;
}

void Archive::clear_contents() {
  if (slots) {
    for (uint32_t i = 0; i < count; ++i) {
      free(slots[i].buffer);
      slots[i].buffer = nullptr;
      slots[i].unpacked = 0;
    }
  }
  delete[] slots;
  delete[] directory;
  slots = nullptr;
  directory = nullptr;
  count = 0;
}

bool Archive::open() {
  if (is_open) {
    fclose(file);
    file = nullptr;
    is_open = 0;
  }
  clear_contents();
  is_ready = 0;
  file_size = 0;
  if (!path) return false;
  file = fopen(path, "rb");
  if (!file) return false;

  magic[0] = 0;
  unsigned char count_bytes[4];
  if (fread(magic, 1, ARCHIVE_MAGIC_SIZE, file) != ARCHIVE_MAGIC_SIZE ||
      memcmp(magic, ARCHIVE_MAGIC, ARCHIVE_MAGIC_SIZE) != 0 ||
      fread(count_bytes, 1, 4, file) != 4 || fseek(file, 0, SEEK_END) != 0) {
    fclose(file);
    file = nullptr;
    return false;
  }
  is_open = 1;
  long end = ftell(file);
  uint32_t records = read_u32(count_bytes);
  // A directory longer than the file is damage, not an archive; refusing it
  // here also keeps a forged count from reserving gigabytes.
  uint64_t directory_bytes = uint64_t(records) * ARCHIVE_RECORD_SIZE;
  if (end < 0 || records > uint32_t(INT_MAX) || directory_bytes > uint64_t(end) - ARCHIVE_HEADER_SIZE ||
      fseek(file, ARCHIVE_HEADER_SIZE, SEEK_SET) != 0) {
    close();
    return false;
  }
  file_size = uint64_t(end);

  if (records > 0) {
    unsigned char *raw = static_cast<unsigned char *>(malloc(directory_bytes));
    directory = new (std::nothrow) ArchiveEntry[records];
    slots = new (std::nothrow) ArchiveSlot[records];
    if (!raw || !directory || !slots || fread(raw, 1, directory_bytes, file) != directory_bytes) {
      free(raw);
      close();
      return false;
    }
    count = records;
    for (uint32_t i = 0; i < records; ++i) {
      const unsigned char *record = raw + uint64_t(i) * ARCHIVE_RECORD_SIZE;
      ArchiveEntry &entry = directory[i];
      memcpy(entry.name, record, ARCHIVE_NAME_SIZE);
      entry.unpacked_size = read_u32(record + 256);
      entry.flags = record[260];
      entry.packed_size = read_u32(record + 261);
      entry.offset = read_u32(record + 265);
      slots[i].buffer = nullptr;
      slots[i].unpacked = 0;
    }
    free(raw);
  }
  is_ready = 1;
  return true;
}

int Archive::find(const char *name) const {
  if (!name || !directory) return -1;
  for (uint32_t i = 0; i < count; ++i) {
    if (name_equals(directory[i], name)) return int(i);
  }
  return -1;
}

const unsigned char *Archive::data(const char *name) { return data(find(name)); }

const unsigned char *Archive::data(int index) {
  if (index < 0 || uint32_t(index) >= count || !slots || !unpack(index)) return nullptr;
  return slots[index].buffer;
}

uint32_t Archive::size(const char *name) { return size(find(name)); }

// The directory's figure is only a claim until the stream has been
// decompressed: a damaged record can announce megabytes for a stream that
// gives a few hundred bytes, and a caller that reads up to the claim would
// run past the buffer. Unpacking here makes the figure what is held.
uint32_t Archive::size(int index) {
  if (!unpack(index)) return 0;
  return directory[index].unpacked_size;
}

bool Archive::unpack(int index) {
  if (index < 0 || uint32_t(index) >= count || !is_open || !is_ready || !directory || !slots) return false;
  ArchiveSlot &slot = slots[index];
  if (slot.unpacked && slot.buffer) return true;
  ArchiveEntry &entry = directory[index];
  // A stream that does not lie wholly inside the file cannot be read in
  // full; the entry stays packed rather than decoding a short stream.
  if (uint64_t(entry.offset) + entry.packed_size > file_size || !ensure_lzo()) return false;

  // One byte of an LZO1X stream never gives more than 255 bytes, so a
  // directory size beyond that is damage: the buffer is held to what the
  // stream can fill (such an entry comes out short, as other damage does)
  // instead of letting a forged record ask for gigabytes.
  const uint32_t room = uint32_t(std::min<uint64_t>(entry.unpacked_size, uint64_t(entry.packed_size) * 256));
  // Never a null buffer, even for an empty entry: a held buffer is what
  // marks the entry unpacked.
  unsigned char *buffer = static_cast<unsigned char *>(malloc(room ? room : 1));
  if (!buffer) return false;
  unsigned char *packed = static_cast<unsigned char *>(malloc(entry.packed_size ? entry.packed_size : 1));
  if (!packed) {
    free(buffer);
    return false;
  }
  ++stream_reads;
  if (fseek(file, long(entry.offset), SEEK_SET) != 0 ||
      fread(packed, 1, entry.packed_size, file) != entry.packed_size) {
    free(packed);
    free(buffer);
    return false;
  }
  lzo_uint produced = room;
  lzo1x_decompress_safe(packed, entry.packed_size, buffer, &produced, nullptr);
  free(packed);
  entry.unpacked_size = uint32_t(produced);
  slot.buffer = buffer;
  slot.unpacked = 1;
  return true;
}

bool Archive::release(int index) {
  if (index < 0 || uint32_t(index) >= count || !slots) return false;
  ArchiveSlot &slot = slots[index];
  if (slot.unpacked) {
    free(slot.buffer);
    slot.buffer = nullptr;
    slot.unpacked = 0;
  }
  return true;
}

bool Archive::release_all() {
  if (count == 0) return true;
  bool all = true;
  for (uint32_t i = 0; i < count; ++i) all = release(int(i)) && all;
  return all;
}

void Archive::close() {
  release_all();
  clear_contents();
  is_ready = 0;
  if (is_open) {
    fclose(file);
    file = nullptr;
    is_open = 0;
  }
  file_size = 0;
}
