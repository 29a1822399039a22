// Data files that used to make the reader misbehave (found by fuzzing).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/archive.h"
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

// One entry whose directory record claims far more than its stream holds.
std::string write_forged_size_archive(const std::string &content, uint32_t claimed) {
  Bytes out = archive_bytes({{"forged", content}});
  put_u32(out, archive_record(0) + ARCHIVE_RECORD_UNPACKED, claimed);
  return write_scratch_file(out, "archive_regression_test.dat");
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

}  // namespace
