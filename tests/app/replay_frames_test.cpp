// SPDX-License-Identifier: GPL-2.0-or-later
// A recorded practice game played again through the frame code, headless:
// the same frames make the same game, tank for tank, every second of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/net_link.h"
#include "app/practice.h"
#include "app/recorded_feed.h"
#include "bots/computer_players.h"
#include "replay/replay_reader.h"
#include "replay/replay_writer.h"
#include "tests/app/replay_playback.h"
#include "tests/app/scripted_keys.h"
#include "tests/bots/bots_world.h"

namespace {

using ReplayFrames = BotsWorld;

// The live game takes these values directly and the replay gets them back from the recording, so
// header() has to carry the same ones.
const uint32_t SEED = 77, SETUP_MS = 40000, START_MS = 40020;

// Every tank in play, with its shot, and the power-up.
uint64_t state_hash(const Game &game) {
  uint64_t h = 0xcbf29ce484222325ULL;
  auto mix = [&h](int64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= uint8_t(v >> (8 * i));
      h *= 0x100000001b3ULL;
    }
  };
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    if (!game.slot_in_play(s)) continue;
    const Tank &t = game.tank(s);
    for (int64_t v : {int64_t(t.x * 16), int64_t(t.y * 16), int64_t(t.flags), int64_t(t.hits), int64_t(t.shots),
                      int64_t(t.shot_x * 16), int64_t(t.shot_y * 16), int64_t(t.death_time)})
      mix(v);
  }
  mix(game.powerup_kind);
  mix(game.powerup_x);
  mix(game.powerup_y);
  // The event feed says the same too.
  mix(game.news.written - game.news.first);
  for (uint32_t i = 0; i < News::LINES; ++i) {
    const NewsLine *line = game.news.newest(i);
    if (line == nullptr) break;
    mix(line->at);
    for (const char *c = line->text; *c != '\0'; ++c) mix(*c);
  }
  return h;
}

// The computer drives every tank, the player's too, and a chat line is
// typed now and then; each frame goes to the recording.
class BotFeed : public FrameFeed {
 public:
  BotFeed(ComputerPlayers &brains, ReplayWriter &recording) : brains(brains), recording(recording) {}
  uint32_t now(const Game &) override {
    clock += 7 + (clock % 5);  // uneven frames, as a loaded machine gives
    frame = ReplayFrameIn{};
    frame.now = clock;
    frame.wall = 1797000000u + clock / 1000;
    keys = 0;
    return clock;
  }
  void inputs(const Game &game, uint32_t now, TankInput *inputs) override {
    brains.decide(game, now, inputs);
    for (int s = 0; s < GAME_PLAYERS; ++s) frame.input[s] = pack_tank_input(inputs[s]);
  }
  uint32_t wall() override { return frame.wall; }
  int chat_key() override {
    if (clock % 1000 > 12 || keys >= 3) return -1;
    const int key = keys++ < 2 ? 'a' + int(clock % 26) : (KEY_ENTER << 8 | '\r');
    frame.keys[frame.key_count++] = uint16_t(key);
    return key;
  }
  // Now and then the frame before was saved as a screenshot.
  int32_t saved_screenshot() override {
    frame.saved = clock % 2000 < 12 ? int32_t(clock / 2000) : -1;
    return frame.saved;
  }
  void frame_done() override { recording.add_frame(frame); }
  ComputerPlayers &brains;
  ReplayWriter &recording;
  uint32_t clock = START_MS;
  ReplayFrameIn frame{};
  int keys = 0;
};

ReplayHeader header() {
  ReplayHeader h{};
  h.version = REPLAY_VERSION;
  h.kind = REPLAY_KIND_PRACTICE;
  h.computers = 5;
  h.level = uint8_t(BotLevel::Hard);
  h.seed = SEED;
  h.setup_ms = SETUP_MS;
  h.start_ms = START_MS;
  h.wall_start = 1797000000;
  std::snprintf(h.name, sizeof h.name, "%s", "Tester");
  return h;
}

// Plays the recording at path again from its header, as the viewer does,
// and hashes the game after every frame whose number is a multiple of
// every (counted from 1). The game is left for further checks.
struct Replayed {
  std::unique_ptr<Game> game = std::make_unique<Game>();
  std::vector<uint64_t> hashes;
  uint32_t frames = 0;
};
::testing::AssertionResult replay_again(const char *path, uint32_t every, uint64_t (*hash)(const Game &),
                                        Replayed &out) {
  ReplayReader reader;
  if (!reader.load_file(path)) return ::testing::AssertionFailure() << reader.message;
  out.frames = reader.frame_count;
  ReplayPlayback play(reader, out.game.get());
  while (!play.done()) {
    play.step();
    if (play.feed.index % every == 0) out.hashes.push_back(hash(*out.game));
  }
  return ::testing::AssertionSuccess();
}

// Records a practice game of five hard computer players (the player's
// tank driven too) for the given frames, hashing the game after every
// hundredth. The game is left for further checks.
struct Recorded {
  std::unique_ptr<Game> game = std::make_unique<Game>();
  std::vector<uint64_t> hashes;
};
::testing::AssertionResult record_practice(const char *path, const ReplayHeader &h, int frames,
                                           uint64_t (*hash)(const Game &), Recorded &out) {
  NetLink link(*out.game);
  out.game->teams.wanted = h.teams != 0;
  PracticeStart start{SEED, 5, BotLevel::Hard, "Tester", SETUP_MS};
  set_up_practice(*out.game, link, start);
  out.game->computer[0] = true;
  ComputerPlayers brains(SEED, BotLevel::Hard);
  for (int s = 0; s < GAME_PLAYERS; ++s) brains.set_level(s, BotLevel::Hard);
  ReplayWriter writer;
  if (!writer.open(path, h)) return ::testing::AssertionFailure() << "cannot write " << path;
  BotFeed feed(brains, writer);
  FrameRunner runner(*out.game, link, false, false);
  runner.seeded = true;
  runner.seed = SEED;
  runner.begin(START_MS);
  for (int f = 1; f <= frames; ++f) {
    runner.run(feed, false);
    if (f % 100 == 0) out.hashes.push_back(hash(*out.game));
  }
  writer.close();
  return ::testing::AssertionSuccess();
}

TEST_F(ReplayFrames, ARecordedGamePlaysAgainTheSame) {
  const char *path = scratch_path("frames.alr");
  char played_chat[ChatHistory::WIDTH + 1] = "";
  Recorded recorded;
  ASSERT_TRUE(record_practice(path, header(), 6000, state_hash, recorded));
  const std::vector<uint64_t> &played = recorded.hashes;
  {
    const Game *game = recorded.game.get();
    std::snprintf(played_chat, sizeof played_chat, "%s", game->chat.lines[0]);
    int hits = 0;
    for (int s = 0; s < GAME_PLAYERS; ++s) hits += game->slot_in_play(s) ? game->tank(s).hits : 0;
    EXPECT_GT(hits, 0) << "nobody hit anybody: the game tests too little";
    bool told_saved = false;
    for (uint32_t i = 0; i < News::LINES; ++i) {
      const NewsLine *line = game->news.newest(i);
      if (line != nullptr && std::strncmp(line->text, "saved screen", 12) == 0) told_saved = true;
    }
    EXPECT_GT(game->news.written, 10u) << "the feed told too little";
    EXPECT_TRUE(told_saved) << "no saved screenshot was told lately";
  }
  ASSERT_NE(played_chat[0], '\0') << "no chat line was sent";

  Replayed again;
  ASSERT_TRUE(replay_again(path, 100, state_hash, again));
  ASSERT_EQ(again.frames, 6000u);
  const std::vector<uint64_t> &replayed = again.hashes;
  ASSERT_EQ(replayed.size(), played.size());
  for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(replayed[i], played[i]) << "second " << i + 1;
  EXPECT_STREQ(again.game->chat.lines[0], played_chat);
}

// The computer drives every tank; the chat keys come from the script as
// play takes them.
class BurstFeed : public FrameFeed {
 public:
  struct Burst {
    int frame;
    const char *text;  // '\r' is Enter
  };
  BurstFeed(ComputerPlayers &brains, ReplayWriter &recording, const std::vector<Burst> &bursts)
      : brains(brains), recording(recording), bursts(bursts) {}
  uint32_t now(const Game &) override {
    clock += 10;
    frame = ReplayFrameIn{};
    frame.now = clock;
    frame.wall = 1797000000u + clock / 1000;
    for (const Burst &b : bursts) {
      if (b.frame != frames) continue;
      for (const char *c = b.text; *c != '\0'; ++c) queue.keys.push_back(*c == '\r' ? (KEY_ENTER << 8 | '\r') : *c);
    }
    return clock;
  }
  void inputs(const Game &game, uint32_t now, TankInput *inputs) override {
    brains.decide(game, now, inputs);
    for (int s = 0; s < GAME_PLAYERS; ++s) frame.input[s] = pack_tank_input(inputs[s]);
  }
  uint32_t wall() override { return frame.wall; }
  int chat_key() override { return take_chat_key(queue, frame, typing); }
  void frame_done() override {
    recording.add_frame(frame);
    ++frames;
  }
  ComputerPlayers &brains;
  ReplayWriter &recording;
  std::vector<Burst> bursts;
  ScriptedKeys queue;
  ChatTyping typing;
  uint32_t clock = START_MS;
  int frames = 0;
  ReplayFrameIn frame{};
};

// The chat line being typed and the lines sent, as the screen shows them.
uint64_t chat_hash(const Game &game) {
  uint64_t h = state_hash(game);
  auto mix = [&h](const char *text) {
    for (const char *c = text; *c != '\0'; ++c) h = (h ^ uint8_t(*c)) * 0x100000001b3ULL;
    h = (h ^ 0xFF) * 0x100000001b3ULL;
  };
  mix(game.chat_line);
  for (int i = 0; i < ChatHistory::LINES; ++i) mix(game.chat.lines[i]);
  return h;
}

// More keys in one frame than a frame record holds: the game takes no
// more than the recording keeps, the rest in the next frames, and the
// replay types the same lines in the same frames.
TEST_F(ReplayFrames, ABurstOfChatKeysPlaysAgainTheSame) {
  const std::vector<BurstFeed::Burst> bursts = {
      {30, "abcdefghijklmnopqrstuvwxyz0123456789\r"},
      {100, "seventeen letters"},
      {101, " and sixteen more\r"},
      {200, "sixteen exactly\r"},
  };
  const char *path = scratch_path("burst.alr");
  std::vector<uint64_t> played;
  std::vector<std::string> sent;
  {
    auto game = std::make_unique<Game>();
    NetLink link(*game);
    PracticeStart start{SEED, 3, BotLevel::Easy, "Typist", SETUP_MS};
    set_up_practice(*game, link, start);
    game->computer[0] = true;
    ComputerPlayers brains(SEED, BotLevel::Easy);
    ReplayWriter writer;
    ReplayHeader h = header();
    h.computers = 3;
    h.level = uint8_t(BotLevel::Easy);
    std::snprintf(h.name, sizeof h.name, "%s", "Typist");
    ASSERT_TRUE(writer.open(path, h));
    BurstFeed feed(brains, writer, bursts);
    FrameRunner runner(*game, link, false, false);
    runner.seeded = true;
    runner.seed = SEED;
    runner.begin(START_MS);
    for (int f = 0; f < 300; ++f) {
      runner.run(feed, false);
      played.push_back(chat_hash(*game));
    }
    writer.close();
    for (int i = 0; i < ChatHistory::LINES; ++i) sent.push_back(game->chat.lines[i]);
  }
  EXPECT_NE(std::find(sent.begin(), sent.end(), "abcdefghijklmnopqrstuvwxyz0123456789"), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), "seventeen letters and sixteen more"), sent.end());

  Replayed again;
  ASSERT_TRUE(replay_again(path, 1, chat_hash, again));
  const std::vector<uint64_t> &replayed = again.hashes;
  ASSERT_EQ(replayed.size(), played.size());
  for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(replayed[i], played[i]) << "frame " << i;
}

}  // namespace

namespace {

// The teams as the screen shows them: who plays for which, and the scores.
uint64_t team_hash(const Game &game) {
  uint64_t h = state_hash(game);
  const Teams &t = game.teams;
  const int v[] = {int(t.mode), t.score[0], t.score[1], t.team[0], t.team[1], t.team[2], t.team[3], t.team[4], t.team[5]};
  for (int x : v) h = (h ^ uint64_t(uint32_t(x))) * 0x100000001b3ULL;
  return h;
}

// A practice game in teams, recorded, plays again with the same teams and
// scores; the same recording marked as version 1 (from before teams) plays
// as the free-for-all such a recording holds.
TEST_F(ReplayFrames, ATeamGamePlaysAgainInItsTeamsAndAnOlderRecordingWithout) {
  const char *path = scratch_path("teams.alr");
  Recorded recorded;
  {
    ReplayHeader h = header();
    h.teams = 1;
    ASSERT_TRUE(record_practice(path, h, 3000, team_hash, recorded));
  }
  const std::vector<uint64_t> &played = recorded.hashes;
  {
    const Game *game = recorded.game.get();
    EXPECT_TRUE(game->teams.on());
    EXPECT_GT(game->teams.score[0] + game->teams.score[1], 0) << "no team scored: the game tests too little";
  }
  for (uint16_t version : {uint16_t(REPLAY_VERSION), uint16_t(1)}) {
    SCOPED_TRACE(version);
    if (version == 1) {
      // What a version 1 header holds: no teams byte, its checksum made good.
      std::FILE *f = std::fopen(path, "r+b");
      ASSERT_NE(f, nullptr);
      uint8_t head[REPLAY_HEADER_SIZE];
      ASSERT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
      head[8] = 1;
      head[9] = 0;
      head[56] = 0;
      replay_put32(head + 60, replay_checksum(head, 60));
      std::fseek(f, 0, SEEK_SET);
      std::fwrite(head, 1, sizeof head, f);
      std::fclose(f);
    }
    ReplayReader reader;
    ASSERT_TRUE(reader.load_file(path)) << reader.message;
    ReplayPlayback play(reader);
    std::vector<uint64_t> replayed;
    while (!play.done()) {
      play.step();
      if (play.feed.index % 100 == 0) replayed.push_back(team_hash(play.game));
    }
    ASSERT_EQ(replayed.size(), played.size());
    if (version == REPLAY_VERSION) {
      for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(replayed[i], played[i]) << "second " << i + 1;
    } else {
      EXPECT_FALSE(play.game.teams.on()) << "a version 1 recording is a free-for-all";
    }
  }
}

}  // namespace
