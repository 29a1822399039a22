// SPDX-License-Identifier: GPL-2.0-or-later
#include "assets/archive.h"
#include "tests/archive_writer.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = ArchiveEntries;

// The tests build a good archive in memory, damage single fields where they need to, write it out
// and open it through Archive.
Bytes build_archive(const Entries &entries) { return archive_bytes(entries); }

// Calls that leave the name out share one file name, so an archive should be finished with before
// the next one is written.
std::string write_file(const Bytes &bytes, const char *name = "archive_test.dat") {
  return write_scratch_file(bytes, name);
}

// The string is built from the announced size, not up to a zero byte. An empty entry therefore
// gives "", which stays distinct from the "<null>" of an entry that could not be read.
std::string text_of(Archive &a, const char *name) {
  const unsigned char *p = a.data(name);
  return p ? std::string(reinterpret_cast<const char *>(p), a.size(name)) : std::string("<null>");
}

// Tests address these entries by index, so their order matters: two share a name to show which one
// wins, and entry 3 has no content.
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
  // Two files have one wrong byte in the magic, at its start and at index 10; the others stop
  // after ten bytes or hold nothing.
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
  // find() answers -1 for an unknown name, so passing its result straight on must give null. Index
  // 4 is one past the last of the four entries.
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

  // An empty entry still gives a pointer, so null is left to mean that there is no data to be had.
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
  // Entry 1 was unpacked just before the second open, so a zero here shows that its old state was
  // dropped.
  EXPECT_EQ(a.slots[1].unpacked, 0);
  EXPECT_EQ(text_of(a, "grass.bmp").size(), 3003u);
  EXPECT_TRUE(a.release_all());
  EXPECT_EQ(a.slots[0].buffer, nullptr);
}

// A name of 256 characters leaves no room for a terminator in the record, so the comparison has to
// stop at the field's end. Names one longer and one shorter must both miss.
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
  put_u32(b, archive_record(0) + ARCHIVE_RECORD_OFFSET, 0x7FFFFFF0u);  // grass.bmp's offset
  // The name still leads to this first entry, so the lookup gives null and does not fall back to
  // the intact second one.
  put_u32(b, archive_record(1) + ARCHIVE_RECORD_PACKED, 0xFFFFFFFFu);  // first tankeb's packed size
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
    // Entries are read by index because the damage may have changed their names.
    for (uint32_t i = 0; i < a.count; ++i) {
      const unsigned char *p = a.data(int(i));
      if (p && a.size(int(i))) {
        // The volatile read cannot be optimised away, so a size larger than the buffer leads to a
        // real access that a memory checker can report.
        volatile unsigned char last = p[a.size(int(i)) - 1];
        (void)last;
      }
    }
  };
  // Four records take at least 4 * 269 = 1076 bytes, so the steps of 5 fall on the directory and
  // the steps of 97 on the streams after it.
  for (size_t n = 0; n < good.size(); n += (n < 1100 ? 5 : 97)) exercise(Bytes(good.begin(), good.begin() + long(n)));
  for (size_t at = 11; at < good.size(); at += 11) {
    Bytes b = good;
    // XOR with a value other than zero changes the byte whatever it held.
    b[at] ^= 0xA5;
    exercise(b);
  }
  Bytes huge_count = good;
  put_u32(huge_count, ARCHIVE_MAGIC_SIZE, 0xFFFFFFFFu);
  Archive a(write_file(huge_count).c_str());
  EXPECT_FALSE(a.open());
}

}  // namespace
