// SPDX-License-Identifier: GPL-2.0-or-later
// Data files that used to make the reader misbehave (found by fuzzing and
// by review).
#include <allegro.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/archive.h"
#include "assets/bmp_decoder.h"
#include "assets/catalogue.h"
#include "assets/font_registry.h"
#include "assets/sprite_registry.h"
#include "platform/alfont.h"
#include "support/services.h"
#include "tests/archive_writer.h"
#include "tests/test_support.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct ForgedEntry {
  std::string name;
  std::string content;
  uint32_t claimed;  // the directory's unpacked size
};

// Entries whose directory records may claim more than their streams hold.
// Returns the path; `packed_sizes` receives each stream's length.
std::string write_forged_archive(const std::vector<ForgedEntry> &entries, const char *file_name,
                                 std::vector<uint32_t> *packed_sizes = nullptr) {
  ArchiveEntries plain;
  for (const ForgedEntry &e : entries) plain.emplace_back(e.name, e.content);
  Bytes out = archive_bytes(plain);
  for (size_t i = 0; i < entries.size(); ++i) {
    put_u32(out, archive_record(i) + ARCHIVE_RECORD_UNPACKED, entries[i].claimed);
    if (packed_sizes) packed_sizes->push_back(get_u32(out, archive_record(i) + ARCHIVE_RECORD_PACKED));
  }
  return write_scratch_file(out, file_name);
}

// One entry whose directory record claims far more than its stream holds.
std::string write_forged_size_archive(const std::string &content, uint32_t claimed) {
  return write_forged_archive({{"forged", content, claimed}}, "archive_regression_test.dat");
}

// Exit status of a child that opens the archive with its data segment held
// to 512 MiB: 0 when the entry comes out whole.
int unpack_under_memory_limit(const std::string &path, const std::string &content) {
  rlimit limit{512u << 20, 512u << 20};
  if (setrlimit(RLIMIT_DATA, &limit) != 0) return 3;
  Archive a(path.c_str());
  if (!a.open()) return 2;
  const unsigned char *p = a.data("forged");
  if (!p) return 1;
  return a.size("forged") == content.size() && memcmp(p, content.data(), content.size()) == 0 ? 0 : 4;
}

// A record claiming nearly 4 GiB for a 40-byte stream used to get a buffer
// of that size. The entry must unpack to what the stream holds within a
// memory limit far below the claim (checked in a child process, where the
// limit cannot disturb other tests; sanitizer builds reserve too much
// address space for such a limit).
TEST(ArchiveRegression, ForgedUnpackedSizeDoesNotReserveIt) {
  if (kSanitized) GTEST_SKIP() << "address-space limit is not usable under AddressSanitizer";
  const std::string content = "forged directory size, honest stream";
  const std::string path = write_forged_size_archive(content, 0xFFFFFFF0u);
  EXPECT_EXIT(_exit(unpack_under_memory_limit(path, content)), ::testing::ExitedWithCode(0), "");
  remove(path.c_str());
}

// The header of a bottom-up 24-bit BMP of w x h pixels with no palette.
std::string bmp24_header(uint32_t w, uint32_t h) {
  std::vector<unsigned char> b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  put_u32(b, 2, 54 + (w * 3 + 3) / 4 * 4 * h);
  put_u32(b, 10, 54);
  put_u32(b, 14, 40);
  put_u32(b, 18, w);
  put_u32(b, 22, h);
  b[26] = 1;
  b[28] = 24;
  return std::string(b.begin(), b.end());
}

// The damaged picture of the review: a header claiming 1000 x 1000 pixels
// at 24 bits and 4000 zero bytes, which pack to a few dozen bytes, behind a
// record claiming the full 3,000,054 bytes.
const std::string kDamagedPicture = bmp24_header(1000, 1000) + std::string(4000, '\0');
constexpr uint32_t kDamagedClaim = 3000054;

// Every size handed out, asked before the data as the catalogue used to,
// must lie within the buffer the archive holds: the decoder and the font
// loader read that many bytes.
TEST(ArchiveRegression, SizeNeverExceedsTheBytesHeld) {
  std::vector<uint32_t> packed;
  const std::string path = write_forged_archive(
      {{"obstacle1.bmp", kDamagedPicture, kDamagedClaim},
       {"Kelmor Bold.ttf", std::string(4000, '\0'), 3000000},
       {"honest", std::string(5000, 'h'), 5000},
       {"claims less", std::string(5000, 'l'), 100}},
      "size_never_exceeds.dat", &packed);
  ASSERT_LT(packed[0], 100u) << "the stream should pack small, as in the review";
  // What the stream gives within the record's claim; a stream cut off by
  // a claim below its length stops somewhere short of the claim.
  const struct {
    const char *name;
    uint32_t held;
    bool exact;
  } cases[] = {{"obstacle1.bmp", uint32_t(kDamagedPicture.size()), true},
               {"Kelmor Bold.ttf", 4000, true},
               {"honest", 5000, true},
               {"claims less", 100, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Archive a(path.c_str());
    ASSERT_TRUE(a.open());
    const uint32_t announced = a.size(c.name);
    const unsigned char *bytes = a.data(c.name);
    ASSERT_NE(bytes, nullptr);
    if (c.exact)
      EXPECT_EQ(announced, c.held);
    else
      EXPECT_LE(announced, c.held);
    EXPECT_EQ(a.size(c.name), announced);
    EXPECT_LE(announced, malloc_usable_size(const_cast<unsigned char *>(bytes)));
  }
}

// Services for the catalogue over a given archive, torn down in start-up's
// order.
class DamagedCatalogue : public ::testing::Test {
 protected:
  void open(const std::string &path) {
    ensure_headless_allegro(32);
    g_sprites = new SpriteRegistry();
    g_archive = new Archive(path.c_str());
    g_fonts = new FontRegistry();
    ASSERT_TRUE(g_archive->open());
  }
  void TearDown() override {
    delete g_sprites;
    delete g_archive;
    delete g_fonts;
    g_sprites = nullptr;
    g_archive = nullptr;
    g_fonts = nullptr;
    alfont_exit();
  }
};

// Through the catalogue, the damaged picture decodes as a truncated one of
// the full size: the bottom row from the zero bytes, everything above from
// missing bytes (all bits set). Loading then stops at the next entry,
// which the archive lacks.
TEST_F(DamagedCatalogue, DamagedPictureDecodesTruncated) {
  open(write_forged_archive({{"obstacle1.bmp", kDamagedPicture, kDamagedClaim}}, "damaged_picture.dat"));
  EXPECT_FALSE(load_obstacles());
  EXPECT_NE(strstr(catalogue_error(), "\"obstacle2.bmp\""), nullptr) << catalogue_error();
  BITMAP *bmp = g_sprites->current_bitmap("obstacle1");
  ASSERT_NE(bmp, nullptr);
  ASSERT_EQ(bmp->w, 1000);
  ASSERT_EQ(bmp->h, 1000);
  EXPECT_EQ(getpixel(bmp, 0, 999), makecol(0, 0, 0));
  EXPECT_EQ(getpixel(bmp, 999, 999), makecol(0, 0, 0));
  EXPECT_EQ(getpixel(bmp, 332, 998), makecol(0, 0, 0));
  EXPECT_EQ(getpixel(bmp, 334, 998), makecol(255, 255, 255));
  EXPECT_EQ(getpixel(bmp, 500, 0), makecol(255, 255, 255));
}

// A font entry whose record claims megabytes is refused by name instead of
// being copied from beyond its buffer.
TEST_F(DamagedCatalogue, DamagedFontIsNamed) {
  open(write_forged_archive({{"Kelmor Bold.ttf", std::string(4000, '\0'), 3000000}}, "damaged_font.dat"));
  EXPECT_FALSE(load_fonts());
  EXPECT_NE(strstr(catalogue_error(), "\"Kelmor Bold.ttf\""), nullptr) << catalogue_error();
  EXPECT_EQ(g_fonts->find("kelmor14"), -1);
}

}  // namespace
