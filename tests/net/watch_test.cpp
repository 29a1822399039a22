// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/watch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Two views and the feed frames that carry them, the first from zero.
std::vector<uint8_t> feed_of(const uint8_t *a, const uint8_t *b) {
  static const uint8_t zero[REPLAY_NET_VIEW_SIZE] = {};
  std::vector<uint8_t> out;
  std::vector<uint8_t> changes(REPLAY_NET_DIFF_MAX), frame(WIRE_XFEED.length + REPLAY_NET_DIFF_MAX);
  uint32_t n = replay_diff_views(zero, a, changes.data());
  int m = build_feed_frame(frame.data(), changes.data(), uint16_t(n), 1000, 3);
  out.insert(out.end(), frame.begin(), frame.begin() + m);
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
  // Whole, a byte at a time, and cut in the first header and in a body.
  const int cuts[] = {0, 1, 5, 22, int(bytes.size()) - 1};
  for (int piece : cuts) {
    FeedReader reader;
    int frames = 0;
    if (piece == 0) {
      frames = reader.take(bytes.data(), int(bytes.size()));
    } else {
      for (size_t at = 0; at < bytes.size(); at += size_t(piece)) {
        const int n = int(bytes.size() - at < size_t(piece) ? bytes.size() - at : size_t(piece));
        const int got = reader.take(bytes.data() + at, n);
        ASSERT_GE(got, 0) << "piece " << piece;
        frames += got;
      }
    }
    EXPECT_EQ(frames, 2) << "piece " << piece;
    EXPECT_EQ(0, std::memcmp(reader.view, b, sizeof b)) << "piece " << piece;
    EXPECT_EQ(reader.time, 1050u);
    EXPECT_EQ(reader.watching, 17);
  }
}

TEST(FeedReader, RefusesWhatIsNoFeed) {
  const char *not_feeds[] = {"ZRXFEEX000000000000000", "ZRTPU    ZRTPU    ZRTPU", "ZRXFEEDZZZZ0000000000"};
  for (const char *text : not_feeds) {
    FeedReader reader;
    EXPECT_EQ(reader.take(reinterpret_cast<const uint8_t *>(text), int(std::strlen(text))), -1) << text;
  }
}

WatchOffer offer(uint32_t from, uint32_t host, uint8_t served) {
  return WatchOffer{from, WireWatchOffer{host, 17501, 17502, 4, served}};
}

TEST(PickWatchServer, FewestServedThenHostThenLowestAddress) {
  struct Case {
    const char *what;
    std::vector<WatchOffer> offers;
    int expected;
  };
  const uint32_t H = 0xC612000B, M1 = 0xC612000C, M2 = 0xC612000D;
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
    ++offers[i].offer.served;
  }
  EXPECT_EQ(offers[0].offer.served, 6);
  EXPECT_EQ(offers[1].offer.served, 5);
  EXPECT_EQ(offers[2].offer.served, 5);
}

}  // namespace
