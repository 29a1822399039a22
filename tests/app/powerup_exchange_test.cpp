// SPDX-License-Identifier: GPL-2.0-or-later
// The power-up between copies: the host publishes it, a member that drives
// over it tells the others, and the host clears it for everyone. Real
// network state over loopback; the other copy is a raw socket the test
// reads and writes byte for byte.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/net_link.h"
#include "net/net_state.h"
#include "net/wire.h"
#include "tests/game/rules_world.h"
#include "tests/test_bytes.h"

namespace {

// The other copy: a loopback listener and the one connection made to it.
struct OtherCopy {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  int fd = -1;
  uint16_t port = 0;
  OtherCopy() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    EXPECT_EQ(listen(listener, 1), 0);
    getsockname(listener, reinterpret_cast<sockaddr *>(&a), &length);
    port = ntohs(a.sin_port);
  }
  ~OtherCopy() {
    if (fd >= 0) close(fd);
    close(listener);
  }
  // Connects the game's connection entry c here; true once accepted.
  bool connect(NetState &net, int c) {
    if (!net.game_server()->connection(c)->connect_to("127.0.0.1", port)) return false;
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 2000) != 1) return false;
    fd = accept(listener, nullptr, nullptr);
    return fd >= 0;
  }
  void send(const Bytes &b) { EXPECT_EQ(::send(fd, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size())); }
  // Everything sent here until nothing more comes for wait_ms.
  Bytes read_all(int wait_ms) {
    Bytes out;
    for (int i = 0; i < 1000; ++i) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, wait_ms) != 1) break;
      uint8_t buffer[4096];
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      out.insert(out.end(), buffer, buffer + n);
    }
    return out;
  }
};

bool contains(const Bytes &stream, const WireMessage &w) {
  for (size_t i = 0; i + w.length <= stream.size(); ++i)
    if (wire_begins(&stream[i], w.length, w)) return true;
  return false;
}

// The power-up fields of the last state update in the stream: kind, x, y,
// or kind -1 when there is none.
struct Published {
  int kind = -1;
  int x = 0, y = 0;
};
Published last_published(const Bytes &stream) {
  Published p;
  for (size_t i = 0; i + WIRE_PUU.length <= stream.size(); ++i) {
    if (!wire_begins(&stream[i], WIRE_PUU.length, WIRE_PUU)) continue;
    p.kind = static_cast<int16_t>(wire_get_u16(&stream[i + WIRE_PUU_KIND]));
    p.x = wire_get_u16(&stream[i + WIRE_PUU_X]);
    p.y = wire_get_u16(&stream[i + WIRE_PUU_Y]);
  }
  return p;
}

// Pumps (bounded) until done() holds.
template <typename Done>
bool pump_until(NetState &net, Done done) {
  for (int i = 0; i < 1000; ++i) {
    net.pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Seeds rand() so that the host's next roll makes no new power-up.
void seed_without_a_new_powerup() {
  unsigned seed = 1;
  for (; seed < 100; ++seed) {
    std::srand(seed);
    if (std::rand() % 1000 != 500) break;
  }
  std::srand(seed);
}

using PowerupExchange = RulesWorld;

// A member whose tank stands on the host's power-up takes it and tells the
// host, which alone can take it off the field.
TEST_F(PowerupExchange, AMemberThatTakesItTellsTheHost) {
  NetState net{GAME_PLAYERS};
  NetLink link(game, net);
  net.host_new_game(0);
  OtherCopy host;
  ASSERT_TRUE(host.connect(net, 0));
  net.slots[0].state = SlotState::Remote;
  net.slots[0].connection = 0;
  net.local_slot = 1;
  net.host_slot = 0;
  net.slots[1].state = SlotState::Local;

  // The host's update puts a Rocket right under the local tank.
  uint8_t update[WIRE_UPDATE_LENGTH] = {};
  wire_build_piu(update + WIRE_UPDATE_PIU, "Hostess", 0, 0);
  wire_build_ppu(update + WIRE_UPDATE_PPU, 0, 0, 0, 0);
  wire_build_tiu(update + WIRE_UPDATE_TIU, 0, 1, TANK_ALIVE);
  wire_build_tpu(update + WIRE_UPDATE_TPU, 100, 100);
  wire_build_puu(update + WIRE_UPDATE_PUU, TANK_ROCKET, 300, 250);
  host.send(as_bytes(update, WIRE_UPDATE_LENGTH));
  ASSERT_TRUE(pump_until(net, [&] { return net.powerup_kind == TANK_ROCKET; }));
  link.read_news(0);
  game.exchange_powerup();
  ASSERT_EQ(game.powerup_kind, TANK_ROCKET);

  game.pick_up_powerup(30000);
  EXPECT_EQ(game.local.flags, TANK_ROCKET | TANK_ALIVE);
  EXPECT_TRUE(contains(host.read_all(300), WIRE_PUTAKEN));
}

// The host reads a member's "ZRPUTAKEN" in its pump, clears the power-up
// in the same frame and says so in its next state update.
TEST_F(PowerupExchange, TheHostClearsAPowerupAMemberTookForEveryone) {
  NetState net{GAME_PLAYERS};
  NetLink link(game, net);
  net.host_new_game(0);
  OtherCopy member;
  ASSERT_TRUE(member.connect(net, 1));
  net.slots[1].state = SlotState::Remote;
  net.slots[1].connection = 1;

  game.powerup_kind = TANK_SUPER_SPEED;  // away from the local tank
  game.powerup_x = 100;
  game.powerup_y = 120;
  game.exchange_powerup();
  link.publish();
  net.mark_local_changed();
  net.pump();
  Published before = last_published(member.read_all(200));
  EXPECT_EQ(before.kind, TANK_SUPER_SPEED);
  EXPECT_EQ(before.x, 100);
  EXPECT_EQ(before.y, 120);

  // The member's tank over it, as its last update said.
  net.slots[1].x = 100;
  net.slots[1].y = 120;
  net.slots[1].flags = TANK_ALIVE;
  uint8_t taken[WIRE_PUTAKEN.length];
  member.send(as_bytes(taken, wire_build_tag(taken, WIRE_PUTAKEN)));
  ASSERT_TRUE(pump_until(net, [&] { return net.powerup_taken != 0; }));
  link.read_news(0);
  seed_without_a_new_powerup();
  game.exchange_powerup();
  EXPECT_EQ(game.powerup_kind, POWERUP_NONE);
  link.publish();
  net.mark_local_changed();
  net.pump();
  EXPECT_EQ(last_published(member.read_all(200)).kind, POWERUP_NONE);
}

}  // namespace
