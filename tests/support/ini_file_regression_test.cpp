// SPDX-License-Identifier: GPL-2.0-or-later
// Settings files that used to change a little every time the game wrote
// them back (found by fuzzing the load and save round trip), and calls that
// used to read freed memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "support/ini_file.h"

namespace {

struct DriftCase {
  const char *name;
  std::string before;
  std::string saved;  // what the first save writes; every later save too
};

void PrintTo(const DriftCase &c, std::ostream *os) { *os << c.name; }

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A settings file in a folder of its own.
class IniScratchFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/armorlink-ini-rt-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    path = dir + "/armorlink.ini";
  }
  void TearDown() override {
    unlink(path.c_str());
    rmdir(dir.c_str());
  }
  std::string dir, path;
};

class IniRoundTrip : public IniScratchFile, public ::testing::WithParamInterface<DriftCase> {
 protected:
  std::string load_and_save() {
    IniFile ini;
    ini.load(path.c_str());
    ini.save();
    return slurp(path);
  }
};

TEST_P(IniRoundTrip, SecondSaveWritesWhatTheFirstDid) {
  const DriftCase &c = GetParam();
  std::ofstream(path, std::ios::binary) << c.before;
  const std::string first = load_and_save();
  EXPECT_EQ(first, c.saved);
  EXPECT_EQ(load_and_save(), first);
}

const std::string kHeader140 = "[" + std::string(140, 'h') + "]";
const std::string kValue510 = std::string(510, 'v');

const DriftCase kDriftCases[] = {
    {"KeyLineEndingInTwoCarriageReturns", "depth=16\r\r\nmode=windowed\r\n", "depth=16\nmode=windowed\n"},
    {"CommentEndingInTwoCarriageReturns", "# note\r\r\n", "# note\n"},
    {"OverlongHeaderStaysAHeader", kHeader140 + "\nk=v\n", "[" + std::string(125, 'h') + "]\nk=v\n"},
    {"CutValueDoesNotEndInACarriageReturn", "k=" + kValue510 + "\rtail\n", "k=" + kValue510 + "\n"},
    {"CutCommentDoesNotEndInACarriageReturn", "#" + std::string(509, 'c') + "\rtail\n",
     "#" + std::string(509, 'c') + "\n"},
    {"CutValueDoesNotTurnAKeyLineIntoAHeader", "[k=" + std::string(509, 'v') + "\r]tail\n",
     "[k=" + std::string(509, 'v') + "\n"},
};

INSTANTIATE_TEST_SUITE_P(Drift, IniRoundTrip, ::testing::ValuesIn(kDriftCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Loading again from the store's own path used to free that path before
// copying it, so the file name was read from freed memory. The reload must
// read the file as it is now and keep saving to the same place.
TEST_F(IniScratchFile, ReloadFromItsOwnPath) {
  std::ofstream(path, std::ios::binary) << "depth=16\n";
  IniFile ini;
  ini.load(path.c_str());
  ASSERT_NE(ini.path, nullptr);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "depth=8\nmode=full\n";
  for (int round = 0; round < 3; ++round) {
    ini.load(ini.path);
    ASSERT_NE(ini.path, nullptr);
    EXPECT_EQ(std::string(ini.path), path);
    EXPECT_EQ(ini.get_number("depth"), 8);
    ASSERT_NE(ini.get_string("mode"), nullptr);
    EXPECT_STREQ(ini.get_string("mode"), "full");
  }
  ini.set_number("depth", 24);
  ini.save();
  EXPECT_EQ(slurp(path), "depth=24\nmode=full\n");
}

}  // namespace
