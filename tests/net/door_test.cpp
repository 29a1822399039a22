// SPDX-License-Identifier: GPL-2.0-or-later
// The door: one slot per address on the host, a member's admission by the
// host's word, the order in which a searcher tries the answers it heard,
// and the refusal log.
#include <string>
#include <vector>

#include "net/door.h"
#include "tests/net/net_peers.h"

namespace {

constexpr uint32_t A = 0xC6120010u;  // 198.18.0.16
constexpr uint32_t B = 0xC6120011u;
constexpr uint32_t C = 0xC6120012u;
constexpr uint32_t LOOP = 0x7F000001u;

TEST(Door, HostGivesOneSlotPerAddress) {
  struct Case {
    const char *what;
    uint32_t from;
    std::vector<uint32_t> held;
    bool takes;
  } cases[] = {
      {"nobody in the game", A, {}, true},
      {"others only", A, {B, C}, true},
      {"its address holds a slot", A, {B, A}, false},
      {"its old slot was freed (it left)", A, {B}, true},
      {"loopback: copies on one machine", LOOP, {LOOP}, true},
      {"an unknown address on a slot", A, {0}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(door_takes_address(c.from, c.held.data(), static_cast<int>(c.held.size())), c.takes);
  }
}

TEST(Door, MemberAdmitsOnlyWhatTheHostAnnounced) {
  const uint32_t LATE = DOOR_ANNOUNCE_WAIT_MS;
  struct Case {
    const char *what;
    bool open, announced;
    uint32_t announced_address, waited;
    DoorVerdict verdict;
  } cases[] = {
      {"announced for its address", true, true, A, 0, DoorVerdict::Admit},
      {"announced, the word came late", true, true, A, LATE - 1, DoorVerdict::Admit},
      {"not announced yet", true, false, 0, 0, DoorVerdict::Wait},
      {"announced for another address (an old word)", true, true, B, 10, DoorVerdict::Wait},
      {"never announced", true, false, 0, LATE, DoorVerdict::Refuse},
      {"announced for another address, never its own", true, true, B, LATE, DoorVerdict::Refuse},
      {"slot in use, even announced", false, true, A, 0, DoorVerdict::Refuse},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(door_verdict(c.open, c.announced, c.announced_address, A, c.waited), c.verdict);
  }
}

TEST(Door, AnswersAreTriedTheHostsOwnFirstThenAsHeard) {
  // Heard in this order: a forged answer naming a dead address (D), a
  // member naming the real host H, H itself, a second game G from a member.
  constexpr uint32_t D = 0xC6120063u, H = A, G = C, M = B, F = 0xC6120020u;
  struct Case {
    const char *what;
    std::vector<uint32_t> tried, failed;  // games (hosts) on port 17501
    int next;
  } cases[] = {
      {"the host's own answer first", {}, {}, 1},
      {"then the others as heard", {H}, {H}, 0},
      {"every one tried", {D, H, G}, {D, H, G}, -1},
      {"a new search: games that never failed first", {}, {D}, 1},
      {"only games that failed before: tried again", {H, G}, {D, H, G}, 0},
  };
  SearchAnswer heard[DOOR_ANSWERS];
  int count = 0;
  ASSERT_TRUE(note_answer(heard, count, D, 17501, 0, F));
  ASSERT_TRUE(note_answer(heard, count, H, 17501, 0, M));
  ASSERT_TRUE(note_answer(heard, count, H, 17501, 0, H));  // the same game: one entry
  ASSERT_TRUE(note_answer(heard, count, G, 17501, 0, M));
  ASSERT_EQ(count, 3);
  EXPECT_TRUE(heard[1].from_host);
  EXPECT_FALSE(heard[0].from_host);
  auto games = [](const std::vector<uint32_t> &hosts) {
    std::vector<SearchAnswer> out;
    for (uint32_t h : hosts) out.push_back(SearchAnswer{h, 17501, 0, 0, false});
    return out;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<SearchAnswer> tried = games(c.tried), failed = games(c.failed);
    EXPECT_EQ(next_answer(heard, count, tried.data(), static_cast<int>(tried.size()), failed.data(),
                          static_cast<int>(failed.size())),
              c.next);
  }
  // Another port is another game.
  ASSERT_TRUE(note_answer(heard, count, H, 17502, 0, M));
  EXPECT_EQ(count, 4);
}

std::vector<std::string> door_lines;
void keep_line(const char *line) { door_lines.push_back(line); }

TEST(Door, RefusalsGoOutOneLineASecondAndCountTheRest) {
  DoorLog log;
  log.write = keep_line;
  door_lines.clear();
  for (int i = 0; i < 5; ++i) log.refuse("an introduction the host never announced", A, 1000 + 100 * i);
  log.refuse("a second slot", B, 2100);
  EXPECT_EQ(log.refused, 6u);
  ASSERT_EQ(door_lines.size(), 2u);
  EXPECT_EQ(door_lines[0], "refused an introduction the host never announced from 198.18.0.16");
  EXPECT_EQ(door_lines[1], "refused a second slot from 198.18.0.17 (and 4 more since the last line)");
}

// A member whose host (slot 0) is a scripted peer: the newcomer's "ZRMN"
// waits for the host's "ZRNCN", and only that word, for that address,
// lets it in.
uint32_t door_ms = 1000;
uint32_t door_clock() { return door_ms; }

TEST(Door, MemberHoldsTheIntroductionUntilTheHostsWord) {
  struct Case {
    const char *what;
    bool from_host;      // the word comes on the host's connection, not another player's
    uint32_t announced;  // the address it names
    bool bound;
  } cases[] = {
      {"the host's word for the newcomer", true, LOOP, true},
      {"the host's word for another address", true, A, false},
      {"a word from a player who is not the host", false, LOOP, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    door_ms = 1000;
    Member m;
    m.net.watch_clock = door_clock;
    uint8_t b[WIRE_LONGEST];
    // The host and another player reach the member as players do.
    RawPeer host, other;
    m.announce(0);
    m.announce(2);
    ASSERT_TRUE(host.connect_to("127.0.0.1", m.port));
    host.send_bytes(as_bytes(b, wire_build_mn(b, 0, LOOP)));
    ASSERT_TRUE(wait_until([&] { return m.net.is_remote_slot(0); }, [&] { m.net.pump(); }));
    ASSERT_TRUE(other.connect_to("127.0.0.1", m.port));
    other.send_bytes(as_bytes(b, wire_build_mn(b, 2, LOOP)));
    ASSERT_TRUE(wait_until([&] { return m.net.is_remote_slot(2); }, [&] { m.net.pump(); }));
    // The newcomer comes before the word, with a hit behind its "ZRMN".
    RawPeer newcomer;
    ASSERT_TRUE(newcomer.connect_to("127.0.0.1", m.port));
    newcomer.send_bytes(as_bytes(b, wire_build_mn(b, 4, LOOP)) + pn("Nia") + tag(WIRE_HIT));
    bool hit = false;
    wait_until([] { return false; }, [&] { m.net.pump(); hit = hit || m.net.hit_received; }, 200);
    EXPECT_FALSE(m.net.is_remote_slot(4));  // held
    RawPeer &speaker = c.from_host ? host : other;
    speaker.send_bytes(as_bytes(b, wire_build_ncn(b, 4, c.announced)));
    wait_until([&] { return m.net.is_remote_slot(4); }, [&] { m.net.pump(); hit = hit || m.net.hit_received; },
               300);
    if (!c.bound) {
      door_ms += DOOR_ANNOUNCE_WAIT_MS;
      wait_until([&] { return newcomer.closed_by_peer(0); }, [&] { m.net.pump(); hit = hit || m.net.hit_received; },
                 1000);
    }
    EXPECT_EQ(m.net.is_remote_slot(4), c.bound);
    EXPECT_EQ(hit, c.bound);  // a hit counts only from a player let in
    EXPECT_EQ(m.net.door_log.refused, c.bound ? 0u : 1u);
    if (c.bound) {
      EXPECT_STREQ(m.net.slots[4].name, "Nia");
    }
  }
}

}  // namespace
