// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/watch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Two views and the feed frames that carry them, the first from zero.
std::vector<uint8_t> feed_of(const uint8_t *a, const uint8_t *b) {
  static const uint8_t zero[REPLAY_NET_VIEW_SIZE] = {};
  std::vector<uint8_t> out;
  std::vector<uint8_t> changes(REPLAY_NET_DIFF_MAX), frame(WIRE_XFEED.length + REPLAY_NET_DIFF_MAX);
  // The changes are counted from an all-zero view, so a reader whose view starts at zero ends up
  // with a itself.
  uint32_t n = replay_diff_views(zero, a, changes.data());
  int m = build_feed_frame(frame.data(), changes.data(), uint16_t(n), 1000, 3);
  out.insert(out.end(), frame.begin(), frame.begin() + m);
  // A place in the line comes between frames.
  uint8_t place[WIRE_XWPL.length];
  // The builder fills the array while the arguments are evaluated, so its bytes are there before
  // insert copies them.
  out.insert(out.end(), place, place + wire_build_xwpl(place, 2));
  // This frame carries only what differs from a. A reader that lost or misapplied the first frame
  // cannot arrive at b: bytes 0 and 900 come with the first, 1 and 1515 with the second.
  n = replay_diff_views(a, b, changes.data());
  m = build_feed_frame(frame.data(), changes.data(), uint16_t(n), 1050, 17);
  out.insert(out.end(), frame.begin(), frame.begin() + m);
  return out;
}

TEST(FeedReader, ReadsFramesCutAnywhere) {
  uint8_t a[REPLAY_NET_VIEW_SIZE] = {}, b[REPLAY_NET_VIEW_SIZE] = {};
  a[0] = 7;
  a[900] = 1;
  std::memcpy(b, a, sizeof b);
  b[1] = 9;
  b[1515] = 200;
  const std::vector<uint8_t> bytes = feed_of(a, b);
  // Whole, a byte at a time, and cut in the first header, in a body and
  // in the place between the frames.
  const int cuts[] = {0, 1, 5, 22, int(bytes.size()) - 1, int(bytes.size()) / 2 + 1};
  for (int piece : cuts) {
    FeedReader reader;
    int frames = 0;
    if (piece == 0) {
      frames = reader.take(bytes.data(), int(bytes.size()));
    } else {
      for (size_t at = 0; at < bytes.size(); at += size_t(piece)) {
        // The last piece is whatever remains, so the reader is never handed bytes past the end of
        // the vector.
        const int n = int(bytes.size() - at < size_t(piece) ? bytes.size() - at : size_t(piece));
        // take returns how many frames these bytes completed. A piece that ends inside a frame
        // gives 0, which is no error; a negative result means the bytes are no feed.
        const int got = reader.take(bytes.data() + at, n);
        ASSERT_GE(got, 0) << "piece " << piece;
        frames += got;
      }
    }
    EXPECT_EQ(frames, 2) << "piece " << piece;
    EXPECT_EQ(0, std::memcmp(reader.view, b, sizeof b)) << "piece " << piece;
    EXPECT_EQ(reader.time, 1050u);
    EXPECT_EQ(reader.watching, 17);
    // The place came before the second frame, so that frame must not clear it.
    EXPECT_EQ(reader.place, 2) << "piece " << piece;
  }
}

TEST(FeedReader, RefusesWhatIsNoFeed) {
  const char *not_feeds[] = {"ZRXFEEX000000000000000", "ZRTPU    ZRTPU    ZRTPU", "ZRXFEEDZZZZ0000000000",
                             "ZRXWPLzz"};
  for (const char *text : not_feeds) {
    FeedReader reader;
    EXPECT_EQ(reader.take(reinterpret_cast<const uint8_t *>(text), int(std::strlen(text))), -1) << text;
  }
}

// An offer as the member at address from would send it about the game of host; with from equal to
// host, it is the host's own. Tests change the player count of 4 where it matters.
WatchOffer offer(uint32_t from, uint32_t host, uint8_t served) {
  return WatchOffer{from, WireWatchOffer{host, 17501, 17502, 4, served, 0}};
}

TEST(PickWatchServer, FewestServedThenHostThenLowestAddress) {
  struct Case {
    const char *what;
    std::vector<WatchOffer> offers;
    int expected;
  };
  const uint32_t H = 0xC612000B, M1 = 0xC612000C, M2 = 0xC612000D;
  // The expected value is an index into offers, not an address. Each winner stands at index 1, so
  // merely taking the first offer fails. The member serving 9 counts as having room only while
  // WATCH_SERVE_MAX is above 9.
  const Case cases[] = {
      {"none", {}, -1},
      {"fewest watchers", {offer(H, H, 5), offer(M1, H, 2), offer(M2, H, 3)}, 1},
      {"the host on a tie", {offer(M1, H, 2), offer(H, H, 2)}, 1},
      {"the lowest address on a tie of members", {offer(M2, H, 1), offer(M1, H, 1)}, 1},
      {"a full member is passed over", {offer(H, H, WATCH_SERVE_MAX), offer(M2, H, 9)}, 1},
      {"all full", {offer(H, H, WATCH_SERVE_MAX), offer(M1, H, WATCH_SERVE_MAX)}, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(pick_watch_server(c.offers.data(), int(c.offers.size())), c.expected) << c.what;
}

TEST(PickWatchServer, SixteenWatchersOneAfterAnotherSpreadOverThreeMembers) {
  const uint32_t H = 0xC612000B;
  WatchOffer offers[] = {offer(H, H, 0), offer(H + 1, H, 0), offer(H + 2, H, 0)};
  for (int w = 0; w < 16; ++w) {
    const int i = pick_watch_server(offers, 3);
    ASSERT_GE(i, 0);
    // Counts the new watcher as the member's next answer would, so the next pick sees it. Ties go
    // to the host, then to the lower address: the picks run 0, 1, 2 five times over, and the
    // sixteenth falls to the host, giving 6, 5, 5.
    ++offers[i].offer.served;
  }
  EXPECT_EQ(offers[0].offer.served, 6);
  EXPECT_EQ(offers[1].offer.served, 5);
  EXPECT_EQ(offers[2].offer.served, 5);
}

TEST(WatchLine, KeeperFullGameAndPlaces) {
  const uint32_t H = 0xC612000B, M1 = 0xC612000C, M2 = 0xC612000D;
  struct Case {
    const char *what;
    std::vector<WatchOffer> offers;
    int keeper;
  };
  // Unlike the pick of a server, the number served matters here only when a member is full: the
  // host keeps the line with 9 watchers against 0.
  const Case cases[] = {
      {"none", {}, -1},
      {"the host, however many it serves", {offer(M1, H, 0), offer(H, H, 9)}, 1},
      {"the lowest address when the host does not serve", {offer(M2, H, 0), offer(M1, H, 5)}, 1},
      {"the lowest with room when the host is full", {offer(H, H, WATCH_SERVE_MAX), offer(M2, H, 1)}, 1},
  };
  for (const Case &c : cases) EXPECT_EQ(pick_line_keeper(c.offers.data(), int(c.offers.size())), c.keeper) << c.what;
  WatchOffer seven = offer(H, H, 0), eight = offer(M1, H, 0);
  eight.offer.players = 8;
  const WatchOffer room[] = {seven}, full[] = {seven, eight};
  // The game counts as full once an offer reports 8 players. The first offer reports 4, so alone
  // it gives -1; in the second list the match is at index 1.
  EXPECT_EQ(full_game_offer(room, 1), -1);
  EXPECT_EQ(full_game_offer(full, 2), 1);
  const struct {
    int place;
    const char *text;
  } places[] = {{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {12, "12th"}, {21, "21st"}};
  for (const auto &p : places) {
    char text[8];
    place_text(p.place, text, sizeof text);
    EXPECT_STREQ(text, p.text);
  }
}

// A member's watch server on loopback, and watchers that connect to it.
struct LoopbackServe {
  WatchServe serve;
  // Stays 0 when no port could be opened, so tests check it before they connect.
  uint16_t port = 0;
  uint32_t now = 100000;
  LoopbackServe() {
    // Tries 27610, 27617 and so on up to 27694 until one opens, clear of the ports from 27710 that
    // the password tests use.
    for (uint16_t p = 27610; p < 27700 && port == 0; p += 7)
      if (serve.open(p)) port = p;
  }
  bool connect(WatchClient &c, bool queued, uint32_t waited) {
    c.offers[0] = WatchOffer{0x7F000001, WireWatchOffer{0x7F000001, 17501, port, 8, 0, 0}};
    c.offer_count = 1;
    return c.connect(0, queued, waited);
  }
  // Tends until n watchers are greeted (bounded).
  bool greet(int n) {
    // Only the server is driven here, so connect must already have sent all that a greeting needs.
    // The clock moves by hand, while the sleep gives the loopback real time to deliver.
    for (int i = 0; i < 200 && serve.served() < n; ++i) {
      now += 5;
      serve.tend(now);
      usleep(2000);
    }
    return serve.served() == n;
  }
};

TEST(WatchLine, TheLongestWaitingIsFirstAndEveryoneHearsItsPlace) {
  LoopbackServe s;
  ASSERT_NE(s.port, 0);
  WatchClient plain, recent, longest;
  ASSERT_TRUE(s.connect(plain, false, 0));
  ASSERT_TRUE(s.connect(recent, true, 0));
  // It waited before: a slot it was to take went to another copy first.
  ASSERT_TRUE(s.connect(longest, true, 30000));
  ASSERT_TRUE(s.greet(3));
  EXPECT_EQ(s.serve.in_line(), 2);
  static const uint8_t view[REPLAY_NET_VIEW_SIZE] = {};
  FeedReader r_plain, r_recent, r_longest;
  // Places and frames may arrive in different rounds, so this goes on until both queued watchers
  // know their place and the plain one has a frame, or 200 rounds are over.
  for (int i = 0; i < 200 && (r_recent.place == 0 || r_longest.place == 0 || r_plain.frames == 0); ++i) {
    s.now += 60;
    if (s.serve.tend(s.now)) s.serve.feed(view, s.now, 3, s.now);
    plain.poll(r_plain);
    recent.poll(r_recent);
    longest.poll(r_longest);
    usleep(2000);
  }
  EXPECT_EQ(r_longest.place, 1);
  EXPECT_EQ(r_recent.place, 2);
  // Zero means no place was ever sent: a watcher outside the line is fed but hears none.
  EXPECT_EQ(r_plain.place, 0);
  EXPECT_GT(r_plain.frames, 0u);
}

TEST(WatchServe, AWatcherThatFallsBehindIsDroppedAndTheOthersAreFed) {
  LoopbackServe s;
  ASSERT_NE(s.port, 0);
  WatchClient stuck, reading;
  ASSERT_TRUE(s.connect(stuck, false, 0));
  ASSERT_TRUE(s.connect(reading, false, 0));
  ASSERT_TRUE(s.greet(2));
  // Views that change all over, so that every frame is large; the stuck
  // watcher never reads.
  uint8_t view[REPLAY_NET_VIEW_SIZE];
  FeedReader reader;
  // The stuck watcher is dropped only after the socket buffers between it and the server are full.
  // Their size depends on the system, hence the generous bound.
  for (int i = 0; i < 20000 && s.serve.dropped == 0; ++i) {
    // Every byte differs from the previous view, even when the value wraps from 255 to 0.
    std::memset(view, i & 0xFF, sizeof view);
    s.now += 60;
    s.serve.tend(s.now);
    s.serve.feed(view, s.now, 2, s.now);
    // Reading in every round keeps this watcher's connection drained, so it must not be the one
    // dropped.
    ASSERT_GE(reading.poll(reader), 0);
  }
  EXPECT_EQ(s.serve.dropped, 1u);
  EXPECT_EQ(s.serve.served(), 1);
  reading.poll(reader);
  EXPECT_GT(reader.frames, 0u);
}

}  // namespace
