// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the seed inputs of the network targets from the real message
// builders, so the seeds follow any change of the wire layout:
//   build-fuzz/fuzz/fuzz_make_seeds fuzz/corpus
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "net/watch.h"
#include "net/wire.h"
#include "replay/replay_format.h"

namespace {

using Bytes = std::vector<uint8_t>;

void append(Bytes &b, const uint8_t *p, int n) { b.insert(b.end(), p, p + n); }

template <typename Build>
void add(Bytes &b, Build build) {
  uint8_t m[WIRE_LONGEST + 8];
  append(b, m, build(m));
}

// A chunk for the parser target: selector, 16-bit length, bytes.
void chunk(Bytes &out, uint8_t selector, const Bytes &bytes) {
  out.push_back(selector);
  out.push_back(uint8_t(bytes.size()));
  out.push_back(uint8_t(bytes.size() >> 8));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

Bytes state_update() {
  Bytes u;
  add(u, [](uint8_t *m) { return wire_build_piu(m, "gunner", 12, 3); });
  add(u, [](uint8_t *m) { return wire_build_ppu(m, 300, 200, 2, 1); });
  add(u, [](uint8_t *m) { return wire_build_tiu(m, 1, 2, 0x001); });
  add(u, [](uint8_t *m) { return wire_build_tpu(m, 310, 190); });
  add(u, [](uint8_t *m) { return wire_build_puu(m, 2, 100, 120); });
  u.push_back(0);
  return u;
}

Bytes events() {
  Bytes e;
  add(e, [](uint8_t *m) { return wire_build_tag(m, WIRE_HIT); });
  add(e, [](uint8_t *m) { return wire_build_tag(m, WIRE_PUTAKEN); });
  add(e, [](uint8_t *m) { return wire_build_pm(m, 1, "hello all"); });
  add(e, [](uint8_t *m) { return wire_build_pn(m, "newname"); });
  return e;
}

bool write(const std::string &path, const Bytes &b) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  fwrite(b.data(), 1, b.size(), f);
  return fclose(f) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 1;
  }
  const std::string dir = argv[1];
  bool ok = true;
  const Bytes update = state_update(), ev = events();

  // Parser: local slot 0, host slot 1, players on 1 and 2.
  Bytes whole{0x08, 0x06};
  chunk(whole, 1, update);
  chunk(whole, 2, ev);
  ok &= write(dir + "/parse_chunk/whole_messages", whole);
  Bytes split{0x08, 0x06};
  chunk(split, 1, Bytes(update.begin(), update.begin() + 30));
  chunk(split, 1, Bytes(update.begin() + 30, update.end()));
  chunk(split, 2, Bytes(ev.begin(), ev.begin() + 7));
  chunk(split, 2, Bytes(ev.begin() + 7, ev.end()));
  ok &= write(dir + "/parse_chunk/split_messages", split);
  Bytes unbound{0x08, 0x02};
  chunk(unbound, 5, update);
  chunk(unbound, 8, ev);
  chunk(unbound, 9, ev);
  ok &= write(dir + "/parse_chunk/unbound_connections", unbound);

  // Admission on the host (slot 0; a player on 1) and on a member (slot 1,
  // host 0): what a joiner sends to each.
  Bytes to_host{0x40, 0x02, 0x02};
  add(to_host, [](uint8_t *m) { return wire_build_tag(m, WIRE_CR); });
  add(to_host, [](uint8_t *m) { return wire_build_pn(m, "joiner"); });
  to_host.insert(to_host.end(), update.begin(), update.end());
  ok &= write(dir + "/admit/host", to_host);
  Bytes to_member{0x01, 0x01, 0x02};
  add(to_member, [](uint8_t *m) { return wire_build_mn(m, 2, 0x7F000001u); });
  add(to_member, [](uint8_t *m) { return wire_build_pn(m, "joiner"); });
  to_member.insert(to_member.end(), update.begin(), update.end());
  ok &= write(dir + "/admit/member", to_member);

  // A host's answers to a join: slot 2 given, the host on 0, another player
  // on 1 (at loopback, which refuses), obstacles, the host's name and state.
  uint32_t addresses[WIRE_SLOTS] = {0x7F000001u, 0x7F000001u, 0, 0, 0, 0, 0, 0};
  NetObstacle obstacles[WIRE_OBSTACLES] = {};
  for (int i = 0; i < 5; ++i) obstacles[i] = NetObstacle{1, uint8_t(i), uint16_t(40 * i), uint16_t(30 * i)};
  Bytes answers{0x00};
  add(answers, [&](uint8_t *m) { return wire_build_can(m, 2, addresses); });
  uint8_t op[WIRE_LONGEST];
  append(answers, op, wire_build_op(op, obstacles));
  add(answers, [](uint8_t *m) { return wire_build_pn(m, "host"); });
  answers.insert(answers.end(), update.begin(), update.end());
  ok &= write(dir + "/join/answers", answers);
  Bytes alone{0x00};
  uint32_t none[WIRE_SLOTS] = {0x7F000001u, 0, 0, 0, 0, 0, 0, 0};
  add(alone, [&](uint8_t *m) { return wire_build_can(m, 1, none); });
  append(alone, op, wire_build_op(op, obstacles));
  ok &= write(dir + "/join/host_alone", alone);

  // A private game's door: on the host, a joiner's greeting and a proof
  // (which cannot be right); on a joiner, a challenge before the answers.
  Bytes to_private{0x01};
  add(to_private, [](uint8_t *m) { return wire_build_tag(m, WIRE_CR); });
  add(to_private, [](uint8_t *m) { return wire_build_pn(m, "joiner"); });
  add(to_private, [](uint8_t *m) { return wire_build_xv(m); });
  add(to_private, [](uint8_t *m) { return wire_build_xtalk(m, WIRE_TALKS); });
  const uint8_t guess[WIRE_PASS_ANSWER_BYTES] = {1, 2, 3};
  add(to_private, [&](uint8_t *m) { return wire_build_xproof(m, guess); });
  ok &= write(dir + "/pass/host", to_private);
  Bytes challenged{0x00};
  const uint8_t challenge[WIRE_PASS_CHALLENGE_BYTES] = {9, 8, 7};
  add(challenged, [&](uint8_t *m) { return wire_build_xpass(m, challenge); });
  add(challenged, [&](uint8_t *m) { return wire_build_can(m, 1, none); });
  append(challenged, op, wire_build_op(op, obstacles));
  ok &= write(dir + "/pass/joiner", challenged);

  // The watch connection: on a private game's member, a watcher's
  // greeting in the line and a proof (which cannot be right); on a
  // watcher, a challenge, then a frame and a place in the line.
  Bytes greeting{0x03, 21};
  add(greeting, [](uint8_t *m) { return wire_build_tag(m, WIRE_XWATCH); });
  add(greeting, [](uint8_t *m) { return wire_build_xwq(m, 4000); });
  add(greeting, [&](uint8_t *m) { return wire_build_xproof(m, guess); });
  ok &= write(dir + "/watch/member", greeting);
  Bytes feed{0x00, WIRE_XPASS.length};
  add(feed, [&](uint8_t *m) { return wire_build_xpass(m, challenge); });
  const uint8_t changes[] = {0, 1, 7};
  uint8_t frame[WIRE_XFEED.length + sizeof changes];
  append(feed, frame, wire_build_xfeed(frame, uint16_t(sizeof changes), 1000, 2));
  feed.insert(feed.end(), changes, changes + sizeof changes);
  add(feed, [](uint8_t *m) { return wire_build_xwpl(m, 1); });
  ok &= write(dir + "/watch/watcher", feed);

  // Ready mode: a player's word and the keeper's hold, each from slot 1
  // (the host) to slot 0, after the sender's announcement.
  for (const char *target : {"ready", "hold"}) {
    Bytes seed{0x08, 0x02, 0x01};
    add(seed, [](uint8_t *m) { return wire_build_xv(m); });
    if (std::string(target) == "ready")
      add(seed, [](uint8_t *m) { return wire_build_xready(m, WireReady{3, 1}); });
    else
      add(seed, [](uint8_t *m) { return wire_build_xhold(m, WireHold{1, 2, 3, 0x07, 0x03, 4200}); });
    ok &= write(dir + "/" + target + "/word", seed);
  }

  // The extensions in play: local slot 0, host 1, players on 1 and 2, both
  // speaking the match and every "ZRXTALK" extension.
  Bytes talk{0x08, 0x06, 0x06, 0x0F};
  Bytes from_host;
  add(from_host, [](uint8_t *m) { return wire_build_xv(m); });
  add(from_host, [](uint8_t *m) { return wire_build_xtalk(m, WIRE_TALKS); });
  WireTeams teams{2, WIRE_XTEAM_LOCKED, {1, 2, 1, 0, 0, 0, 0, 0}, {3, 4}};
  add(from_host, [&](uint8_t *m) { return wire_build_xteam(m, teams); });
  WireMatch match{};
  match.number = 3;
  match.score_limit = 10;
  match.time_limit = 5;
  match.time_left_ms = 90000;
  match.hits[1] = 2;
  match.shots[1] = 7;
  add(from_host, [&](uint8_t *m) { return wire_build_xmatch(m, match); });
  add(from_host, [&](uint8_t *m) { return wire_build_xarena(m, 3, obstacles); });
  add(from_host, [](uint8_t *m) { return wire_build_xwn(m, 2); });
  add(from_host, [](uint8_t *m) { return wire_build_xmove(m, 0x7F000001u, 31000, 0); });
  chunk(talk, 1, from_host);
  Bytes from_member;
  add(from_member, [&](uint8_t *m) { return wire_build_xpass(m, challenge); });
  add(from_member, [&](uint8_t *m) { return wire_build_xproof(m, guess); });
  add(from_member, [](uint8_t *m) { return wire_build_xwn(m, 1); });
  chunk(talk, 2, Bytes(from_member.begin(), from_member.begin() + 20));
  chunk(talk, 2, Bytes(from_member.begin() + 20, from_member.end()));
  ok &= write(dir + "/talk/in_play", talk);

  // The search port: a game's question and an answer to its own, a
  // watcher's question, and two members' answers to the watcher.
  auto datagram = [](Bytes &out, uint8_t selector, const uint8_t *m, int n) {
    out.push_back(selector);
    out.push_back(uint8_t(n));
    append(out, m, n);
  };
  Bytes search{0x00};
  uint8_t d[WIRE_LONGEST];
  datagram(search, 0, d, wire_build_tag(d, WIRE_XASK));
  datagram(search, 0, d, wire_build_xgame(d, WireRoom{0x7F000003u, 31000, 2, WIRE_XGAME_BUSY, 0}));
  datagram(search, 0, d, wire_build_xgame(d, WireRoom{0x7F000004u, 31000, 3, WIRE_XGAME_PRIVATE, 1}));
  datagram(search, 1, d, wire_build_xwask(d, 31100));
  datagram(search, 2, d, wire_build_xwho(d, WireWatchOffer{0x7F000001u, 31000, 31001, 8, 1, 0}));
  datagram(search, 2, d, wire_build_xwho(d, WireWatchOffer{0x7F000001u, 31000, 31002, 8, 0, 0}));
  ok &= write(dir + "/search/questions_and_answers", search);

  // Watching: a watcher's greeting with its wish for a slot, on the
  // member's side; a feed of two frames and a place, on the watcher's.
  {
    Bytes greeting{0x01};
    add(greeting, [](uint8_t *m) { return wire_build_tag(m, WIRE_XWATCH); });
    add(greeting, [](uint8_t *m) { return wire_build_xwq(m, 4000); });
    ok &= write(dir + "/watch_feed/greeting", greeting);
    Bytes feed_stream;
    static uint8_t zero[REPLAY_NET_VIEW_SIZE], view[REPLAY_NET_VIEW_SIZE];
    static uint8_t changes[REPLAY_NET_DIFF_MAX], frame[WIRE_XFEED.length + REPLAY_NET_DIFF_MAX];
    view[3] = 7;
    view[400] = 200;
    uint32_t n = replay_diff_views(zero, view, changes);
    append(feed_stream, frame, build_feed_frame(frame, changes, uint16_t(n), 1000, 1));
    add(feed_stream, [](uint8_t *m) { return wire_build_xwpl(m, 2); });
    std::memcpy(zero, view, sizeof view);
    view[5] = 1;
    n = replay_diff_views(zero, view, changes);
    append(feed_stream, frame, build_feed_frame(frame, changes, uint16_t(n), 1050, 1));
    Bytes feed{0x00};
    feed.push_back(uint8_t(feed_stream.size()));
    feed.push_back(uint8_t(feed_stream.size() >> 8));
    feed.insert(feed.end(), feed_stream.begin(), feed_stream.end());
    ok &= write(dir + "/watch_feed/feed", feed);
  }

  // The kick extension: the host's removal of slot 2, a ban of slot 1,
  // an unban, and (on a member of a private game) a removal from a member;
  // votes from slots 1 and 2 on slot 3, one in another slot's name.
  auto kick_chunk = [](Bytes &b, uint8_t from, const WireKick &k) {
    uint8_t m[WIRE_LONGEST];
    const int n = wire_build_xkick(m, k);
    chunk(b, from, Bytes(m, m + n));
  };
  Bytes kicks{0x00, 0x0E};  // this copy hosts; slots 1, 2 and 3 play
  kick_chunk(kicks, 1, WireKick{WireKickKind::Kick, 2, 0x7F000001u, 60});
  kicks.push_back(0x81);  // an order of this copy's: kick slot 3
  kicks.push_back(3);
  kicks.push_back(60);
  ok &= write(dir + "/kick/from_a_member", kicks);
  Bytes member{0x01, 0x0D};  // slot 1 here, slot 0 hosts; slots 0, 2 and 3 play
  kick_chunk(member, 0, WireKick{WireKickKind::Ban, 2, 0x7F000002u, 600});
  kick_chunk(member, 0, WireKick{WireKickKind::Unban, 0xF, 0, 0});
  kick_chunk(member, 0, WireKick{WireKickKind::Voted, 1, 0x7F000003u, 60});
  ok &= write(dir + "/kick/from_the_host", member);
  Bytes privately{0x41, 0x0D};  // the same in a private game
  kick_chunk(privately, 3, WireKick{WireKickKind::Kick, 2, 0x7F000002u, 60});
  ok &= write(dir + "/kick/private", privately);
  auto vote_chunk = [](Bytes &b, uint8_t from, uint8_t seconds, const WireVote &v) {
    uint8_t m[WIRE_LONGEST];
    const int n = wire_build_xvote(m, v);
    b.push_back(from);
    b.push_back(seconds);
    b.push_back(uint8_t(n));
    b.push_back(0);
    append(b, m, n);
  };
  Bytes votes{0x00, 0x0E};
  vote_chunk(votes, 1, 0, WireVote{1, 3, 1});
  vote_chunk(votes, 2, 3, WireVote{2, 3, 1});
  vote_chunk(votes, 2, 30, WireVote{1, 2, 1});
  ok &= write(dir + "/vote/votes", votes);

  if (!ok) fprintf(stderr, "could not write the seeds under %s\n", dir.c_str());
  return ok ? 0 : 1;
}
