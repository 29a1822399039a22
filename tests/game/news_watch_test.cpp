// SPDX-License-Identifier: GPL-2.0-or-later
// The event feed's news, found from the game record alone: each change
// that is an event gives its lines, worded as the feed shows them, and
// nothing else gives any.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/news_watch.h"
#include "tests/game/rules_world.h"

namespace {

// Plays small changes into a game record, lets a NewsWatch listen to it frame by frame, and
// compares the lines it writes with the expected wording. A table supplies each starting state and
// its changes; the test loop resets the watch on that state, lets it settle, then makes one change
// before each listen. The starting state has to be in place before the reset, or it would itself
// be told as news. Further tests take the log's wording, the name and time kept with a chat line,
// the fade steps and the numbering of a restarted feed.
constexpr uint32_t kStart = 50000;
// Ten milliseconds past the settling time counted from the reset, so the players present at the
// start are known by the first listen and later changes count as news.
constexpr uint32_t kSettled = kStart + NewsWatch::SETTLE_MS + 10;

// Ann plays here in slot 0, Bob in slot 2 and Carl in slot 4. Lines number the slots from 1, so
// slot 2 reads "3 Bob" and slot 4 "5 Carl".
class NewsWatchTest : public RulesWorld {
 protected:
  // Tests also call this by hand before each case of a table, so whatever a case changes has to be
  // put back here.
  void SetUp() override {
    RulesWorld::SetUp();
    std::strcpy(game.local.name, "Ann");
    std::strcpy(game.roster[0].name, "Ann");
    // Starts at 1 because slot 0 is this copy's own. The two remote calls below then put slots 2
    // and 4 back in play.
    for (int i = 1; i < GAME_PLAYERS; ++i) game.remote[i] = false;
    name(remote(2, 500, 100, TANK_ALIVE), 2, "Bob");
    name(remote(4, 100, 400, TANK_ALIVE), 4, "Carl");
    game.news = News{};
    game.match = Match{};
  }
  // The name stands both on the tank and in the roster, and the two must agree at the start.
  // strcpy checks no length, so n has to fit both arrays.
  void name(Tank &t, int slot, const char *n) {
    std::strcpy(t.name, n);
    std::strcpy(game.roster[slot].name, n);
  }
};

using Step = std::function<void(Game &)>;

struct Case {
  const char *what;
  // Runs before the watch is reset, so nothing it sets may show up in the lines.
  Step before;              // the state the watch starts from
  std::vector<Step> steps;  // one frame each, 100 ms apart
  // Oldest first, the order in which lines_of gives them.
  std::vector<std::string> lines;
  // A slot counted from 0, or -1 when nobody hit the own tank: Bob's hit gives 2 here though his
  // line says 3.
  int hitter;  // the own tank's hitter afterwards
};

// Clears the power-up bits together with TANK_ALIVE, since a dead tank has no flags at all.
void kill(Tank &t) { t.flags = 0; }

// A hit reaches the record in two halves, the shooter's count and the victim's lost flags, in
// either order and up to a frame apart. The first cases check that the halves make one line, and
// that a half left alone still gives its own: "3 Bob was hit" or "3 Bob hit a tank".
std::vector<Case> cases() {
  auto nothing = [](Game &) {};
  return {
      {"nothing happens", nothing, {nothing}, {}, -1},
      {"a player hits the own tank", nothing,
       {[](Game &g) { ++g.players[2].hits, kill(g.local); }}, {"3 Bob hit you"}, 2},
      {"with a rocket", [](Game &g) { g.players[2].flags |= TANK_ROCKET; },
       {[](Game &g) { ++g.players[2].hits, kill(g.local); }}, {"3 Bob hit you with a rocket"}, 2},
      {"the hit told a frame before the shooter's count", nothing,
       {[](Game &g) { kill(g.local); }, [](Game &g) { ++g.players[2].hits; }}, {"3 Bob hit you"}, 2},
      {"the own shot, the victim's death a frame later", nothing,
       {[](Game &g) { ++g.local.hits; }, [](Game &g) { kill(g.players[4]); }}, {"you hit 5 Carl"}, -1},
      {"one player hits another", nothing,
       {[](Game &g) { ++g.players[2].hits, kill(g.players[4]); }}, {"3 Bob hit 5 Carl"}, -1},
      {"two hits at once, each its own victim", nothing,
       {[](Game &g) { ++g.players[2].hits, ++g.local.hits, kill(g.players[4]), kill(g.local); }},
       {"3 Bob hit you", "you hit 5 Carl"}, 2},
      {"a death nobody scored", nothing, {[](Game &g) { kill(g.players[2]); }}, {"3 Bob was hit"}, -1},
      {"a hit counted, nobody died", nothing, {[](Game &g) { ++g.players[2].hits; }}, {"3 Bob hit a tank"}, -1},
      {"a player joins", nothing,
       {[](Game &g) {
          // The six idle frames that follow let another 600 ms pass, and the joining is still told
          // just once.
          g.remote[5] = true, g.roster[5].used = true, g.players[5].flags = TANK_ALIVE;
          std::strcpy(g.roster[5].name, "Dora");
        },
        nothing, nothing, nothing, nothing, nothing, nothing},
       {"6 Dora joined"}, -1},
      {"a joiner's first scores and flags are no news", nothing,
       {[](Game &g) {
          // The slot arrives with 7 hits and gets its Rocket flag a frame later. Both belong to
          // the joining, so neither "hit a tank" nor "took Rocket" may follow.
          g.remote[5] = true, g.roster[5].used = true, g.players[5].hits = 7;
          std::strcpy(g.roster[5].name, "Dora");
        },
        [](Game &g) { g.players[5].flags = TANK_ALIVE | TANK_ROCKET; }, nothing, nothing, nothing, nothing, nothing},
       {"6 Dora joined"}, -1},
      {"a player renames", nothing,
       {[](Game &g) {
          // Roster and tank change in the same frame, so the old name in the line can only come
          // from what the watch remembered.
          std::strcpy(g.roster[2].name, "Bea");
          std::strcpy(g.players[2].name, "Bea");
        }},
       {"3 Bob is now Bea"}, -1},
      {"a player leaves", nothing,
       {[](Game &g) { g.remote[2] = false, g.roster[2].used = false, g.roster[2].name[0] = '\0'; }},
       {"3 Bob left"}, -1},
      {"the host leaves", [](Game &g) { g.host_slot = 2; },
       {[](Game &g) { g.remote[2] = false, g.roster[2].used = false, g.host_slot = 4; }},
       {"3 Bob left", "the host left: 5 Carl hosts now"}, -1},
      {"the host leaves, this copy takes over", [](Game &g) { g.host_slot = 2; },
       {[](Game &g) { g.remote[2] = false, g.roster[2].used = false, g.host_slot = 0; }},
       {"3 Bob left", "the host left: you host now"}, -1},
      {"a player takes a power-up", nothing, {[](Game &g) { g.players[2].flags = TANK_ALIVE | TANK_SLUG_SPEED; }},
       {"3 Bob took Slug Speed"}, -1},
      {"the own tank takes one", nothing, {[](Game &g) { g.local.flags = TANK_ALIVE | TANK_INVISIBLE; }},
       {"you took Invisible"}, -1},
      {"an effect runs out", [](Game &g) { g.local.flags = TANK_ALIVE | TANK_ROCKET; },
       {[](Game &g) { g.local.flags = TANK_ALIVE; }}, {}, -1},
      {"a spawn's protection is no power-up", [](Game &g) { kill(g.local); },
       {[](Game &g) { g.local.flags = TANK_ALIVE | TANK_BULLETPROOF; }}, {}, -1},
      {"a new match's shield is no power-up, on either side of its word",
       [](Game &g) { g.match.phase = MatchPhase::Results; },
       {[](Game &g) { g.local.flags = TANK_ALIVE | TANK_BULLETPROOF; },
        [](Game &g) { g.match.phase = MatchPhase::Playing, g.match.number = 2; },
        [](Game &g) { g.players[2].flags = TANK_ALIVE | TANK_BULLETPROOF; }},
       {"match 2 begins"}, -1},
      {"a Bulletproof taken later in the match is one", [](Game &g) { g.match.phase = MatchPhase::Results; },
       {[](Game &g) { g.match.phase = MatchPhase::Playing, g.match.number = 2; }, nothing, nothing, nothing, nothing,
        nothing, nothing, nothing, nothing, nothing, nothing, nothing, nothing, nothing, nothing, nothing, nothing,
        nothing, nothing, nothing, nothing, [](Game &g) { g.players[2].flags = TANK_ALIVE | TANK_BULLETPROOF; }},
       {"match 2 begins", "3 Bob took Bulletproof"}, -1},
      {"a match ends", nothing,
       {[](Game &g) {
          // The table is filled in the same frame as the phase changes, so the winner can be named
          // as soon as the end is seen.
          g.match.phase = MatchPhase::Results;
          // The index is the slot. Bob's 10 beats Ann's 4 although her slot is lower, and index 2
          // reads "3 Bob".
          g.match.table[2] = MatchLine{true, "Bob", 10, 12, 0};
          g.match.table[0] = MatchLine{true, "Ann", 4, 12, 0};
        }},
       {"match 1 over: 3 Bob wins"}, -1},
      {"a match ends without a hit", nothing, {[](Game &g) { g.match.phase = MatchPhase::Results; }},
       {"match 1 over without a hit"}, -1},
      {"the next match begins", [](Game &g) { g.match.phase = MatchPhase::Results; },
       {[](Game &g) { g.match.phase = MatchPhase::Playing, g.match.number = 2; }}, {"match 2 begins"}, -1},
      {"this copy moves to another game, in another slot", nothing,
       {[](Game &g) { g.local_slot = g.host_slot = 3; }}, {"you play in slot 4 now"}, -1},
      {"the endless game tells no matches", [](Game &g) { g.match.score_limit = g.match.time_limit = 0; },
       {[](Game &g) { g.match.phase = MatchPhase::Results; }}, {}, -1},
  };
}

// newest(i) counts back from the latest line, so walking i down gives the oldest first: with two
// written, i is 1 and then 0. With none written the loop body never runs.
std::vector<std::string> lines_of(const News &news) {
  std::vector<std::string> out;
  for (uint32_t i = news.written; i-- > 0;) {
    // Null stands for a line the feed no longer shows; it is skipped.
    const NewsLine *line = news.newest(i);
    if (line != nullptr) out.push_back(line->text);
  }
  return out;
}

TEST_F(NewsWatchTest, EachEventGivesItsLines) {
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.what);
    // One fixture serves the whole table, so it is set up again for each case.
    SetUp();
    c.before(game);
    NewsWatch watch;
    watch.reset(game, kStart);
    watch.listen(game, kSettled, game.news);  // the players seen at the start settle
    // Settling must tell nothing, or its lines would mix with those of the case.
    ASSERT_EQ(0u, game.news.written);
    uint32_t now = kSettled;
    for (const Step &step : c.steps) {
      // The change comes before the listen of its frame, as the watch finds news by looking at the
      // record.
      step(game);
      now += 100;
      watch.listen(game, now, game.news);
    }
    // Long enough for any half of a hit to be told alone.
    watch.listen(game, now + NewsWatch::PAIR_MS, game.news);
    EXPECT_EQ(c.lines, lines_of(game.news));
    EXPECT_EQ(c.hitter, game.news.hitter);
  }
}

// events.log's watch names this copy's player as the others see it, and
// tells the match it comes into.
TEST_F(NewsWatchTest, TheLogsWatchNamesEveryone) {
  // Inside this test the array hides the function cases().
  const struct {
    const char *what;
    Step step;
    std::vector<std::string> lines;
  } cases[] = {
      {"the own hit", [](Game &g) { ++g.local.hits, kill(g.players[4]); }, {"1 Ann hit 5 Carl"}},
      {"hit by another", [](Game &g) { ++g.players[2].hits, kill(g.local); }, {"3 Bob hit 1 Ann"}},
      {"the own power-up", [](Game &g) { g.local.flags = TANK_ALIVE | TANK_INVISIBLE; }, {"1 Ann took Invisible"}},
      {"the own death alone", [](Game &g) { kill(g.local); }, {"1 Ann was hit"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // Set before the reset, so the watch comes into a match already running and says "match 3
    // under way".
    game.match.phase = MatchPhase::Playing;
    game.match.number = 3;
    NewsWatch watch;
    watch.names_self = true;
    watch.reset(game, kStart);
    watch.listen(game, kSettled, game.news);
    ASSERT_EQ(std::vector<std::string>{"match 3 under way"}, lines_of(game.news));
    // Drops the line about the match, leaving only what the step gives.
    game.news = News{};
    c.step(game);
    watch.listen(game, kSettled + 100, game.news);
    // A death with no shooter's count beside it is told only after the wait for its other half.
    watch.listen(game, kSettled + 100 + NewsWatch::PAIR_MS, game.news);
    EXPECT_EQ(c.lines, lines_of(game.news));
  }
}

// A chat line keeps the name it was sent under when its sender renames.
TEST_F(NewsWatchTest, ChatLinesKeepTheNameTheyCameUnder) {
  NewsWatch watch;
  watch.reset(game, kStart);
  // Index 0 is the newest chat line, and its sender is a slot.
  game.chat.senders[0] = 2;
  std::strcpy(game.chat.lines[0], "hello");
  // The first listen that sees the line takes the name from the roster; the rename after it must
  // not reach chat_name.
  watch.listen(game, kSettled, game.news);
  std::strcpy(game.roster[2].name, "Bea");
  watch.listen(game, kSettled + 100, game.news);
  EXPECT_STREQ(game.news.chat_name[0], "Bob");
}

TEST_F(NewsWatchTest, ChatLinesKeepTheTimeTheyCameIn) {
  NewsWatch watch;
  watch.reset(game, kStart);
  // Adds a line as the newest. The copying runs from the oldest index down, so each entry is moved
  // on before it is overwritten, and the last one drops out.
  auto push = [&](const char *text) {
    for (int j = ChatHistory::LINES - 1; j > 0; --j) {
      game.chat.senders[j] = game.chat.senders[j - 1];
      std::strcpy(game.chat.lines[j], game.chat.lines[j - 1]);
    }
    game.chat.senders[0] = 2;
    std::strcpy(game.chat.lines[0], text);
  };
  // GAME_PLAYERS is one past the last slot and marks an empty line. The second reset then starts
  // from an empty history.
  for (int j = 0; j < ChatHistory::LINES; ++j) game.chat.senders[j] = GAME_PLAYERS;
  watch.reset(game, kStart);
  push("hi");
  watch.listen(game, kStart + 100, game.news);
  // A listen with no new line must leave the first "hi" at its time.
  watch.listen(game, kStart + 200, game.news);
  push("hi");  // the same words again are a new line
  push("there");
  watch.listen(game, kStart + 300, game.news);
  // Two lines pushed in one frame share its time, while the first "hi", now at index 2, keeps
  // kStart + 100.
  EXPECT_EQ(kStart + 300, game.news.chat_at[0]);
  EXPECT_EQ(kStart + 300, game.news.chat_at[1]);
  EXPECT_EQ(kStart + 100, game.news.chat_at[2]);
}

// With a life of 6000 ms and a fade of 2000, a line stays whole for 4000 ms and then fades: age
// 4700 is at step 2, 5400 at step 3, and at 6000 it is gone.
TEST(NewsFade, StepsRunFromWholeToGone) {
  const struct {
    uint32_t age;
    int step;
  } cases[] = {{0, 0}, {3999, 0}, {4000, 1}, {4700, 2}, {5400, 3}, {5999, 3}, {6000, FADE_STEPS}, {90000, FADE_STEPS}};
  for (const auto &c : cases) EXPECT_EQ(c.step, fade_step(1000, 1000 + c.age, 6000, 2000)) << c.age;
  // A line stamped after the clock was read shows whole.
  EXPECT_EQ(0, fade_step(1000, 900, 6000, 2000));
}

// The screen shows a fresh feed from nothing (a game moved into), while a
// log reading by number still finds the old feed's lines the ring holds.
TEST(NewsRestart, ShowsNoneOfTheOldFeedAndNumbersOn) {
  News news;
  // These lines get the numbers 0 to 9, so the one added after the restart is number 10.
  for (int i = 0; i < 10; ++i) news.add(100, "old %d", i);
  news.hitter = 3;
  news.chat_at[0] = 100;
  news.restart();
  EXPECT_EQ(nullptr, news.newest(0));
  EXPECT_EQ(-1, news.hitter);
  EXPECT_EQ(0u, news.chat_at[0]);
  news.add(200, "%s", "new");
  ASSERT_NE(nullptr, news.newest(0));
  EXPECT_STREQ("new", news.newest(0)->text);
  EXPECT_EQ(nullptr, news.newest(1));
  EXPECT_EQ(10u, news.first);
  const struct {
    uint32_t n;
    const char *text;  // null: not there
  } cases[] = {{10, "new"}, {9, "old 9"}, {3, "old 3"}, {2, nullptr}, {0, nullptr}, {11, nullptr}, {0xFFFFFFFFu, nullptr}};
  for (const auto &c : cases) {
    const NewsLine *line = news.line(c.n);
    if (c.text == nullptr) {
      EXPECT_EQ(nullptr, line) << c.n;
    } else {
      ASSERT_NE(nullptr, line) << c.n;
      EXPECT_STREQ(c.text, line->text) << c.n;
    }
  }
}

}  // namespace
