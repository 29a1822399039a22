// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the seed inputs of the network targets from the real message
// builders, so the seeds follow any change of the wire layout:
//   build-fuzz/fuzz/fuzz_make_seeds fuzz/corpus
#include <cstdio>
#include <string>
#include <vector>

#include "net/wire.h"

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
