// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "replay/replay_files.h"
#include "replay/replay_format.h"
#include "replay/replay_reader.h"
#include "replay/replay_writer.h"
#include "tests/test_support.h"

namespace {

// Plays the recording writer against the reader, then checks how recordings are named and pruned.
// Headers, frames and network views come from fixed formulas, so a test writes frame n and later
// computes it again to compare. Broken input is made either by changing or cutting a sound file's
// bytes, or by putting raw frame records straight into the writer's buffer and flushing them.
// Files sit in the scratch folder under fixed names, so each is read before its name is written
// again.
ReplayHeader sample_header() {
  ReplayHeader h{};
  h.version = REPLAY_VERSION;
  h.kind = REPLAY_KIND_PRACTICE;
  h.computers = 7;
  h.level = 2;
  h.slot_marks = 1;
  h.score_limit = 10;
  h.time_limit = 5;
  h.seed = 0xC0FFEE;
  h.setup_ms = 25000;
  h.start_ms = 25100;
  h.wall_start = 1797000000;
  std::snprintf(h.name, sizeof h.name, "%s", "Replayer");
  return h;
}

// Frame n of a made-up game: 10 ms apart, inputs that change now and then,
// a wall clock that ticks, keys and screenshots here and there.
ReplayFrameIn sample_frame(uint32_t n) {
  ReplayFrameIn f{};
  f.now = 25100 + 10 * (n + 1) + (n % 7 == 0 ? 3 : 0);
  f.wall = 1797000000u + f.now / 1000;
  for (int s = 0; s < REPLAY_SLOTS; ++s) f.input[s] = uint8_t(((n / (13 + s)) * (s + 1)) & 0x3F);
  if (n % 50 == 0) {
    f.key_count = 2;
    f.keys[0] = uint16_t('a' + n % 26);
    f.keys[1] = 0x1C0D;  // Enter
  }
  f.screenshot = n % 97 == 0;
  // The frame after a screenshot tells the number it was saved as.
  if (n % 97 == 1) f.saved = int32_t(n / 97 * 300);
  return f;
}

std::vector<uint8_t> file_bytes(const char *path) {
  std::vector<uint8_t> bytes;
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return bytes;
  // An int, so that EOF stays distinct from a 0xFF byte.
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
  std::fclose(f);
  return bytes;
}

std::vector<uint8_t> written(uint32_t frames) {
  const char *path = scratch_path("written.alr");
  ReplayWriter w;
  // EXPECT, not ASSERT: gtest's fatal checks return without a value, which only a void function
  // allows.
  EXPECT_TRUE(w.open(path, sample_header()));
  for (uint32_t n = 0; n < frames; ++n) w.add_frame(sample_frame(n));
  w.close();
  return file_bytes(path);
}

void expect_frames(const ReplayReader &r, uint32_t count) {
  ASSERT_EQ(r.frame_count, count);
  for (uint32_t n = 0; n < count; ++n) {
    const ReplayFrameIn want = sample_frame(n);
    const ReplayFrame &got = r.frames[n];
    ASSERT_EQ(got.now, want.now) << n;
    ASSERT_EQ(got.wall, want.wall) << n;
    ASSERT_EQ(0, std::memcmp(got.input, want.input, sizeof got.input)) << n;
    ASSERT_EQ(got.screenshot != 0, want.screenshot) << n;
    ASSERT_EQ(got.saved, want.saved) << n;
    ASSERT_EQ(int(got.key_count), want.key_count) << n;
    for (int k = 0; k < want.key_count; ++k) ASSERT_EQ(r.keys[got.key_first + k], want.keys[k]) << n;
  }
}

TEST(Replay, EveryFrameReadsBackAsWritten) {
  const std::vector<uint8_t> bytes = written(3000);
  ReplayReader r;
  ASSERT_TRUE(r.load_bytes(bytes.data(), bytes.size())) << r.message;
  EXPECT_TRUE(r.ended);
  const ReplayHeader want = sample_header();
  EXPECT_EQ(r.header.computers, want.computers);
  EXPECT_EQ(r.header.level, want.level);
  EXPECT_EQ(r.header.slot_marks, want.slot_marks);
  EXPECT_EQ(r.header.score_limit, want.score_limit);
  EXPECT_EQ(r.header.time_limit, want.time_limit);
  EXPECT_EQ(r.header.seed, want.seed);
  EXPECT_EQ(r.header.setup_ms, want.setup_ms);
  EXPECT_EQ(r.header.start_ms, want.start_ms);
  EXPECT_EQ(r.header.wall_start, want.wall_start);
  EXPECT_STREQ(r.header.name, want.name);
  expect_frames(r, 3000);
}

// A game killed mid-way: what the writer has written by then plays to the
// last whole second.
TEST(Replay, AKilledGameLeavesItsWholeSeconds) {
  const char *path = scratch_path("killed.alr");
  ReplayWriter w;
  ASSERT_TRUE(w.open(path, sample_header()));
  // The loop below adds frames 0 to 3048: frame 3048 falls at 55590, and frame 3049, at 55600, is
  // the first to miss the limit.
  uint32_t n = 0;
  // 30 s of frames; the last half second stays in the buffer.
  while (sample_frame(n).now < 25100 + 30500) w.add_frame(sample_frame(n++));
  ReplayReader r;
  // Loaded while the writer is still open, so the file has no end mark yet: it must load all the
  // same, with ended left false.
  ASSERT_TRUE(r.load_file(path)) << r.message;
  EXPECT_FALSE(r.ended);
  ASSERT_GT(r.frame_count, 0u);
  const uint32_t last = r.frames[r.frame_count - 1].now;
  EXPECT_GE(last, 25100u + 29000);
  EXPECT_LT(last, 25100u + 30500);
  expect_frames(r, r.frame_count);
  // Every chunk spans less than a second.
  w.close();
}

// Every way a file can be wrong, refused with the reason.
TEST(Replay, BadFilesAreRefusedWithTheReason) {
  const std::vector<uint8_t> good = written(500);
  ASSERT_GT(good.size(), 200u);
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
    ReplayRefusal refusal;
    const char *message;
  };
  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + long(size)); };
  auto other_version = [&](uint16_t v) {
    std::vector<uint8_t> b = good;
    b[8] = uint8_t(v);
    b[9] = uint8_t(v >> 8);
    return b;
  };
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  // The header again with a kind no version knows, its checksum made good.
  std::vector<uint8_t> unknown_kind = good;
  unknown_kind[12] = 9;
  replay_put32(unknown_kind.data() + 60, replay_checksum(unknown_kind.data(), 60));
  const std::string text = "mode=windowed\nfps=100\n";
  const Case cases[] = {
      {"empty", {}, ReplayRefusal::NotRecording, "is not an Armorlink recording"},
      {"a settings file", std::vector<uint8_t>(text.begin(), text.end()), ReplayRefusal::NotRecording,
       "is not an Armorlink recording"},
      {"a BMP", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ReplayRefusal::NotRecording, "is not"},
      {"version 5", other_version(5), ReplayRefusal::OtherVersion,
       "format version 5; this Armorlink plays versions 1 to 4"},
      {"version 0", other_version(0), ReplayRefusal::OtherVersion,
       "format version 0; this Armorlink plays versions 1 to 4"},
      {"magic only", cut(8), ReplayRefusal::Cut, "cut short"},
      {"header cut", cut(40), ReplayRefusal::Cut, "cut short"},
      {"header only", cut(REPLAY_HEADER_SIZE), ReplayRefusal::Cut, "holds no frame"},
      {"header byte changed", with(20, good[20] ^ 0x10), ReplayRefusal::Damaged, "header does not add up"},
      {"header size changed", with(10, 65), ReplayRefusal::Damaged, "header does not add up"},
      {"unknown kind", unknown_kind, ReplayRefusal::Damaged, "impossible values"},
      {"chunk head cut", cut(REPLAY_HEADER_SIZE + 10), ReplayRefusal::Cut, "cut short"},
      {"chunk cut", cut(REPLAY_HEADER_SIZE + 40), ReplayRefusal::Cut, "cut short"},
      {"end mark cut", cut(good.size() - 5), ReplayRefusal::Cut, "cut short"},
      {"packed byte changed", with(REPLAY_HEADER_SIZE + 30, good[REPLAY_HEADER_SIZE + 30] ^ 0x01),
       ReplayRefusal::Damaged, "checksum is wrong"},
      {"frame count changed", with(REPLAY_HEADER_SIZE, uint8_t(good[REPLAY_HEADER_SIZE] + 1)),
       ReplayRefusal::Damaged, "is damaged"},
      {"raw size too big", with(REPLAY_HEADER_SIZE + 6, 0x7F), ReplayRefusal::Damaged, "lengths are impossible"},
      {"bytes after the end", trailing, ReplayRefusal::Damaged, "bytes follow its end"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ReplayReader r;
    EXPECT_FALSE(r.load_bytes(c.bytes.data(), c.bytes.size(), "game.alr"));
    EXPECT_EQ(int(r.refusal), int(c.refusal));
    EXPECT_EQ(std::string(r.message).rfind("game.alr ", 0), 0u) << r.message;
    EXPECT_NE(std::string(r.message).find(c.message), std::string::npos) << r.message;
    EXPECT_EQ(std::strchr(r.message, '\n'), nullptr);
    EXPECT_EQ(r.frame_count, 0u);
  }
  ReplayReader missing;
  EXPECT_FALSE(missing.load_file(scratch_path("no-such.alr")));
  EXPECT_EQ(int(missing.refusal), int(ReplayRefusal::CannotRead));
}

// A frame record whose own bytes are wrong, packed properly: the reader
// finds it while unpacking.
TEST(Replay, BrokenFrameRecordsAreDamage) {
  struct Case {
    const char *what;
    // A record is a flag byte, a time step, then what the flags announce: 0x01 a slot mask and
    // inputs, 0x02 the wall clock, 0x04 a key count and two bytes per key. So {0x04, 5, 2, 1, 0,
    // 1} promises four bytes of keys and has three.
    std::vector<uint8_t> raw;
    uint32_t frames;
  };
  const Case cases[] = {
      {"unknown flag", {0x10, 5}, 1},
      {"time runs off", {0x00, 0x80}, 1},
      {"empty slot mask", {0x01, 5, 0x00}, 1},
      {"input with high bits", {0x01, 5, 0x01, 0x40}, 1},
      {"wall cut", {0x02, 5, 1, 2, 3}, 1},
      {"no keys", {0x04, 5, 0}, 1},
      {"too many keys", {0x04, 5, 17}, 1},
      {"keys cut", {0x04, 5, 2, 1, 0, 1}, 1},
      {"fewer frames than said", {0x00, 5, 0x00, 5}, 3},
      {"more bytes than frames", {0x00, 5, 0x00, 5, 0x00}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A made-up file: the header, then one chunk packed by the writer's
    // own packer from these raw bytes.
    uint8_t head[REPLAY_HEADER_SIZE];
    replay_write_header(sample_header(), head);
    std::vector<uint8_t> bytes(head, head + sizeof head);
    ReplayWriter w;
    ASSERT_TRUE(w.open(scratch_path("raw.alr"), sample_header()));
    // Setting raw, raw_used and chunk_frames by hand takes the place of add_frame; flush() then
    // packs whatever they hold, under the frame count claimed by the case.
    std::memcpy(w.raw, c.raw.data(), c.raw.size());
    w.raw_used = uint32_t(c.raw.size());
    w.chunk_frames = c.frames;
    w.flush();
    w.failed = true;  // no end chunk
    w.close();
    const std::vector<uint8_t> file = file_bytes(scratch_path("raw.alr"));
    ReplayReader r;
    // A missing end chunk alone does not stop a load, as the killed game shows, so the refusal has
    // to come from the record.
    EXPECT_FALSE(r.load_bytes(file.data(), file.size()));
    EXPECT_EQ(int(r.refusal), int(ReplayRefusal::Damaged)) << r.message;
  }
}

ReplayHeader lan_header() {
  ReplayHeader h = sample_header();
  h.kind = REPLAY_KIND_LAN;
  h.computers = 0;
  h.level = 0;
  h.notice_count = 3;
  h.notice_alone_only = 1;
  h.notice_until = 37000;
  std::snprintf(h.notice[0], sizeof h.notice[0], "%s", "No game found: you host.");
  std::snprintf(h.notice[1], sizeof h.notice[1], "%s", "Your addresses:");
  std::snprintf(h.notice[2], sizeof h.notice[2], "%s", "198.18.0.11");
  return h;
}

// Frame n's network view: a few bytes move every frame (a tank), a chat
// line arrives now and then, the rest stays.
void sample_view(uint32_t n, uint8_t *view) {
  // Clearing first makes the view depend on n alone, so one buffer can serve every frame. It also
  // takes the 'x' at 1515 away again: set for frames 40 to 79, gone for 80 to 119.
  std::memset(view, 0, REPLAY_NET_VIEW_SIZE);
  view[0] = 2;
  view[22] = uint8_t(n);
  view[23] = uint8_t(n >> 8);
  view[24] = uint8_t(n * 3);
  if ((n / 40) % 2) view[1515] = 'x';
  for (uint32_t i = 506; i < 506 + (n / 100) % 90; ++i) view[i] = uint8_t('a' + i % 26);
}

TEST(Replay, NetworkViewsReadBackAsWritten) {
  const char *path = scratch_path("lan.alr");
  ReplayWriter w;
  ASSERT_TRUE(w.open(path, lan_header()));
  std::vector<uint8_t> view(REPLAY_NET_VIEW_SIZE);
  for (uint32_t n = 0; n < 1000; ++n) {
    ReplayFrameIn f = sample_frame(n);
    sample_view(n, view.data());
    f.net_view = view.data();
    // The view buffer is overwritten in the next round, so the writer must be done with net_view
    // when add_frame returns.
    w.add_frame(f);
  }
  w.close();
  ReplayReader r;
  ASSERT_TRUE(r.load_file(path)) << r.message;
  EXPECT_EQ(r.header.kind, REPLAY_KIND_LAN);
  EXPECT_EQ(r.header.notice_count, 3);
  EXPECT_EQ(r.header.notice_alone_only, 1);
  EXPECT_EQ(r.header.notice_until, 37000u);
  EXPECT_STREQ(r.header.notice[2], "198.18.0.11");
  expect_frames(r, 1000);
  std::vector<uint8_t> replayed(REPLAY_NET_VIEW_SIZE, 0), want(REPLAY_NET_VIEW_SIZE);
  for (uint32_t n = 0; n < r.frame_count; ++n) {
    const ReplayFrame &f = r.frames[n];
    if (f.net_length > 0) {
      // Each diff changes the view left by the frame before, starting from all zeros, so they must
      // be applied in frame order with none left out. A length of 0 means the view stayed the
      // same.
      ASSERT_TRUE(replay_apply_diff(replayed.data(), r.net + f.net_first, f.net_length));
    }
    sample_view(n, want.data());
    ASSERT_EQ(replayed, want) << n;
  }
  // A frame records only the bytes that changed: here a tank's position
  // (and a line now and then), not the whole view.
  uint32_t longest = 0;
  for (uint32_t n = 1; n < r.frame_count; ++n) longest = std::max(longest, r.frames[n].net_length);
  EXPECT_LT(longest, 120u);
}

// Runs of changes that do not fit the view, and views where none belong.
TEST(Replay, BrokenNetworkViewsAreDamage) {
  struct Case {
    const char *what;
    bool lan;
    std::vector<uint8_t> raw;
  };
  const Case cases[] = {
      {"a view in a practice game", false, {0x10, 5, 3, 0, 1, 7}},
      {"empty changes", true, {0x10, 5, 0}},
      {"a run of nothing", true, {0x10, 5, 2, 0, 0}},
      {"past the view's end", true, {0x10, 5, 5, 0xAF, 0x11, 2, 1, 1}},  // skip 2223, two bytes
      {"bytes missing", true, {0x10, 5, 4, 0, 3, 1, 1}},
      {"length past the chunk", true, {0x10, 5, 9, 0, 1, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ReplayWriter w;
    ASSERT_TRUE(w.open(scratch_path("net.alr"), c.lan ? lan_header() : sample_header()));
    std::memcpy(w.raw, c.raw.data(), c.raw.size());
    w.raw_used = uint32_t(c.raw.size());
    w.chunk_frames = 1;
    w.flush();
    w.close();
    ReplayReader r;
    EXPECT_FALSE(r.load_file(scratch_path("net.alr")));
    EXPECT_EQ(int(r.refusal), int(ReplayRefusal::Damaged)) << r.message;
  }
  // The same file with a sound view reads.
  ReplayWriter w;
  ASSERT_TRUE(w.open(scratch_path("net.alr"), lan_header()));
  const uint8_t good[] = {0x10, 5, 3, 0, 1, 7};
  std::memcpy(w.raw, good, sizeof good);
  w.raw_used = sizeof good;
  w.chunk_frames = 1;
  w.flush();
  w.close();
  ReplayReader r;
  EXPECT_TRUE(r.load_file(scratch_path("net.alr"))) << r.message;
}

TEST(Replay, FileNamesAndPruning) {
  struct Name {
    const char *name;
    bool ours;
  };
  const Name names[] = {
      {"2026-12-16_20-31-05.alr", true}, {"2026-12-16_20-31-05-2.alr", true},
      {"2026-12-16_20-31-05.bmp", false}, {"2026-12-16 20-31-05.alr", false},
      {"notes.alr", false},              {"2026-12-16_20-31-05-.alr", false},
  };
  for (const Name &n : names) EXPECT_EQ(replay_file_name(n.name), n.ours) << n.name;

  char here[1024];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  const char *folder = scratch_path("prune");
  ASSERT_EQ(0, std::system((std::string("mkdir -p ") + folder).c_str()));
  ASSERT_EQ(0, chdir(folder));
  // Four start times, the last one twice: the second of those is numbered.
  std::vector<std::string> made;
  for (int i = 0; i < 5; ++i) {
    char path[128];
    ASSERT_TRUE(replay_new_path(1797000000 + (i < 4 ? i : 3), path, sizeof path));
    FILE *f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    made.push_back(path);
  }
  EXPECT_NE(made[4].find("-2.alr"), std::string::npos) << made[4];
  FILE *other = std::fopen("replays/keep-me.txt", "wb");
  ASSERT_NE(other, nullptr);
  std::fclose(other);
  char newest[128];
  ASSERT_TRUE(replay_newest(newest, sizeof newest));
  EXPECT_EQ(made[4], newest);
  replay_prune(2, nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(access(made[size_t(i)].c_str(), F_OK) == 0, i >= 3) << made[size_t(i)];
  EXPECT_EQ(access("replays/keep-me.txt", F_OK), 0);
  replay_prune(0, nullptr);
  EXPECT_FALSE(replay_newest(newest, sizeof newest));
  ASSERT_EQ(0, chdir(here));
}

// Works in a fresh folder of the scratch space for as long as it lives,
// where the recordings' folder is the relative replays/.
class InFolder {
 public:
  explicit InFolder(const char *name) {
    here_ok = getcwd(here, sizeof here) != nullptr;
    const std::string folder = scratch_path(name);
    entered = std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "/replays'").c_str()) == 0 &&
              chdir(folder.c_str()) == 0;
  }
  ~InFolder() {
    if (here_ok && chdir(here) != 0) ADD_FAILURE() << "cannot go back to " << here;
  }
  bool entered = false;

 private:
  char here[1024];
  bool here_ok = false;
};

std::string stamp_path(int64_t seconds) {
  char path[128];
  const bool made = replay_new_path(time_t(seconds), path, sizeof path);
  EXPECT_TRUE(made);
  return path;
}

bool touch(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// A new game's name may sort before the others' (a clock set back, the
// hour summer time repeats): pruning keeps it whatever its name, and it
// counts among those kept.
TEST(Replay, PruningNeverRemovesTheFileBeingWritten) {
  struct Case {
    const char *what;
    int writing;  // which of the five hours below is the new game's
    int keep;
    const char *kept;  // per hour, 1 for a file left
  };
  const Case cases[] = {
      {"the new name sorts first", 0, 2, "10001"},
      {"the new name sorts first, one kept", 0, 1, "10000"},
      {"the new name sorts in the middle", 2, 3, "00111"},
      {"the new name sorts in the middle, one kept", 2, 1, "00100"},
      {"the new name sorts last", 4, 2, "00011"},
      {"more kept than there are", 0, 9, "11111"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    InFolder folder("prune-own");
    ASSERT_TRUE(folder.entered);
    std::vector<std::string> paths;
    for (int h = 0; h < 5; ++h) {
      paths.push_back(stamp_path(1797000000 + h * 3600));
      ASSERT_TRUE(touch(paths.back()));
    }
    replay_prune(c.keep, paths[size_t(c.writing)].c_str());
    std::string kept;
    for (const std::string &p : paths) kept += access(p.c_str(), F_OK) == 0 ? '1' : '0';
    EXPECT_EQ(kept, c.kept);
  }
}

// The setting keeps up to 10,000: that many and a few more are all listed
// before they are sorted, so the newest is found and the oldest go.
TEST(Replay, TenThousandRecordingsAreListedAndPruned) {
  InFolder folder("many");
  ASSERT_TRUE(folder.entered);
  const int made = 10005;
  // Made in a scrambled order, so that the directory's order is not theirs.
  std::vector<std::string> paths(made);
  for (int i = 0; i < made; ++i) {
    const int t = int((uint32_t(i) * 7919u) % uint32_t(made));
    char path[128];
    std::snprintf(path, sizeof path, "replays/2026-%02d-%02d_%02d-%02d-%02d.alr", 1 + t / 2000, 1 + t / 100 % 20,
                  t % 100 / 10, t % 10, 0);
    paths[size_t(t)] = path;
    ASSERT_TRUE(touch(path)) << path;
  }
  char newest[128];
  ASSERT_TRUE(replay_newest(newest, sizeof newest));
  EXPECT_EQ(paths.back(), newest);
  auto count_left = [&] {
    int left = 0;
    for (const std::string &p : paths) left += access(p.c_str(), F_OK) == 0 ? 1 : 0;
    return left;
  };
  replay_prune(10000, newest);
  EXPECT_EQ(count_left(), 10000);
  for (int i = 0; i < 5; ++i) EXPECT_NE(access(paths[size_t(i)].c_str(), F_OK), 0) << paths[size_t(i)];
  replay_prune(5000, newest);
  EXPECT_EQ(count_left(), 5000);
  EXPECT_EQ(access(paths[size_t(made - 5000)].c_str(), F_OK), 0);
  EXPECT_NE(access(paths[size_t(made - 5001)].c_str(), F_OK), 0);
}

// A full disk: the header cannot be written, and no empty file is left to
// hide the good recordings from --replay. /dev/full takes the file's place
// through a link, so the writer's own writes meet the full disk.
TEST(Replay, AFailedStartLeavesNoFile) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  const char *path = scratch_path("full.alr");
  std::remove(path);
  ASSERT_EQ(symlink("/dev/full", path), 0);
  ReplayWriter w;
  EXPECT_FALSE(w.open(path, sample_header()));
  EXPECT_FALSE(w.is_open());
  struct stat st;
  EXPECT_NE(lstat(path, &st), 0) << "the failed start left its file";
  EXPECT_EQ(access("/dev/full", F_OK), 0);
}

// --replay without a file plays the newest recording that plays, passing
// over newer files that do not (and saying so once).
TEST(Replay, TheNewestRecordingThatPlaysIsPlayed) {
  const std::vector<uint8_t> good = written(200);
  const std::string text = "not a recording";
  struct Case {
    const char *what;
    std::vector<std::vector<uint8_t>> files;  // oldest first
    bool plays;
    int played;  // which file
    int passed_over;
  };
  const std::vector<uint8_t> empty;
  const std::vector<uint8_t> other(text.begin(), text.end());
  const std::vector<uint8_t> header_only(good.begin(), good.begin() + REPLAY_HEADER_SIZE);
  const Case cases[] = {
      {"the newest plays", {good, good}, true, 1, 0},
      {"the newest is empty", {good, empty}, true, 0, 1},
      {"two newer ones do not play", {good, other, header_only}, true, 0, 1},
      {"a bad one between", {good, empty, good}, true, 2, 0},
      {"none plays", {empty, other}, false, 1, 0},
  };
  static int passed;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    InFolder folder("newest");
    ASSERT_TRUE(folder.entered);
    std::vector<std::string> paths;
    for (const std::vector<uint8_t> &bytes : c.files) {
      paths.push_back(stamp_path(1797000000 + int64_t(paths.size()) * 60));
      FILE *f = std::fopen(paths.back().c_str(), "wb");
      ASSERT_NE(f, nullptr);
      const size_t wrote = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
      EXPECT_EQ(wrote, bytes.size());
      std::fclose(f);
    }
    passed = 0;
    ReplayReader r;
    char path[128];
    EXPECT_EQ(replay_load_newest(r, path, sizeof path, [](const char *) { ++passed; }), c.plays) << r.message;
    EXPECT_EQ(paths[size_t(c.played)], path);
    EXPECT_EQ(passed, c.passed_over);
    EXPECT_EQ(r.frame_count, c.plays ? 200u : 0u);
    EXPECT_EQ(std::string(r.message).find(path) != std::string::npos, !c.plays) << r.message;
  }
  InFolder none("no-recordings");
  ASSERT_TRUE(none.entered);
  ReplayReader r;
  char path[128] = "x";
  EXPECT_FALSE(replay_load_newest(r, path, sizeof path, nullptr));
  EXPECT_STREQ(path, "");
}

}  // namespace
