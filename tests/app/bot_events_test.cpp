// SPDX-License-Identifier: GPL-2.0-or-later
// The operator's log of a computer player on the network: one line for each
// event, none for frames where nothing happened.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/bot_events.h"
#include "app/net_link.h"
#include "game/game.h"
#include "net/net_state.h"
#include "tests/test_support.h"

namespace {

// Drives a BotEventLog by hand and compares the text it writes with the exact lines expected. The
// fixture gives each test a temporary file, a game and a network state joined by a link, and hosts
// a game in slot 0. A test then edits slots or flags, calls the log and collects the new lines
// through taken(). The log reports changes between calls, so the order of edits and calls matters.
struct Headless {
  Headless() { ensure_headless_allegro(32); }
};

class BotEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    out = std::tmpfile();
    net.host_new_game(0);
    std::snprintf(game.local.name, sizeof game.local.name, "Hard bot 7");
    game.local.flags = TANK_ALIVE;
  }
  void TearDown() override { std::fclose(out); }

  // The lines written since the last call.
  std::string taken() {
    std::fflush(out);
    std::string all;
    // Reading on to end of file leaves the position where the log's next line belongs, and lets
    // the stream turn from reading to writing without a seek.
    std::rewind(out);
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out)) all += buffer;
    std::string fresh = all.substr(seen);
    seen = all.size();
    return fresh;
  }

  void join(int slot, const char *name) {
    net.slots[slot].state = SlotState::Remote;
    std::snprintf(net.slots[slot].name, sizeof net.slots[slot].name, "%s", name);
  }

  // Members are built in this order: the headless set-up before the game, and game and net before
  // the link that takes both.
  Headless headless;
  Game game;
  NetState net{GAME_PLAYERS};
  NetLink link{game, net};
  FILE *out = nullptr;
  size_t seen = 0;
};

TEST_F(BotEvents, OneLinePerEvent) {
  BotEventLog log(out, link);
  log.start(game);
  EXPECT_EQ("hosting a game on port 0 as Hard bot 7 (slot 0)\n", taken());

  log.frame(game);
  EXPECT_EQ("", taken()) << "a frame without events";

  join(2, "Alice");
  log.frame(game);
  EXPECT_EQ("player in slot 2 joined\n", taken());

  log.hit_given(game, 2);
  EXPECT_EQ("hit given to Alice (slot 2)\n", taken());

  game.local.flags = 0;
  net.hit_received = 1;
  log.frame(game);
  EXPECT_EQ("hit taken\n", taken());
  // The flags are still 0 and hit_received is still 1 here, yet no second line may come.
  log.frame(game);
  EXPECT_EQ("", taken()) << "dead is not dying again";

  // The name goes with the slot; the log still names who left.
  net.slots[2].state = SlotState::Free;
  net.slots[2].name[0] = '\0';
  log.frame(game);
  EXPECT_EQ("Alice left (slot 2)\n", taken());
  // Start, join, hit given, hit taken and leaving make five; the quiet frames count nothing.
  EXPECT_EQ(5, log.lines);
}

TEST_F(BotEvents, MemberThatBecomesHost) {
  join(0, "Host");
  // Turns the game hosted by SetUp into a membership: slot 0 becomes the remote host and slot 3
  // this copy.
  net.slots[3].state = SlotState::Local;
  net.local_slot = 3;
  net.host_slot = 0;
  BotEventLog log(out, link);
  log.start(game);
  const std::string start = taken();
  EXPECT_EQ(0u, start.find("joined the game at")) << start;
  EXPECT_NE(std::string::npos, start.find("\nplayer in slot 0 is here\n")) << start;
  net.host_slot = 3;
  net.slots[0].state = SlotState::Free;
  log.frame(game);
  EXPECT_EQ("Host left (slot 0)\nbecame host\n", taken());
}

}  // namespace
