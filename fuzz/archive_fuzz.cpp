// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary bytes as the data file: open it, then unpack, read and release
// every entry it lists. A damaged file may be refused or give short
// entries, but must never make the reader touch memory it does not own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "assets/archive.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static MemFile *file = new MemFile();  // one per process, reused each run
  file->write_all(data, size);

  Archive archive(file->path);
  if (!archive.open()) return 0;
  volatile uint8_t sink = 0;
  for (uint32_t i = 0; i < archive.count; ++i) {
    const uint32_t announced = archive.size(int(i));
    (void)announced;
    const unsigned char *bytes = archive.data(int(i));
    if (!bytes) continue;
    // Every byte the archive says it holds must be readable.
    const uint32_t held = archive.size(int(i));
    for (uint32_t k = 0; k < held; k += 61) sink = sink ^ bytes[k];
    if (held) sink = sink ^ bytes[held - 1];
    // Looking an entry up by its own name must find an entry of that name.
    char name[ARCHIVE_NAME_SIZE + 1] = {};
    for (int k = 0; k < ARCHIVE_NAME_SIZE; ++k) name[k] = archive.directory[i].name[k];
    if (archive.find(name) < 0) __builtin_trap();
  }
  // Opening again starts from scratch, and a second pass over the entries
  // reads them from a fresh directory.
  if (archive.open()) {
    for (uint32_t i = 0; i < archive.count; ++i) archive.unpack(int(i));
    archive.release_all();
  }
  archive.close();
  return 0;
}
