// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Data archives for the tests, laid out as the packer writes them: header,
// directory, then one LZO1X stream per entry.
#include <lzo/lzo1x.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "assets/archive.h"
#include "tests/test_bytes.h"

// Entry name and unpacked content, in directory order.
using ArchiveEntries = std::vector<std::pair<std::string, std::string>>;

// Directory record i starts here; its fields follow the 256-byte name.
inline size_t archive_record(size_t i) { return ARCHIVE_HEADER_SIZE + ARCHIVE_RECORD_SIZE * i; }
constexpr size_t ARCHIVE_RECORD_UNPACKED = 256;
constexpr size_t ARCHIVE_RECORD_PACKED = 261;
constexpr size_t ARCHIVE_RECORD_OFFSET = 265;

inline Bytes archive_bytes(const ArchiveEntries &entries) {
  EXPECT_EQ(lzo_init(), LZO_E_OK);
  Bytes out(archive_record(entries.size()), 0);
  std::memcpy(out.data(), ARCHIVE_MAGIC, ARCHIVE_MAGIC_SIZE);
  put_u32(out, ARCHIVE_MAGIC_SIZE, uint32_t(entries.size()));
  std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string &content = entries[i].second;
    Bytes packed(content.size() + content.size() / 16 + 67);
    lzo_uint packed_size = packed.size();
    lzo1x_1_compress(reinterpret_cast<const unsigned char *>(content.data()), content.size(), packed.data(),
                     &packed_size, work.data());
    const size_t record = archive_record(i);
    std::memcpy(&out[record], entries[i].first.data(), std::min<size_t>(entries[i].first.size(), ARCHIVE_NAME_SIZE));
    put_u32(out, record + ARCHIVE_RECORD_UNPACKED, uint32_t(content.size()));
    put_u32(out, record + ARCHIVE_RECORD_PACKED, uint32_t(packed_size));
    put_u32(out, record + ARCHIVE_RECORD_OFFSET, uint32_t(out.size()));
    out.insert(out.end(), packed.begin(), packed.begin() + long(packed_size));
  }
  return out;
}

// The archive as a file in the scratch folder; its path.
inline std::string write_archive(const ArchiveEntries &entries, const char *name = "archive.dat") {
  return write_scratch_file(archive_bytes(entries), name);
}
