// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/controls.h"
#include "tests/game/rules_world.h"

namespace {

using Rules = RulesWorld;

// Sets up one situation on the game record, calls a single rule step and reads the record back:
// firing and its latch, scoring, death and respawn, power-ups, and a watcher without a tank. The
// tests pass the time in as milliseconds, so waits and effects can be checked on the exact
// millisecond they end. Power-ups depend on the C random numbers, which those tests seed first.
// The own tank starts alive at 300, 250, the point its shots leave from.
TEST_F(Rules, FiringLeavesFromTheCentreTowardTheFacing) {
  game.local.flags = TANK_ALIVE | TANK_ROCKET;
  game.local.facing = DIR_WEST;
  game.fire(true);
  EXPECT_EQ(SHOT_ROCKET, game.local.shot_kind);
  EXPECT_EQ(DIR_WEST, game.local.shot_dir);
  EXPECT_EQ(300, game.local.shot_x);
  EXPECT_EQ(250, game.local.shot_y);
  EXPECT_EQ(1, game.local.shots);
}

// A press fires once, and the button must be let go before it fires again. In the second row the
// first press fires, the release arms it again, and the third step makes the second shot. A press
// made while a shot flies is not used up: if still held when that shot ends, it fires then.
TEST_F(Rules, FireLatch) {
  // Each step: fire input this frame, whether the previous shot has ended
  // before it, and the shots count after it.
  struct Step {
    bool pressed;
    // Applied before the fire call of the same step.
    bool shot_ended;
    int shots;
  };
  struct Case {
    const char *what;
    Step steps[4];
  } cases[] = {
      {"held from before the shot: once", {{true, false, 1}, {true, true, 1}, {true, false, 1}, {false, false, 1}}},
      {"release and press again", {{true, false, 1}, {false, true, 1}, {true, false, 2}, {true, false, 2}}},
      {"pressed while one flies: fires once it ends", {{false, false, 0}, {true, false, 0}, {true, true, 1}, {true, true, 1}}},
      {"tapped while one flies: nothing", {{false, false, 0}, {true, false, 0}, {false, true, 0}, {false, false, 0}}},
  };
  for (const Case &c : cases) {
    game.local.shots = 0;
    // The latch is kept for each slot. Left set by the case before, it would swallow the first
    // press of this one.
    game.fire_latch[game.local_slot] = false;
    game.local.shot_kind = SHOT_NONE;
    // A row whose first count is 0 is one that begins with a shot in the air.
    if (c.steps[0].shots == 0) game.local.shot_kind = SHOT_BULLET;  // one already flying
    // A mark: firing would overwrite it with the tank's own 300.
    game.local.shot_x = 123;
    for (const Step &s : c.steps) {
      if (s.shot_ended) game.local.shot_kind = SHOT_NONE;
      game.fire(s.pressed);
      EXPECT_EQ(s.shots, game.local.shots) << c.what << " step " << (&s - c.steps);
      if (game.local.shots == 0) {
        EXPECT_EQ(123, game.local.shot_x) << c.what;  // the flying shot is kept
      }
    }
  }
}

TEST_F(Rules, DeadTankCannotFire) {
  game.local.flags = 0;
  game.fire(true);
  EXPECT_EQ(SHOT_NONE, game.local.shot_kind);
  EXPECT_EQ(0, game.local.shots);
}

// The shot is used up in each of these cases, whether it scores or not. A rocket gets through
// Bulletproof only if the shooter still has Rocket when it lands, not merely when it was fired.
TEST_F(Rules, HitsCountUnlessBulletproofStopsThem) {
  struct Case {
    const char *what;
    uint16_t victim;
    uint16_t shooter;
    uint8_t shot;
    bool scores;
  } cases[] = {
      {"bullet on a plain tank", TANK_ALIVE, TANK_ALIVE, SHOT_BULLET, true},
      {"bullet on Bulletproof", TANK_ALIVE | TANK_BULLETPROOF, TANK_ALIVE, SHOT_BULLET, false},
      {"rocket while the shooter has Rocket", TANK_ALIVE | TANK_BULLETPROOF, TANK_ALIVE | TANK_ROCKET,
       SHOT_ROCKET, true},
      {"rocket after the shooter's Rocket ran out", TANK_ALIVE | TANK_BULLETPROOF, TANK_ALIVE,
       SHOT_ROCKET, false},
      {"bullet on an invisible tank", TANK_ALIVE | TANK_INVISIBLE, TANK_ALIVE, SHOT_BULLET, true},
  };
  for (const Case &c : cases) {
    remote(3, 400, 250, c.victim);
    game.local.hits = 0;
    game.local.flags = c.shooter;
    game.local.shot_kind = c.shot;
    game.local.shot_dir = DIR_EAST;
    // Ten units short of the victim's centre, which is near enough for a hit.
    game.local.shot_x = 390;
    game.local.shot_y = 250;
    game.score_shot();
    EXPECT_EQ(SHOT_NONE, game.local.shot_kind) << c.what;
    EXPECT_EQ(c.scores ? 1 : 0, game.local.hits) << c.what;
  }
}

TEST_F(Rules, ShotPassesDeadAndUnconnectedTanks) {
  remote(3, 400, 250, 0);
  // The same spot again, this time with a living tank in a slot nobody is connected to. The shot
  // must fly on past both.
  game.players[4] = game.players[3];
  game.players[4].flags = TANK_ALIVE;  // slot 4 is not connected
  game.local.shot_kind = SHOT_BULLET;
  game.local.shot_x = 400;
  game.local.shot_y = 250;
  game.score_shot();
  EXPECT_EQ(SHOT_BULLET, game.local.shot_kind);
  EXPECT_EQ(0, game.local.hits);
}

TEST_F(Rules, DeathAndRespawn) {
  Tank &me = game.local;
  me.flags = TANK_ALIVE | TANK_SUPER_SPEED;
  me.move_dir = DIR_EAST;
  me.facing = DIR_WEST;
  me.hits = 4;
  game.take_hit(40000);
  EXPECT_EQ(0, me.flags);
  // A second hit while dead starts the wait again.
  game.take_hit(43000);
  // The wait is 5000 ms from the latest hit: 43000 + 5000 makes 48000 the first moment that
  // counts, where the first hit alone would have allowed 45000.
  game.respawn_if_due(47999);
  EXPECT_EQ(0, me.flags);
  game.respawn_if_due(48000);
  EXPECT_EQ(TANK_ALIVE | TANK_BULLETPROOF, me.flags);
  EXPECT_EQ(DIR_NONE, me.move_dir);
  // A respawn stops the tank and gives it a new place, but leaves its facing and its hits as they
  // were.
  EXPECT_EQ(DIR_WEST, me.facing);
  EXPECT_EQ(4, me.hits);
  EXPECT_GE(me.x, 37);
  EXPECT_LE(me.x, 572);
  // Protected for 3000 ms.
  game.end_effects(51000);
  EXPECT_EQ(TANK_ALIVE | TANK_BULLETPROOF, me.flags);
  game.end_effects(51001);
  EXPECT_EQ(TANK_ALIVE, me.flags);
}

TEST_F(Rules, OnlyTheHostRollsAndOnlyOnAnEmptyField) {
  std::srand(11);
  game.local_slot = 1;  // a member; slot 0 hosts
  // Far more calls than the host needs below to make one, so an empty field shows that a member
  // does not roll.
  for (int n = 0; n < 20000; ++n) game.exchange_powerup();
  EXPECT_EQ(POWERUP_NONE, game.powerup_kind);

  game.local_slot = 0;
  int frames = 0;
  // The limit keeps the loop from running on for good if no roll succeeds.
  while (game.powerup_kind == POWERUP_NONE && frames < 20000) {
    game.exchange_powerup();
    ++frames;
  }
  ASSERT_NE(POWERUP_NONE, game.powerup_kind);
  const int16_t kind = game.powerup_kind;
  const uint16_t x = game.powerup_x;
  // While a power-up lies there the host neither replaces nor moves it.
  for (int n = 0; n < 20000; ++n) game.exchange_powerup();
  EXPECT_EQ(kind, game.powerup_kind);
  EXPECT_EQ(x, game.powerup_x);
  // What the host shares with the others.
  EXPECT_EQ(kind, game.shared_powerup.kind);
  EXPECT_EQ(x, game.shared_powerup.x);

  // Someone reports taking it: gone at once, and published so.
  game.powerup_taken = 1;
  std::srand(1);  // a seed whose first roll misses
  // The call removes the power-up and can roll for the next one at once, which is why the seed
  // matters.
  game.exchange_powerup();
  EXPECT_EQ(POWERUP_NONE, game.powerup_kind);
  EXPECT_EQ(POWERUP_NONE, game.shared_powerup.kind);
}

TEST_F(Rules, PowerupKindsComeInTheirShares) {
  std::srand(3);
  // In the same order as the shares below; the index joins the two tables.
  const uint16_t kinds[6] = {TANK_SUPER_SPEED, TANK_BULLETPROOF, TANK_INVISIBLE,
                             TANK_ROCKET,      TANK_SLUG_SPEED,  TANK_REVERSE_CONTROLS};
  const double share[6] = {0.2, 0.2, 0.2, 0.2, 0.1, 0.1};
  int count[6] = {};
  const int made = 3000;
  for (int n = 0; n < made; ++n) {
    // Emptying the field lets the host roll again.
    game.powerup_kind = POWERUP_NONE;
    while (game.powerup_kind == POWERUP_NONE) game.exchange_powerup();
    int k = 0;
    while (k < 6 && kinds[k] != game.powerup_kind) ++k;
    // A kind not in the table leaves k at 6, which would count past the end of the array.
    ASSERT_LT(k, 6) << game.powerup_kind;
    ++count[k];
  }
  // With 3000 made, a share of 0.2 means about 600, and from 510 to 690 pass.
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(share[k], count[k] / double(made), 0.03) << kinds[k];
}

TEST_F(Rules, PickingUpReplacesEffectsAndProtection) {
  struct Case {
    uint16_t before;
    uint16_t kind;
  } cases[] = {
      {TANK_ALIVE | TANK_BULLETPROOF, TANK_ROCKET},       // ends spawn protection
      {TANK_ALIVE | TANK_BULLETPROOF, TANK_BULLETPROOF},  // stays, now for 15 s
      {TANK_ALIVE | TANK_SUPER_SPEED, TANK_SLUG_SPEED},
  };
  for (const Case &c : cases) {
    game.local.flags = c.before;
    // Older than the pick-up, so the check for 30000 shows that the time starts afresh even when
    // the kind stays the same.
    game.local.effect_time = 18000;
    game.powerup_kind = static_cast<int16_t>(c.kind);
    // Five units off the tank's centre each way, within reach.
    game.powerup_x = 305;
    game.powerup_y = 245;
    game.pick_up_powerup(30000);
    // Just TANK_ALIVE is kept of the old flags; effects do not add up.
    EXPECT_EQ(TANK_ALIVE | c.kind, game.local.flags) << c.kind;
    EXPECT_EQ(30000u, game.local.effect_time);
    EXPECT_EQ(POWERUP_NONE, game.powerup_kind);  // the host removes it at once
    EXPECT_EQ(TANK_ALIVE | c.kind, game.tank(game.local_slot).flags);
  }
  // Slug Speed now rules the tank.
  game.local.move_dir = DIR_EAST;
  // The last case leaves Slug Speed in force: 80 ms carry the tank 6.667 units from 300.
  game.move_local_tank(80, 30010);
  EXPECT_NEAR(306.667, game.local.x, 0.001);
  // And every effect ends 15000 ms after it began.
  game.end_effects(45000);
  EXPECT_EQ(TANK_ALIVE | TANK_SLUG_SPEED, game.local.flags);
  game.end_effects(45001);
  EXPECT_EQ(TANK_ALIVE, game.local.flags);
}

TEST_F(Rules, MemberKeepsSeeingThePowerupUntilTheHostRemovesIt) {
  game.local_slot = 1;
  game.host_slot = 0;
  game.powerup_kind = TANK_INVISIBLE;
  game.powerup_x = 300;
  game.powerup_y = 250;
  // The member's tank has the effect at once, but the power-up stays on its field, since removing
  // it is up to the host.
  game.pick_up_powerup(30000);
  EXPECT_EQ(TANK_ALIVE | TANK_INVISIBLE, game.local.flags);
  EXPECT_EQ(TANK_INVISIBLE, game.powerup_kind);
}

TEST_F(Rules, NothingToPickUpWhenDeadOrAway) {
  game.powerup_kind = TANK_ROCKET;
  // A hundred units from the tank, out of reach.
  game.powerup_x = 400;
  game.powerup_y = 250;
  game.pick_up_powerup(30000);  // too far
  game.local.flags = 0;
  // Now right on the tank, so being dead is what prevents the pick-up.
  game.powerup_x = 300;
  game.pick_up_powerup(30000);  // dead
  EXPECT_EQ(0, game.local.flags);
  EXPECT_EQ(TANK_ROCKET, game.powerup_kind);
}

}  // namespace

namespace {

// A watcher shows the game and takes no part in it: after the start no
// tank of its own stands anywhere, so a power-up where one would stand
// stays there, on the host's word alone, and a hit reported finds nobody.
TEST_F(Rules, AWatcherHasNoTankInPlay) {
  game.watcher = true;
  // Outside the slots of the players, so no player's tank belongs to this copy.
  game.local_slot = GAME_PLAYERS + 1;
  game.host_slot = 0;
  game.roster[0].used = false;
  remote(0, 100, 100, TANK_ALIVE);
  game.start_play(30000);
  EXPECT_FALSE(game.local.flags & TANK_ALIVE);
  // Lies exactly where the own tank would stand, and comes in through the record the host shares.
  game.shared_powerup = SharedPowerup{TANK_INVISIBLE, uint16_t(game.local.x), uint16_t(game.local.y), 0};
  // Reports a hit on this copy, which must pass without effect as there is no tank to take it.
  game.hit_received = 1;
  game.begin_frame_rules(30020);
  game.pick_up_powerup(30020);
  const TankInput inputs[GAME_PLAYERS] = {};
  game.run_rules(30020, 20, inputs);
  EXPECT_EQ(TANK_INVISIBLE, game.powerup_kind);
  EXPECT_EQ(0, game.local.flags);
  int in_play = 0;
  for (int s = 0; s < GAME_PLAYERS; ++s) in_play += game.slot_in_play(s) ? 1 : 0;
  // The one slot counted is the remote player in slot 0; the watcher adds none.
  EXPECT_EQ(1, in_play);
}

}  // namespace
