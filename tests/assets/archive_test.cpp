#include "assets/archive.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Entries = std::vector<std::pair<std::string, std::string>>;

void put_u32(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// An archive laid out as the packer writes it: header, directory, streams.
Bytes build_archive(const Entries &entries) {
  EXPECT_EQ(lzo_init(), LZO_E_OK);
  Bytes out(ARCHIVE_HEADER_SIZE + ARCHIVE_RECORD_SIZE * entries.size(), 0);
  memcpy(out.data(), ARCHIVE_MAGIC, ARCHIVE_MAGIC_SIZE);
  put_u32(out, 11, uint32_t(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string &content = entries[i].second;
    Bytes packed(content.size() + content.size() / 16 + 67);
    std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    lzo_uint packed_size = packed.size();
    lzo1x_1_compress(reinterpret_cast<const unsigned char *>(content.data()), content.size(), packed.data(),
                     &packed_size, work.data());
    size_t record = ARCHIVE_HEADER_SIZE + ARCHIVE_RECORD_SIZE * i;
    memcpy(&out[record], entries[i].first.data(), std::min<size_t>(entries[i].first.size(), 256));
    put_u32(out, record + 256, uint32_t(content.size()));
    put_u32(out, record + 261, uint32_t(packed_size));
    put_u32(out, record + 265, uint32_t(out.size()));
    out.insert(out.end(), packed.begin(), packed.begin() + long(packed_size));
  }
  return out;
}

std::string write_file(const Bytes &bytes, const char *name = "archive_test.dat") {
  std::string path = scratch_path(name);
  FILE *f = fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  return path;
}

std::string text_of(Archive &a, const char *name) {
  const unsigned char *p = a.data(name);
  return p ? std::string(reinterpret_cast<const char *>(p), a.size(name)) : std::string("<null>");
}

const Entries kSample = {
    {"grass.bmp", std::string(3000, 'g') + "end"},
    {"tankeb.bmp", "first"},
    {"tankeb.bmp", "second"},
    {"empty", ""},
};

TEST(Archive, EmptyDirectoryLoadsAndFindsNothing) {
  Archive a(write_file(build_archive({})).c_str());
  ASSERT_TRUE(a.open());
  EXPECT_EQ(a.count, 0u);
  EXPECT_EQ(a.find("grass.bmp"), -1);
  EXPECT_EQ(a.size("grass.bmp"), 0u);
  EXPECT_EQ(a.data("grass.bmp"), nullptr);
}

TEST(Archive, RefusesWrongOrShortMagic) {
  Bytes good = build_archive(kSample);
  Bytes eleventh = good;
  eleventh[10] = '!';
  Bytes lower = good;
  lower[0] = 'd';
  const std::vector<Bytes> bad = {eleventh, lower, Bytes(good.begin(), good.begin() + 10), Bytes()};
  for (const Bytes &b : bad) {
    Archive a(write_file(b).c_str());
    EXPECT_FALSE(a.open());
    EXPECT_EQ(a.is_open, 0);
    EXPECT_EQ(a.find("grass.bmp"), -1);
    EXPECT_EQ(a.data("grass.bmp"), nullptr);
  }
  Archive missing(binary_path("no-such-archive.dat"));
  EXPECT_FALSE(missing.open());
}

TEST(Archive, LookupsAreExactAndFirstOfEqualNamesWins) {
  Archive a(write_file(build_archive(kSample)).c_str());
  ASSERT_TRUE(a.open());
  EXPECT_EQ(a.find("grass.bmp"), 0);
  EXPECT_EQ(a.find("Grass.bmp"), -1);
  EXPECT_EQ(a.find("grass"), -1);
  EXPECT_EQ(a.find("grass.bmpx"), -1);
  EXPECT_EQ(a.find("tankeb.bmp"), 1);
  EXPECT_EQ(text_of(a, "tankeb.bmp"), "first");
  EXPECT_EQ(a.data(-1), nullptr);
  EXPECT_EQ(a.data(4), nullptr);
  EXPECT_EQ(a.size(4), 0u);
}

TEST(Archive, SizeBeforeDataAndOneReadPerEntry) {
  Archive a(write_file(build_archive(kSample)).c_str());
  ASSERT_TRUE(a.open());
  // Asking the size unpacks the entry, so that the figure is what is held;
  // the data calls after it read nothing more.
  EXPECT_EQ(a.size("grass.bmp"), 3003u);
  EXPECT_EQ(a.stream_reads, 1u);
  EXPECT_EQ(a.slots[0].unpacked, 1);
  const unsigned char *first = a.data("grass.bmp");
  const unsigned char *second = a.data("grass.bmp");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(a.stream_reads, 1u);
  EXPECT_EQ(text_of(a, "grass.bmp"), std::string(3000, 'g') + "end");

  EXPECT_NE(a.data("empty"), nullptr);
  EXPECT_EQ(a.size("empty"), 0u);
  EXPECT_EQ(a.slots[3].unpacked, 1);
}

TEST(Archive, CloseThenOpenAgain) {
  Archive a(write_file(build_archive(kSample)).c_str());
  ASSERT_TRUE(a.open());
  ASSERT_NE(a.data("tankeb.bmp"), nullptr);
  a.close();
  EXPECT_EQ(a.find("tankeb.bmp"), -1);
  EXPECT_EQ(a.size("tankeb.bmp"), 0u);
  EXPECT_EQ(a.data("tankeb.bmp"), nullptr);
  ASSERT_TRUE(a.open());
  EXPECT_EQ(text_of(a, "tankeb.bmp"), "first");
  ASSERT_TRUE(a.open());  // over a loaded archive: starts afresh
  EXPECT_EQ(a.slots[1].unpacked, 0);
  EXPECT_EQ(text_of(a, "grass.bmp").size(), 3003u);
  EXPECT_TRUE(a.release_all());
  EXPECT_EQ(a.slots[0].buffer, nullptr);
}

TEST(Archive, NameFillingTheWholeFieldIsComparedWithinIt) {
  const std::string long_name(256, 'n');
  Archive a(write_file(build_archive({{long_name, "x"}})).c_str());
  ASSERT_TRUE(a.open());
  EXPECT_EQ(a.find(long_name.c_str()), 0);
  EXPECT_EQ(a.find((long_name + "n").c_str()), -1);
  EXPECT_EQ(a.find(long_name.substr(0, 255).c_str()), -1);
}

TEST(Archive, StreamOutsideTheFileStaysPacked) {
  Bytes b = build_archive(kSample);
  put_u32(b, ARCHIVE_HEADER_SIZE + 265, 0x7FFFFFF0u);  // grass.bmp's offset
  put_u32(b, ARCHIVE_HEADER_SIZE + ARCHIVE_RECORD_SIZE + 261, 0xFFFFFFFFu);  // first tankeb's packed size
  Archive a(write_file(b).c_str());
  ASSERT_TRUE(a.open());
  EXPECT_EQ(a.data("grass.bmp"), nullptr);
  EXPECT_EQ(a.slots[0].unpacked, 0);
  // Nothing is held, so nothing is announced.
  EXPECT_EQ(a.size("grass.bmp"), 0u);
  EXPECT_EQ(a.data("tankeb.bmp"), nullptr);
  EXPECT_EQ(text_of(a, "empty"), "");
}

// Every prefix of a valid archive, and single-byte damage anywhere in it,
// opens or fails cleanly; whatever opens can be read without harm.
TEST(Archive, TruncatedAndCorruptedFilesNeverCrash) {
  const Bytes good = build_archive(kSample);
  auto exercise = [](const Bytes &b) {
    Archive a(write_file(b).c_str());
    if (!a.open()) {
      EXPECT_EQ(a.count, 0u);
      return;
    }
    for (uint32_t i = 0; i < a.count; ++i) {
      const unsigned char *p = a.data(int(i));
      if (p && a.size(int(i))) {
        volatile unsigned char last = p[a.size(int(i)) - 1];
        (void)last;
      }
    }
  };
  for (size_t n = 0; n < good.size(); n += (n < 1100 ? 5 : 97)) exercise(Bytes(good.begin(), good.begin() + long(n)));
  for (size_t at = 11; at < good.size(); at += 11) {
    Bytes b = good;
    b[at] ^= 0xA5;
    exercise(b);
  }
  Bytes huge_count = good;
  put_u32(huge_count, 11, 0xFFFFFFFFu);
  Archive a(write_file(huge_count).c_str());
  EXPECT_FALSE(a.open());
}

}  // namespace
