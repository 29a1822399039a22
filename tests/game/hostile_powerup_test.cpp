// SPDX-License-Identifier: GPL-2.0-or-later
// A power-up kind from the host becomes the tank's flags when picked up, so
// a faulty or hostile host must not be able to hand out arbitrary flags.
#include "tests/game/rules_world.h"

namespace {

using hostile = RulesWorld;

TEST_F(hostile, UnknownPowerupKindFromTheHostShowsAsNoneAndSetsNoFlags) {
  game.local_slot = 1;
  game.host_slot = 0;
  for (int16_t kind : {int16_t(0x7fff), int16_t(-1), int16_t(TANK_ALIVE), int16_t(0x0200),
                       int16_t(TANK_ROCKET | TANK_BULLETPROOF)}) {
    game.shared_powerup.kind = kind;  // as the host's "ZRPUU" left it
    game.shared_powerup.x = 300;
    game.shared_powerup.y = 250;
    game.exchange_powerup();
    EXPECT_EQ(POWERUP_NONE, game.powerup_kind) << kind;
    game.local.flags = TANK_ALIVE;
    game.pick_up_powerup(30000);
    EXPECT_EQ(TANK_ALIVE, game.local.flags) << kind;
  }
  // A known kind still comes through.
  game.shared_powerup.kind = TANK_INVISIBLE;
  game.exchange_powerup();
  EXPECT_EQ(TANK_INVISIBLE, game.powerup_kind);
}

}  // namespace
