// SPDX-License-Identifier: GPL-2.0-or-later
// Watching a private game: a member feeds a watcher only after it proved
// the password on the watch connection, says in its "ZRXWHO" that the game
// is private, and a member of an open game greets as it always did.
#include <unistd.h>

#include <cstring>

#include "net/watch.h"
#include "tests/net/net_peers.h"

namespace {

PasswordKey key_of(const char *password) {
  PasswordKey k;
  if (password != nullptr) k.make(password);
  return k;
}

// A member's watch server on loopback, fed an all-zero view whenever a
// frame is due; the clock is the test's.
struct Member {
  WatchServe serve;
  uint16_t port = 0;
  uint32_t now = 100000;
  explicit Member(const char *password) {
    serve.password = key_of(password);
    for (uint16_t p = 27710; p < 27800 && port == 0; p += 7)
      if (serve.open(p)) port = p;
  }
  bool connect(WatchClient &c, bool queued) {
    c.offers[0] = WatchOffer{0x7F000001, WireWatchOffer{0x7F000001, 17501, port, 8, 0, 0}};
    c.offer_count = 1;
    return c.connect(0, queued, 0);
  }
  void step(uint32_t ms = 20) {
    static const uint8_t view[REPLAY_NET_VIEW_SIZE] = {};
    now += ms;
    if (serve.tend(now)) serve.feed(view, now, 1, now);
    usleep(2000);
  }
};

TEST(WatchPassword, TheFeedStartsOnlyForTheRightProof) {
  struct Case {
    const char *what;
    const char *game;     // the member's password; null: an open game
    const char *watcher;  // the watcher's
    bool queued;
    bool fed;
    bool challenged;
    WatchRefusal refusal;
  };
  const Case cases[] = {
      {"an open game, a watcher without a password", nullptr, nullptr, false, true, false, WatchRefusal::None},
      {"an open game, a watcher with one", nullptr, "tank party", false, true, false, WatchRefusal::None},
      {"an open game's line", nullptr, nullptr, true, true, false, WatchRefusal::None},
      {"the right password", "tank party", "tank party", false, true, true, WatchRefusal::None},
      {"the right password, in the line", "tank party", "tank party", true, true, true, WatchRefusal::None},
      {"a wrong password", "tank party", "tank parties", false, false, true, WatchRefusal::WrongPassword},
      {"a wrong password, in the line", "tank party", "tank parties", true, false, true,
       WatchRefusal::WrongPassword},
      {"no password", "tank party", nullptr, false, false, true, WatchRefusal::NeedsPassword},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Member m(c.game);
    ASSERT_NE(m.port, 0);
    WatchClient watcher;
    watcher.password = key_of(c.watcher);
    FeedReader reader;
    ASSERT_TRUE(m.connect(watcher, c.queued));
    int got = 0;
    for (int i = 0; i < 300 && got >= 0 && (reader.frames == 0 || (c.queued && reader.place == 0)); ++i) {
      m.step();
      got = watcher.poll(reader);
    }
    // The member notices the closed connection at its next frames.
    for (int i = 0; i < 5; ++i) m.step();
    EXPECT_EQ(reader.frames > 0, c.fed);
    EXPECT_EQ(got >= 0, c.fed);
    EXPECT_EQ(reader.challenged, c.challenged);
    EXPECT_EQ(watcher.refusal, c.refusal);
    EXPECT_EQ(m.serve.served(), c.fed ? 1 : 0);
    EXPECT_EQ(m.serve.in_line(), c.fed && c.queued ? 1 : 0);
    EXPECT_EQ(reader.place, c.fed && c.queued ? 1 : 0);
    EXPECT_EQ(m.serve.door.refused, c.refusal == WatchRefusal::WrongPassword ? 1u : 0u);
  }
}

// A watcher driven byte by byte: its proof may come in pieces; one that
// never answers is closed once the greeting's time is over, and one whose
// answer is no proof at all is closed at once.
TEST(WatchPassword, AProofInPiecesCountsAndNoProofIsClosed) {
  Member m("tank party");
  ASSERT_NE(m.port, 0);
  const PasswordKey key = key_of("tank party");
  RawPeer pieces, silent, garbage;
  for (RawPeer *p : {&pieces, &silent, &garbage}) {
    ASSERT_TRUE(p->connect_to("127.0.0.1", m.port));
    p->send_bytes(tag(WIRE_XWATCH));
  }
  Bytes challenge[3];
  RawPeer *peers[] = {&pieces, &silent, &garbage};
  for (int i = 0; i < 100 && (challenge[0].empty() || challenge[1].empty() || challenge[2].empty()); ++i) {
    m.step();
    for (int k = 0; k < 3; ++k)
      if (challenge[k].empty()) challenge[k] = peers[k]->read(WIRE_XPASS.length, 5);
  }
  for (const Bytes &b : challenge) ASSERT_TRUE(begins(b, 0, WIRE_XPASS));
  EXPECT_NE(challenge[0], challenge[1]) << "each watcher its own challenge";
  uint8_t asked[WIRE_PASS_CHALLENGE_BYTES], answer[WIRE_PASS_ANSWER_BYTES], proof[WIRE_XPROOF.length];
  ASSERT_TRUE(wire_read_xpass(challenge[0].data(), asked));
  ASSERT_TRUE(key.answer(asked, answer));
  const Bytes whole = as_bytes(proof, wire_build_xproof(proof, answer));
  pieces.send_bytes(Bytes(whole.begin(), whole.begin() + 30));
  for (int i = 0; i < 5; ++i) m.step();
  EXPECT_EQ(m.serve.served(), 0) << "half a proof feeds nobody";
  pieces.send_bytes(Bytes(whole.begin() + 30, whole.end()));
  garbage.send_bytes(Bytes(WIRE_XPROOF.length, '0'));
  Bytes fed;
  for (int i = 0; i < 100 && fed.empty(); ++i) {
    m.step();
    fed = pieces.read(WIRE_XFEED.length, 5);
  }
  EXPECT_TRUE(begins(fed, 0, WIRE_XFEED));
  EXPECT_TRUE(garbage.closed_by_peer());
  EXPECT_EQ(m.serve.door.refused, 1u);
  // Past the greeting's time without an answer.
  for (int i = 0; i < 30; ++i) m.step(100);
  EXPECT_TRUE(silent.closed_by_peer());
  EXPECT_EQ(m.serve.door.refused, 2u);
  EXPECT_EQ(m.serve.served(), 1);
}

TEST(WatchPassword, AChallengeComesOnceBeforeTheFirstFrame) {
  static const uint8_t zero[REPLAY_NET_VIEW_SIZE] = {};
  uint8_t pass[WIRE_XPASS.length];
  const uint8_t challenge[WIRE_PASS_CHALLENGE_BYTES] = {1, 2, 3, 250};
  const Bytes ask = as_bytes(pass, wire_build_xpass(pass, challenge));
  uint8_t frame[WIRE_XFEED.length];
  const Bytes empty_frame = as_bytes(frame, build_feed_frame(frame, zero, 0, 5, 1));
  Bytes bad_digit = ask;
  bad_digit[WIRE_XPASS_CHALLENGE] = 'g';
  struct Case {
    const char *what;
    Bytes bytes;
    int frames;  // -1: no feed
    bool challenged;
  };
  const Case cases[] = {
      {"a challenge, then the feed", ask + empty_frame, 1, true},
      {"a feed without one", empty_frame + empty_frame, 2, false},
      {"a challenge after a frame", empty_frame + ask, -1, false},
      {"a second challenge", ask + ask, -1, true},
      {"a challenge that is not hex", bad_digit, -1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FeedReader reader;
    // A byte at a time: the challenge is read whole however it comes.
    int frames = 0;
    for (size_t at = 0; at < c.bytes.size() && frames >= 0; ++at) {
      const int got = reader.take(&c.bytes[at], 1);
      frames = got < 0 ? -1 : frames + got;
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(reader.challenged, c.challenged);
    if (c.challenged && c.frames > 0) {
      EXPECT_EQ(0, std::memcmp(reader.challenge, challenge, sizeof challenge));
    }
  }
  // Another member's feed may begin with its own challenge.
  FeedReader reader;
  ASSERT_EQ(reader.take(empty_frame.data(), int(empty_frame.size())), 1);
  reader.reset();
  EXPECT_EQ(reader.take(ask.data(), int(ask.size())), 0);
  EXPECT_TRUE(reader.challenge_due);
}

// The answer to "ZRXWASK" carries the flags digit at its end, where the
// watchers before it do not read: for them the first 25 bytes say what
// they always said.
TEST(WatchPassword, TheAnswerSaysTheGameIsPrivate) {
  const WireWatchOffer sent{0xC612000B, 17501, 17502, 8, 16, WIRE_XWHO_PRIVATE};
  uint8_t out[WIRE_XWHO.length];
  ASSERT_EQ(wire_build_xwho(out, sent), WIRE_XWHO_UNFLAGGED_LENGTH + 1);
  WireWatchOffer back{}, before{};
  ASSERT_TRUE(wire_read_xwho(out, WIRE_XWHO.length, back));
  EXPECT_EQ(back.flags, WIRE_XWHO_PRIVATE);
  ASSERT_TRUE(wire_read_xwho(out, WIRE_XWHO_UNFLAGGED_LENGTH, before));
  EXPECT_EQ(before.flags, 0) << "an answer of the length before has no flags";
  for (const WireWatchOffer &o : {back, before}) {
    EXPECT_EQ(o.host, sent.host);
    EXPECT_EQ(o.game_port, sent.game_port);
    EXPECT_EQ(o.watch_port, sent.watch_port);
    EXPECT_EQ(o.players, sent.players);
    EXPECT_EQ(o.served, sent.served);
  }
  out[WIRE_XWHO_FLAGS] = 'Z';
  EXPECT_FALSE(wire_read_xwho(out, WIRE_XWHO.length, back));

  // A member answers with the flag exactly when its game has a password.
  for (const char *password : {static_cast<const char *>(nullptr), "tank party"}) {
    SCOPED_TRACE(password != nullptr ? "private" : "open");
    Host h;
    h.net.password = key_of(password);
    h.net.watch_port = 17502;
    RawPeer asker(SOCK_DGRAM);
    const uint16_t answer_port = free_port(NET_DATAGRAM);
    sockaddr_in at = loopback("127.0.0.1", answer_port);
    ASSERT_EQ(bind(asker.fd, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);
    uint8_t ask[WIRE_XWASK.length];
    const int n = wire_build_xwask(ask, answer_port);
    sockaddr_in to = loopback("127.0.0.1", h.net.broadcast_port);
    Bytes reply;
    for (int i = 0; i < 20 && reply.empty(); ++i) {
      sendto(asker.fd, ask, size_t(n), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
      h.net.pump();
      reply = asker.read(WIRE_XWHO.length, 50);
    }
    ASSERT_EQ(reply.size(), size_t(WIRE_XWHO.length));
    WireWatchOffer offer{};
    ASSERT_TRUE(wire_read_xwho(reply.data(), int(reply.size()), offer));
    EXPECT_EQ(offer.flags, password != nullptr ? WIRE_XWHO_PRIVATE : 0);
    EXPECT_EQ(offer.watch_port, 17502);
  }
}

}  // namespace
