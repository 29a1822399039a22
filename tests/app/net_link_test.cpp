// SPDX-License-Identifier: GPL-2.0-or-later
// The one place where the game record and the network state meet: the
// layout offered and taken at the connection step, the network read in
// after receiving and the game published before sending.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/net_link.h"
#include "game/game.h"
#include "net/net_state.h"
#include "tests/test_support.h"

namespace {

struct Headless {
  Headless() { ensure_headless_allegro(32); }
};

class Link : public ::testing::Test {
 protected:
  Headless headless;
  Game game;
  NetState net{GAME_PLAYERS};
};

TEST_F(Link, OffersTheGamesLayoutThenTakesTheHostsWithTheName) {
  NetLink link(game, net);
  for (int i = 0; i < GAME_OBSTACLES; ++i) {
    uint8_t present = 9, sprite = 99;
    uint16_t x = 1, y = 1;
    ASSERT_TRUE(net.get_obstacle(i, present, sprite, x, y));
    EXPECT_EQ(game.obstacles[i].present, present) << i;
    EXPECT_EQ(game.obstacles[i].sprite, sprite) << i;
    EXPECT_EQ(game.obstacles[i].x, x) << i;
    EXPECT_EQ(game.obstacles[i].y, y) << i;
  }
  EXPECT_EQ(&link.outcomes, game.outcomes);

  for (int i = 0; i < GAME_OBSTACLES; ++i) net.set_obstacle(i, i == 3, i == 3 ? 9 : 0, 40, 50);
  net.local_slot = 2;
  net.host_slot = 0;
  link.take_connection("A name longer than fifteen");
  EXPECT_STREQ("A name longer t", game.local.name);
  for (int i = 0; i < GAME_OBSTACLES; ++i) EXPECT_EQ(i == 3 ? 1 : 0, game.obstacles[i].present);
  EXPECT_EQ(9, game.obstacles[3].sprite);
  EXPECT_EQ(40, game.obstacles[3].x);
  EXPECT_EQ(2, game.local_slot);
  EXPECT_EQ(0, game.host_slot);
}

// What the rules change on the host between reading in and publishing
// reaches the network as if they had stored it there themselves: a
// power-up that came and went within the frame is still announced.
TEST_F(Link, TheHostsPowerupChangesAreAnnouncedEvenWhenUndoneInTheFrame) {
  NetLink link(game, net);
  net.host_new_game(0);
  link.read_news(0);
  game.share_powerup(TANK_ROCKET, 300, 250);
  game.share_powerup(POWERUP_NONE, 0, 0);
  link.publish();
  EXPECT_EQ(POWERUP_NONE, net.powerup_kind);
  EXPECT_EQ(1, net.powerup_changed);

  net.powerup_changed = 0;
  link.read_news(0);
  game.share_powerup(POWERUP_NONE, 0, 0);
  link.publish();
  EXPECT_EQ(0, net.powerup_changed) << "nothing new";

  // A member's rules share nothing: the host's power-up stays as received.
  net.local_slot = 1;
  net.powerup_kind = TANK_INVISIBLE;
  link.read_news(0);
  game.share_powerup(POWERUP_NONE, 0, 0);
  link.publish();
  EXPECT_EQ(TANK_INVISIBLE, net.powerup_kind);
  EXPECT_EQ(0, net.powerup_changed);
}

// The local tank goes out in wire coordinates, and the game then shows the
// slots as the network does, its own published name included; remote
// tanks and every player's scores come in.
TEST_F(Link, PublishesTheLocalTankAndReadsTheOthersIn) {
  NetLink link(game, net);
  net.host_new_game(0);
  net.slots[3].state = SlotState::Remote;
  net.slots[3].x = 123;
  net.slots[3].y = 45;
  net.slots[3].flags = TANK_ALIVE;
  net.slots[3].shots = 6;
  net.slots[3].hits = 2;
  std::snprintf(net.slots[3].name, sizeof net.slots[3].name, "%s", "Far");
  // Its bullet flies at this copy's tank: the hit it reports stands.
  game.local.x = 200;
  game.local.y = 300;
  game.local.flags = TANK_ALIVE;
  net.slots[3].shot_x = 180;
  net.slots[3].shot_y = 300;
  net.slots[3].shot_dir = DIR_EAST;
  net.slots[3].shot_kind = SHOT_BULLET;
  net.hit_received = 1;
  net.hit_from = 0x80 | 3;
  link.read_news(0);
  link.read_players(10);
  EXPECT_EQ(1, game.hit_received);
  EXPECT_TRUE(game.remote[3]);
  EXPECT_FALSE(game.remote[0]);
  EXPECT_EQ(123, game.players[3].x);
  EXPECT_EQ(TANK_ALIVE, game.players[3].flags);
  EXPECT_EQ(6, game.players[3].shots);
  EXPECT_STREQ("Far", game.roster[3].name);
  EXPECT_FALSE(game.roster[4].used);

  game.take_name("Me");
  game.local.x = -3.7;
  game.local.y = 604.9;
  game.local.hits = 5;
  link.publish();
  EXPECT_EQ(65533, net.slots[0].x);
  EXPECT_EQ(604, net.slots[0].y);
  EXPECT_EQ(5, net.slots[0].hits);
  EXPECT_STREQ("Me", game.roster[0].name);
}

// After a failed join the next search starts from a fresh network state:
// the same discovery port and arena, no address, the outcomes sent there.
TEST_F(Link, RenewStartsAFreshNetworkStateWithTheGamesArena) {
  NetLink link(game);
  NetState *failed = &link.net();
  failed->broadcast_port = 17600;
  failed->local_slot = 3;
  std::snprintf(game.server_address, sizeof game.server_address, "%s", "198.18.0.9");
  game.server_port = 17501;
  link.renew();
  EXPECT_EQ(17600, link.net().broadcast_port);
  EXPECT_EQ(GAME_PLAYERS + 1, link.net().local_slot);
  EXPECT_STREQ("0.0.0.0", game.server_address);
  EXPECT_EQ(0, game.server_port);
  EXPECT_EQ(&link.net(), link.outcomes.net);
  for (int i = 0; i < GAME_OBSTACLES; ++i) EXPECT_EQ(game.obstacles[i].present, link.net().obstacles[i].present) << i;
}

// Two players of one name: the later slots are marked, the same on every
// copy, and a long name is cut for the mark.
TEST(UniqueNames, LaterSlotsAreMarked) {
  const struct {
    const char *names[4];
    const char *shown[4];
  } cases[] = {
      {{"Ann", "Bob", "Cy", "Dee"}, {"Ann", "Bob", "Cy", "Dee"}},
      {{"Ann", "Bob", "Ann", "Ann"}, {"Ann", "Bob", "Ann (2)", "Ann (3)"}},
      {{"Fifteen letters", "Fifteen letters", "", ""}, {"Fifteen letters", "Fifteen let (2)", "", ""}},
      {{"ann", "Ann", "", ""}, {"ann", "Ann", "", ""}},
  };
  for (const auto &c : cases) {
    SlotName roster[GAME_PLAYERS] = {};
    for (int i = 0; i < 4; ++i) {
      roster[i].used = c.names[i][0] != '\0';
      std::snprintf(roster[i].name, sizeof roster[i].name, "%s", c.names[i]);
    }
    unique_names(roster, GAME_PLAYERS);
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(roster[i].name, c.shown[i]) << c.names[i];
  }
}

}  // namespace
