// SPDX-License-Identifier: GPL-2.0-or-later
// What the frame sounds like: each change of the game record or the
// network state that is an event gives its one cue, at the event's place,
// and nothing else gives any.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "assets/sound_bank.h"
#include "game/sound_cues.h"
#include "tests/game/rules_world.h"

namespace {

constexpr uint32_t kStart = 50000;
constexpr uint32_t kLater = kStart + SoundCues::SETTLE_MS + 10;

class SoundCuesTest : public RulesWorld {
 protected:
  void SetUp() override {
    RulesWorld::SetUp();
    game.local.shots = 4;
    game.local.effect_time = 1000;
    game.local.shot_kind = SHOT_NONE;
    game.powerup_kind = POWERUP_NONE;
    game.powerup_taken = 0;
    for (int i = 1; i < GAME_PLAYERS; ++i) game.remote[i] = false;
    remote(2, 500, 100, TANK_ALIVE).shots = 9;
  }
  SoundCues cues;
};

// A chat line arrives in the history, as the frame reads it in: only other
// players' lines count as heard.
void push_chat_line(Game &g, uint16_t sender) {
  if (sender != g.local_slot) ++g.chat.heard;
}

struct Case {
  const char *what;
  std::function<void(Game &)> before;  // state the cues start from
  std::function<void(Game &)> change;  // what happens in the frame
  int effect;                          // -1: silence
  int x;
};

std::vector<Case> cases() {
  auto nothing = [](Game &) {};
  return {
      {"nothing happens", nothing, nothing, -1, 0},
      {"own shell", nothing, [](Game &g) { ++g.local.shots, g.local.shot_kind = SHOT_BULLET; }, SFX_SHELL, 300},
      {"own rocket", nothing, [](Game &g) { ++g.local.shots, g.local.shot_kind = SHOT_ROCKET; }, SFX_ROCKET, 300},
      {"own tank hit", nothing, [](Game &g) { g.local.flags = 0; }, SFX_DEATH, 300},
      {"own tank back", [](Game &g) { g.local.flags = 0; },
       [](Game &g) {
         g.local.flags = TANK_ALIVE | TANK_BULLETPROOF;
         g.local.effect_time = 40000;
         g.local.x = 100;
       },
       SFX_RESPAWN, 100},
      {"own pick-up", nothing,
       [](Game &g) {
         g.local.flags = TANK_ALIVE | TANK_SUPER_SPEED;
         g.local.effect_time = 49990;
       },
       SFX_PICKUP, 300},
      {"an effect runs out", [](Game &g) { g.local.flags = TANK_ALIVE | TANK_ROCKET; },
       [](Game &g) { g.local.flags = TANK_ALIVE; }, -1, 0},
      {"another player fires", nothing, [](Game &g) { ++g.players[2].shots; }, SFX_REMOTE_SHOT, 500},
      {"another tank hit", nothing, [](Game &g) { g.players[2].flags = 0; }, SFX_EXPLOSION, 500},
      {"another tank back", [](Game &g) { g.players[2].flags = 0; }, [](Game &g) { g.players[2].flags = TANK_ALIVE; },
       SFX_RESPAWN, 500},
      {"a power-up appears", nothing,
       [](Game &g) {
         g.powerup_kind = TANK_ROCKET;
         g.powerup_x = 20;
         g.powerup_y = 40;
       },
       SFX_POWERUP, 20},
      {"the power-up moves", [](Game &g) { g.powerup_kind = TANK_ROCKET, g.powerup_x = 20, g.powerup_y = 40; },
       [](Game &g) { g.powerup_x = 400; }, SFX_POWERUP, 400},
      {"another player takes it", [](Game &g) { g.powerup_kind = TANK_ROCKET, g.powerup_x = 580, g.powerup_y = 40; },
       [](Game &g) {
         g.powerup_taken = 1;
         g.powerup_kind = POWERUP_NONE;
       },
       SFX_PICKUP_OTHER, 580},
      {"a taken message with nothing on the field", nothing, [](Game &g) { g.powerup_taken = 1; }, -1, 0},
      {"a chat line from another player", nothing, [](Game &g) { push_chat_line(g, 2); }, SFX_CHAT,
       SOUND_CUE_CENTRE},
      {"a line from another player, then one's own", nothing,
       [](Game &g) {
         push_chat_line(g, 2);
         push_chat_line(g, g.local_slot);
       },
       SFX_CHAT, SOUND_CUE_CENTRE},
      {"ten lines from another player", nothing,
       [](Game &g) {
         for (int i = 0; i < ChatHistory::LINES; ++i) push_chat_line(g, 2);
       },
       SFX_CHAT, SOUND_CUE_CENTRE},
      {"own chat line", nothing, [](Game &g) { push_chat_line(g, g.local_slot); }, -1, 0},
      {"a player joins", nothing, [](Game &g) { g.remote[5] = true; }, SFX_JOIN,
       SOUND_CUE_CENTRE},
      {"a player leaves", nothing, [](Game &g) { g.remote[2] = false; }, SFX_LEAVE,
       SOUND_CUE_CENTRE},
  };
}

TEST_F(SoundCuesTest, EachEventGivesItsOneCue) {
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.before(game);
    cues.reset(game, kStart);
    cues.listen(game, kLater);  // settles the players seen at the start
    ASSERT_EQ(0, cues.count);
    c.change(game);
    cues.listen(game, kLater + 1000);
    if (c.effect < 0) {
      EXPECT_EQ(0, cues.count);
    } else {
      ASSERT_EQ(1, cues.count);
      EXPECT_EQ(c.effect, cues.cues[0].effect);
      EXPECT_EQ(c.x, cues.cues[0].x);
    }
    // Heard once: the next frame with no change is silent.
    cues.play();
    cues.listen(game, kLater + 1001);
    EXPECT_EQ(0, cues.count);
    TearDown();
  }
}

// A player's first updates bring its old score and flags: not news.
TEST_F(SoundCuesTest, NewcomerSettlesBeforeItsStateIsNews) {
  cues.reset(game, kStart);
  game.remote[5] = true;
  cues.listen(game, kStart + 10);
  ASSERT_EQ(1, cues.count);
  EXPECT_EQ(SFX_JOIN, cues.cues[0].effect);
  cues.play();
  game.players[5].shots = 30;
  game.players[5].flags = TANK_ALIVE;
  cues.listen(game, kStart + 20);
  EXPECT_EQ(0, cues.count);
  ++game.players[5].shots;
  cues.listen(game, kStart + 10 + SoundCues::SETTLE_MS);
  ASSERT_EQ(1, cues.count);
  EXPECT_EQ(SFX_REMOTE_SHOT, cues.cues[0].effect);
}

// A peer repeating itself every frame is heard again only after REPEAT_MS.
TEST_F(SoundCuesTest, SameEffectNotRestartedAtOnce) {
  cues.reset(game, kStart);
  cues.listen(game, kLater);
  int heard = 0;
  for (uint32_t t = 1; t <= 100; ++t) {
    ++game.players[2].shots;
    cues.listen(game, kLater + t);
    heard += cues.count;
    cues.play();
  }
  EXPECT_EQ(2, heard);  // at 1 ms and at 81 ms
}

// Away from the host the power-up stays on the field until the host's
// update removes it, and a tank sitting on it takes it again every frame:
// one pick-up is heard per power-up, however long that lasts.
TEST_F(SoundCuesTest, PickUpHeardOncePerPowerUp) {
  game.powerup_kind = TANK_ROCKET;
  game.powerup_x = 300;
  game.powerup_y = 200;
  cues.reset(game, kStart);
  int heard = 0;
  auto frame = [&](uint32_t t) {
    game.local.effect_time = kStart + t;
    game.local.flags = TANK_ALIVE | TANK_ROCKET;
    cues.listen(game, kStart + t);
    for (int i = 0; i < cues.count; ++i) heard += cues.cues[i].effect == SFX_PICKUP;
    cues.play();
  };
  for (uint32_t t = 1; t <= 300; t += 5) frame(t);
  EXPECT_EQ(1, heard);
  // The host's update removes it; the next one is a new power-up.
  game.powerup_kind = POWERUP_NONE;
  cues.listen(game, kStart + 400);
  game.powerup_kind = TANK_SUPER_SPEED;
  for (uint32_t t = 500; t <= 800; t += 5) frame(t);
  EXPECT_EQ(2, heard);
}

TEST_F(SoundCuesTest, ManyEventsInOneFrameFitTheArray) {
  cues.reset(game, kStart);
  cues.listen(game, kLater);
  for (int i = 0; i < GAME_PLAYERS; ++i) game.remote[i] = false;
  ++game.local.shots;
  game.local.flags = 0;
  game.powerup_kind = TANK_INVISIBLE;
  push_chat_line(game, 3);
  cues.listen(game, kLater + 1000);
  EXPECT_EQ(5, cues.count);  // shell, death, leave, power-up, chat
  EXPECT_LE(cues.count, SoundCues::MAX_CUES);
  SoundBank *saved = g_sounds;
  g_sounds = nullptr;
  cues.play();  // no sound bank: silence, and the cues are spent
  g_sounds = saved;
  EXPECT_EQ(0, cues.count);
}

TEST(SoundPan, FollowsTheArenaLeftToRight) {
  EXPECT_EQ(0, sound_pan(5));
  EXPECT_EQ(0, sound_pan(-400));
  EXPECT_EQ(255, sound_pan(604));
  EXPECT_EQ(255, sound_pan(5000));
  EXPECT_NEAR(128, sound_pan(305), 1);
  int previous = -1;
  for (int x = 5; x <= 604; x += 20) {
    EXPECT_GE(sound_pan(x), previous);
    previous = sound_pan(x);
  }
}

}  // namespace
