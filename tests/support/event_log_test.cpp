// SPDX-License-Identifier: GPL-2.0-or-later
// events.log: a line per event after the local time, control bytes made
// harmless, appended across starts, renamed to events.log.1 at its size
// limit.
#include "support/event_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/timer.h"
#include "tests/test_support.h"

namespace {

// A fixed moment; the stamp is whatever the local zone makes of it, read
// back through the same call.
time_t fixed_clock() { return 1800000000; }

std::string stamp() {
  std::tm local;
  char out[32] = "";
  if (local_wall_time(fixed_clock(), &local)) std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S ", &local);
  return out;
}

std::string read_file(const std::string &path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class EventLogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path = std::string(scratch_path("event_log")) + ".log";
    std::remove(path.c_str());
    std::remove((path + ".1").c_str());
  }
  std::string path;
};

TEST_F(EventLogFile, ALineAfterTheTimeWithControlBytesShownAsQuestionMarks) {
  const struct {
    const char *text;
    const char *written;
  } cases[] = {
      {"Ann joined", "Ann joined"},
      {"\x1b[2JBob\r\n\x07 left", "?[2JBob??? left"},
      {"del\x7f", "del?"},
      {"", ""},
  };
  for (const auto &c : cases) {
    std::remove(path.c_str());
    EventLog log;
    log.clock = fixed_clock;
    ASSERT_TRUE(log.open(path.c_str()));
    log.line(c.text);
    log.close();
    EXPECT_EQ(read_file(path), stamp() + c.written + "\n") << c.text;
  }
}

TEST_F(EventLogFile, AppendsAcrossStartsAndRotatesAtItsLimit) {
  const std::string line = stamp() + "0123456789\n";
  {
    EventLog log;
    log.clock = fixed_clock;
    ASSERT_TRUE(log.open(path.c_str(), long(line.size() * 3)));
    log.line("0123456789");
    log.line("0123456789");
  }
  EventLog log;
  log.clock = fixed_clock;
  ASSERT_TRUE(log.open(path.c_str(), long(line.size() * 3)));
  log.line("0123456789");  // the third fits
  EXPECT_EQ(read_file(path), line + line + line);
  log.say("%s %d", "one more", 4);  // does not: the file moves aside
  EXPECT_EQ(read_file(path + ".1"), line + line + line);
  EXPECT_EQ(read_file(path), stamp() + "one more 4\n");
  for (int i = 0; i < 3; ++i) log.line("0123456789");
  // The second rotation drops the first's file.
  EXPECT_EQ(read_file(path + ".1"), stamp() + "one more 4\n" + line + line);
  EXPECT_EQ(read_file(path), line);
}

TEST_F(EventLogFile, NoLogNoLinesAndNoFile) {
  EventLog *saved = g_event_log;
  g_event_log = nullptr;
  log_event("%s", "nowhere");
  EventLog log;
  log.line("not open");
  EXPECT_FALSE(log.is_open());
  EXPECT_EQ(log.lines, 0u);
  EXPECT_FALSE(log.open("/nonexistent-folder/events.log"));
  g_event_log = saved;
}

}  // namespace
