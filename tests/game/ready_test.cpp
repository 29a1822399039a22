// SPDX-License-Identifier: GPL-2.0-or-later
// Ready mode: who counts as ready, when the countdown begins and ends,
// /start, a player leaving while the others wait; on the game record, a
// held match's clock and fire, the R key, and a follower's start at the
// keeper's word.
#include <gtest/gtest.h>

#include "game/controls.h"
#include "game/key_bindings.h"
#include "game/ready.h"
#include "tests/game/rules_world.h"

namespace {

using V = ReadyVoice;
// Steps the ready countdown first on its own, with one voice per slot, and then through the game
// record. A hold makes a wanted match wait; each step counts the voices, starts the countdown when
// enough players are ready or /start was asked, and reports the moment the match begins. On the
// record, start_match takes the hold and run_match does the stepping, with the match clock
// standing meanwhile. A copy that does not keep the match takes the phase from the keeper through
// follow_ready instead.
constexpr V A = V::Absent, S = V::Always, N = V::NotYet, R = V::Ready;

// Absent slots are not counted, NotYet counts as a player, Always and Ready count as players who
// are ready. So R, N, R gives 2 of 3 and waits, while a lone S gives 1 of 1 and still waits,
// because a countdown without /start needs two players.
TEST(ReadyStart, TheCountdownBeginsOnceEveryPlayerIsReady) {
  const struct {
    const char *what;
    ReadyVoice voices[READY_SLOTS];
    bool start;  // /start
    int ready, players;
    ReadyEvent event;
  } cases[] = {
      {"every player pressed R", {R, R, R, A, A, A, A, A}, false, 3, 3, ReadyEvent::CountdownBegins},
      {"one has not yet", {R, N, R, A, A, A, A, A}, false, 2, 3, ReadyEvent::None},
      {"nobody has", {N, N, A, A, A, A, A, A}, false, 0, 2, ReadyEvent::None},
      {"computer players are always ready", {R, S, S, A, A, A, A, A}, false, 3, 3, ReadyEvent::CountdownBegins},
      {"a copy of the original protocol counts as ready", {R, A, S, A, R, A, A, A}, false, 3, 3,
       ReadyEvent::CountdownBegins},
      {"the host's /start, whoever is ready", {N, N, S, A, A, A, A, A}, true, 1, 3, ReadyEvent::CountdownBegins},
      {"slots far apart", {A, A, A, A, A, A, R, R}, false, 2, 2, ReadyEvent::CountdownBegins},
      {"nobody in play", {A, A, A, A, A, A, A, A}, false, 0, 0, ReadyEvent::None},
      {"a lone player waits for a second", {S, A, A, A, A, A, A, A}, false, 1, 1, ReadyEvent::None},
      {"unless the host says /start", {R, A, A, A, A, A, A, A}, true, 1, 1, ReadyEvent::CountdownBegins},
  };
  for (const auto &c : cases) {
    ReadyStart r;
    // Has to be set before hold, which does nothing when ready mode is not wanted.
    r.wanted = true;
    r.hold(4);
    r.start_asked = c.start;
    // The step comes first because it takes the counts that the next checks read.
    EXPECT_EQ(r.step(c.voices, 16), c.event) << c.what;
    EXPECT_EQ(r.ready_count(), c.ready) << c.what;
    EXPECT_EQ(r.player_count(), c.players) << c.what;
    EXPECT_EQ(r.phase, c.event == ReadyEvent::None ? ReadyPhase::Waiting : ReadyPhase::Counting) << c.what;
    EXPECT_FALSE(r.start_asked) << c.what << ": /start is used up";
  }
}

TEST(ReadyStart, ThePlayerLeftWaitedForStartsTheCountdownWhichRunsToTheMatch) {
  ReadyStart r;
  r.wanted = true;
  r.hold(2);
  ReadyVoice voices[READY_SLOTS] = {R, N, R, A, A, A, A, A};
  EXPECT_EQ(r.step(voices, 16), ReadyEvent::None);
  voices[1] = A;  // the one not ready leaves
  EXPECT_EQ(r.step(voices, 16), ReadyEvent::CountdownBegins);
  // The 16 ms of the step that begins the countdown are not taken off it.
  EXPECT_EQ(r.seconds_left(), 5);
  // A newcomer meanwhile does not stop it.
  voices[3] = N;
  // The steps add up to 5000 ms. Seconds are rounded up, so 4999 ms left shows 5, 3000 shows 3 and
  // a last single millisecond still shows 1.
  const struct {
    uint32_t dt;
    int seconds;
    ReadyEvent event;
  } steps[] = {{1, 5, ReadyEvent::None}, {1999, 3, ReadyEvent::None}, {2000, 1, ReadyEvent::None},
               {999, 1, ReadyEvent::None}, {1, 0, ReadyEvent::MatchBegins}};
  for (const auto &s : steps) {
    EXPECT_EQ(r.step(voices, s.dt), s.event) << s.dt;
    EXPECT_EQ(r.seconds_left(), s.seconds) << s.dt;
  }
  EXPECT_FALSE(r.held());
  // Not wanted: nothing is ever held.
  ReadyStart off;
  off.hold(3);
  EXPECT_FALSE(off.held());
}

// A game this copy keeps, with two remote players, whose first match is already held when a test
// starts.
class ReadyWorld : public RulesWorld {
 protected:
  static constexpr uint32_t NOW = 100000;
  void SetUp() override {
    RulesWorld::SetUp();
    remote(1, 100, 100, TANK_ALIVE);
    remote(2, 400, 400, TANK_ALIVE);
    game.match.score_limit = 3;
    // One minute, which is the 60000 ms the tests expect on the clock.
    game.match.time_limit = 1;
    // Must come before start_match, which is where the hold is taken.
    game.ready.wanted = true;
    game.start_match(1, NOW);
  }
};

TEST_F(ReadyWorld, AHeldMatchKeepsItsClockAndNobodyFires) {
  ASSERT_EQ(game.ready.phase, ReadyPhase::Waiting);
  ASSERT_EQ(game.ready.number, 1);
  // Half the match's length goes by in this one call.
  game.run_match(NOW, 30000, 0);
  EXPECT_EQ(game.match.time_left_ms, 60000u) << "the clock stands";
  // A copy that does not know of the hold reports hits: no match ends.
  game.players[1].hits = 5;
  // Five hits are past the score limit of 3 and would end a match that is not held.
  game.run_match(NOW, 16, 0);
  EXPECT_EQ(game.match.phase, MatchPhase::Playing);
  TankInput inputs[GAME_PLAYERS] = {};
  for (TankInput &in : inputs) in.fire = true;
  game.hold_fire(inputs);
  for (int s = 0; s < GAME_PLAYERS; ++s) EXPECT_FALSE(inputs[s].fire) << s;
  // A practice game holds nothing.
  game.offline = true;
  // Ready mode is still wanted here; being offline is what leaves the match free to run.
  game.start_match(2, NOW);
  EXPECT_FALSE(game.ready.held());
}

// A key carries its key code in the high byte and its character in the low one. A key that is
// taken does not go on to the chat line.
TEST_F(ReadyWorld, RWithAnEmptyChatLineSaysReady) {
  const struct {
    const char *what;
    int key;
    const char *line;  // the chat line before
    bool held;
    bool taken;
  } cases[] = {
      {"r", (KEY_R << 8) | 'r', "", true, true},
      {"R", (KEY_R << 8) | 'R', "", true, true},
      {"r in a line being typed", (KEY_R << 8) | 'r', "hu", true, false},
      {"another letter", (KEY_T << 8) | 't', "", true, false},
      {"r between matches types", (KEY_R << 8) | 'r', "", false, false},
      {"chat mode's ready key", CHAT_KEY_READY, "", true, true},
      {"chat mode's ready key between matches", CHAT_KEY_READY, "", false, true},
  };
  for (const auto &c : cases) {
    // Once ready, the player's R is an ordinary letter, so the press of the case before has to be
    // cleared.
    game.ready_pressed = 0;
    game.ready.phase = c.held ? ReadyPhase::Waiting : ReadyPhase::Off;
    std::snprintf(game.chat_line, sizeof game.chat_line, "%s", c.line);
    EXPECT_EQ(game.take_ready_key(c.key), c.taken) << c.what;
    // Taken does not mean ready: between matches chat mode's key is taken and changes nothing.
    EXPECT_EQ(game.local_ready(), c.held && c.taken) << c.what;
  }
  // Once ready, R types again.
  game.chat_line[0] = '\0';
  game.ready.phase = ReadyPhase::Waiting;
  ASSERT_TRUE(game.take_ready_key((KEY_R << 8) | 'r'));
  EXPECT_FALSE(game.take_ready_key((KEY_R << 8) | 'r'));
}

TEST_F(ReadyWorld, TheKeeperCountsTheVoicesAndBeginsTheMatchAfterTheCountdown) {
  game.ready_voice[1] = ReadyVoice::Ready;
  game.ready_voice[2] = ReadyVoice::Always;
  // Hits left from before the match, to show that its beginning clears them.
  game.local.hits = 2;
  game.run_match(NOW, 16, 0);
  EXPECT_EQ(game.ready.phase, ReadyPhase::Waiting) << "this copy's player has not pressed R";
  // One bit for each slot: slots 1 and 2 are ready, and bit 0 is missing until this copy's player
  // presses R.
  EXPECT_EQ(game.ready.ready, 0x06);
  game.take_ready_key((KEY_R << 8) | 'r');
  game.run_match(NOW + 16, 16, 0);
  ASSERT_EQ(game.ready.phase, ReadyPhase::Counting);
  // Leaves 1 ms of the 5000, so the match is still held and its clock has not moved.
  game.run_match(NOW + 2000, 4999, 0);
  EXPECT_TRUE(game.ready.held());
  EXPECT_EQ(game.match.time_left_ms, 60000u);
  game.run_match(NOW + 5100, 1, 0);
  EXPECT_FALSE(game.ready.held());
  EXPECT_EQ(game.match.number, 1) << "the match held is the one that begins";
  EXPECT_EQ(game.local.hits, 0) << "it begins afresh";
  // A remote player's count is not cleared from here; the match takes it as the base to count
  // from.
  EXPECT_EQ(game.match.base_hits[1], game.players[1].hits);
  game.run_match(NOW + 6100, 1000, 0);
  EXPECT_EQ(game.match.time_left_ms, 59000u) << "and its clock runs";
}

TEST_F(ReadyWorld, EveryMatchAfterTheResultsWaitsAgain) {
  game.ready_voice[1] = game.ready_voice[2] = ReadyVoice::Always;
  game.take_ready_key((KEY_R << 8) | 'r');
  game.run_match(NOW, 16, 0);
  // The whole countdown in one step, so match 1 begins.
  game.run_match(NOW + 5016, 5000, 0);
  ASSERT_FALSE(game.ready.held());
  game.end_match(0);
  game.run_match(NOW + 6000, 16, 0);
  EXPECT_FALSE(game.ready.held()) << "the results are not held";
  // Uses up the time of the results, after which match 2 starts and is held in its turn.
  game.run_match(NOW + 16000, MATCH_RESULTS_MS, 0);
  ASSERT_EQ(game.match.number, 2);
  EXPECT_EQ(game.ready.phase, ReadyPhase::Waiting);
  EXPECT_EQ(game.ready.number, 2);
  EXPECT_FALSE(game.local_ready()) << "an R for match 1 is not one for match 2";
}

TEST_F(ReadyWorld, StartBeginsTheCountdownOnTheKeeperOnly) {
  game.ready_voice[1] = ReadyVoice::NotYet;
  ASSERT_TRUE(game.ask_start());
  // The request is acted on by the next run_match, although slot 1 is not ready.
  game.run_match(NOW, 16, 0);
  EXPECT_EQ(game.ready.phase, ReadyPhase::Counting);
  EXPECT_FALSE(game.ask_start()) << "counting already";
  game.match_keeper = 2;  // another copy keeps the match
  // Waiting again, so that the other keeper is the one reason for the refusal.
  game.ready.phase = ReadyPhase::Waiting;
  EXPECT_FALSE(game.ask_start());
}

TEST_F(ReadyWorld, AFollowerStartsTheHeldMatchAtTheKeepersWord) {
  // This copy follows the keeper in slot 1.
  game.host_slot = 1;
  game.match_keeper = 1;
  // Starts with no hold of its own, so what follows comes from the keeper's word.
  game.ready = ReadyStart{};
  game.local.hits = 1;
  ReadyStart keeper;
  keeper.wanted = true;
  keeper.phase = ReadyPhase::Counting;
  keeper.number = 1;
  keeper.left_ms = 3000;
  game.follow_ready(keeper, NOW);
  EXPECT_EQ(game.local.hits, 1) << "nothing begins while held";
  // 3000 ms less 1000 leaves 2 seconds, counted here without a new word from the keeper.
  game.run_match(NOW + 1000, 1000, 0);
  EXPECT_EQ(game.ready.seconds_left(), 2) << "counting down between the keeper's words";
  EXPECT_EQ(game.match.time_left_ms, 60000u);
  // Going from held to Off for the same match number is the sign to begin.
  keeper.phase = ReadyPhase::Off;
  game.follow_ready(keeper, NOW + 3000);
  EXPECT_FALSE(game.ready.held());
  EXPECT_EQ(game.local.hits, 0) << "the tanks this copy runs begin afresh";
  // A word about another match than this copy's begins nothing here.
  game.local.hits = 1;
  keeper.phase = ReadyPhase::Waiting;
  // This copy is still in match 1, so neither the hold nor its end may clear the hits.
  keeper.number = 2;
  game.follow_ready(keeper, NOW + 4000);
  keeper.phase = ReadyPhase::Off;
  game.follow_ready(keeper, NOW + 5000);
  EXPECT_EQ(game.local.hits, 1);
}

}  // namespace
