// SPDX-License-Identifier: GPL-2.0-or-later
// Removals, bans and votes in a recorded LAN game: what the network said
// of them ("ZRXKICK", "ZRXVOTE") and what this copy's own commands did
// come back in the replay as the same feed lines, frame for frame. A
// recording of an older version still plays as it always did.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/net_link.h"
#include "app/net_view.h"
#include "app/recorded_feed.h"
#include "net/net_state.h"
#include "net/wire.h"
#include "replay/replay_reader.h"
#include "replay/replay_writer.h"
#include "tests/app/replay_playback.h"
#include "tests/app/scripted_keys.h"
#include "tests/bots/bots_world.h"

namespace {

using ReplayKicks = BotsWorld;

const uint32_t START_MS = 50000;
constexpr int FRAMES = 160;

// 198.18.0.(slot + 10)
uint32_t address_of(int slot) { return 0xC6120000u + uint32_t(slot + 10); }

// What reaches this copy in a frame, or what its player types there.
struct Event {
  int frame;
  enum Kind { Kick, Vote, Types } kind;
  int from;       // the sending slot (Kick, Vote)
  WireKick kick;  // Kick
  WireVote vote;  // Vote
  const char *typed;  // Types: a chat line, Enter after it
};

struct Scenario {
  const char *what;
  int local;  // this copy's slot; the host is slot 0
  bool private_game;
  bool banned_before;  // this copy was banned from the game it left for this one
  std::vector<Event> events;
  std::vector<std::string> told;  // lines the feed must show in play
};

Event kick(int frame, int from, WireKickKind kind, int slot, uint32_t seconds) {
  return Event{frame, Event::Kick, from, WireKick{kind, uint8_t(slot), address_of(slot), seconds}, {}, nullptr};
}
Event unban(int frame, int from, uint32_t address) {
  return Event{frame, Event::Kick, from, WireKick{WireKickKind::Unban, 0xF, address, 0}, {}, nullptr};
}
Event vote(int frame, int voter, int target, bool yes) {
  return Event{frame, Event::Vote, voter, {}, WireVote{uint8_t(voter), uint8_t(target), uint8_t(yes)}, nullptr};
}
Event types(int frame, const char *line) { return Event{frame, Event::Types, 0, {}, {}, line}; }

const char *const NAMES[] = {"Host", "Ann", "Bob", "Cy", "Dee", "Eve"};
constexpr int PLAYERS = 6;

// A game joined as it stands: the host in slot 0, everyone else remote,
// every copy naming "kick".
void set_up_net(NetState &net, const Scenario &s) {
  net.local_slot = uint16_t(s.local);
  net.host_slot = 0;
  net.joined_private = s.private_game && s.local != 0;
  if (s.private_game && s.local == 0) net.password.make("secret");
  if (s.banned_before) {
    // As the move out of that game leaves it: its feed line still owed.
    net.removed_kind = WireKickKind::Ban;
    net.removed_seconds = 300;
    net.removal_owed = true;
  }
  for (int k = 0; k < PLAYERS; ++k) {
    PlayerSlot &p = net.slots[k];
    p.state = k == s.local ? SlotState::Local : SlotState::Remote;
    p.connection = k == s.local ? -1 : k;
    std::snprintf(p.name, sizeof p.name, "%s", NAMES[k]);
    p.x = uint16_t(100 + 60 * k);
    p.y = 200;
    p.flags = TANK_ALIVE;
    net.speaks_match_said[k] = 1;
    net.talks_said[k] = int32_t(WIRE_TALKS);
    net.slot_address[k] = address_of(k);
  }
}

// The network state's clock, which the bans count down by: another count
// than the game's, read a few ms into each frame.
uint32_t frame_clock_ms = 0;
uint32_t frame_clock() { return frame_clock_ms; }

// Play: what arrives goes into the network state as its connections would
// put it there, the view is taken as a frame in play takes it, the keys
// typed through the chat line, every frame into the recording.
class ScriptFeed : public FrameFeed {
 public:
  ScriptFeed(const Scenario &s, ReplayWriter &recording) : scenario(s), recording(recording) {}
  uint32_t now(const Game &) override {
    clock += 10;
    frame_clock_ms = clock + 7000000u + uint32_t(frames * 7 % 5);
    record = ReplayFrameIn{};
    record.now = clock;
    record.wall = 1797000000u + clock / 1000;
    for (const Event &e : scenario.events) {
      if (e.frame != frames || e.kind != Event::Types) continue;
      for (const char *c = e.typed; *c != '\0'; ++c) queue.keys.push_back(*c);
      queue.keys.push_back(KEY_ENTER << 8 | '\r');
    }
    return clock;
  }
  bool receive(Game &, NetLink &link, uint32_t now) override {
    NetState &net = link.net();
    for (const Event &e : scenario.events) {
      if (e.frame != frames) continue;
      uint8_t m[WIRE_LONGEST];
      if (e.kind == Event::Kick) net.parse_chunk(e.from, m, wire_build_xkick(m, e.kick));
      if (e.kind == Event::Vote) net.parse_chunk(e.from, m, wire_build_xvote(m, e.vote));
    }
    capture_net_view(net, view, now);
    if (!keeps_kicks) strip_kick_view(view);
    record.net_view = view;
    return false;
  }
  void send(Game &, NetLink &) override {}
  void inputs(const Game &, uint32_t, TankInput *) override {}
  uint32_t wall() override { return record.wall; }
  int chat_key() override { return take_chat_key(queue, record, typing); }
  void frame_done() override {
    recording.add_frame(record);
    ++frames;
  }
  const Scenario &scenario;
  ReplayWriter &recording;
  ReplayFrameIn record{};
  uint8_t view[REPLAY_NET_VIEW_SIZE] = {};
  ScriptedKeys queue;
  ChatTyping typing;
  uint32_t clock = START_MS;
  int frames = 0;
  bool keeps_kicks = true;  // false: the view as a recording before version 4 kept it
};

ReplayHeader lan_header(const Scenario &s) {
  ReplayHeader h{};
  h.version = REPLAY_VERSION;
  h.kind = REPLAY_KIND_LAN;
  h.seed = 4242;
  h.setup_ms = START_MS;
  h.start_ms = START_MS;
  h.wall_start = 1797000000;
  std::snprintf(h.name, sizeof h.name, "%s", NAMES[s.local]);
  return h;
}

// The feed's lines as they come, each once, with the frame that added it.
struct FeedLines {
  uint32_t seen = 0;
  std::vector<std::string> lines;
  void take(const Game &game, int frame) {
    const News &n = game.news;
    if (n.written < seen) seen = 0;
    for (; seen < n.written; ++seen) {
      const NewsLine *l = n.newest(n.written - 1 - seen);
      lines.push_back(std::to_string(frame) + " " + (l != nullptr ? l->text : "(lost)"));
    }
  }
  bool has(const std::string &text) const {
    for (const std::string &l : lines)
      if (l.size() > text.size() && l.compare(l.size() - text.size(), text.size(), text) == 0 &&
          l[l.size() - text.size() - 1] == ' ')
        return true;
    return false;
  }
};

::testing::AssertionResult play(const Scenario &s, const char *path, FeedLines &out, int frames = FRAMES,
                                bool keeps_kicks = true) {
  // The same arena every time.
  std::srand(4242);
  auto game = std::make_unique<Game>();
  NetState net(GAME_PLAYERS);
  net.watch_clock = frame_clock;
  set_up_net(net, s);
  NetLink link(*game, net);
  link.take_connection(NAMES[s.local]);
  ReplayWriter writer;
  if (!writer.open(path, lan_header(s))) return ::testing::AssertionFailure() << "cannot write " << path;
  ScriptFeed feed(s, writer);
  feed.keeps_kicks = keeps_kicks;
  FrameRunner runner(*game, link, false, false);
  runner.seeded = true;
  runner.seed = 4242;
  runner.begin(START_MS);
  for (int f = 0; f < frames; ++f) {
    runner.run(feed, false);
    out.take(*game, f);
  }
  writer.close();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult play_again(const char *path, FeedLines &out) {
  ReplayReader reader;
  if (!reader.load_file(path)) return ::testing::AssertionFailure() << reader.message;
  ReplayPlayback play(reader);
  for (int f = 0; !play.done(); ++f) {
    play.step();
    out.take(play.game, f);
  }
  return ::testing::AssertionSuccess();
}

std::string joined(const std::vector<std::string> &lines) {
  std::string all;
  for (const std::string &l : lines) all += l + "\n";
  return all;
}

const std::vector<Scenario> &scenarios() {
  static const std::vector<Scenario> all = {
      {"a member hears the host's removals, bans and a vote",
       1,
       false,
       false,
       {kick(10, 0, WireKickKind::Kick, 4, 60), types(20, "/vote kick 4"), vote(25, 2, 3, true),
        vote(30, 5, 3, true), kick(35, 0, WireKickKind::Voted, 3, 60), kick(45, 0, WireKickKind::Ban, 2, 300),
        types(55, "/bans"), unban(65, 0, address_of(4)), types(75, "/kick 3"), vote(85, 0, 5, true),
        vote(90, 1, 5, false), types(100, "/vote no")},
       {"1 Host removed 5 Dee", "you vote to kick 4 Cy (1 of 3)", "3 Bob votes to kick 4 Cy (2 of 3)",
        "vote to kick 4 Cy passed (3 of 3)", "1 Host removed 4 Cy", "1 Host banned 3 Bob for 5 min",
        "1 Host lifted the ban on 198.18.0.14", "only the host runs commands (or /vote kick N)",
        "1 Host votes to kick 6 Eve (1 of 2)", "you vote not to kick 6 Eve",
        "vote to kick 6 Eve failed (1 of 2)"}},
      {"the host's own commands and a vote it carries out",
       0,
       false,
       false,
       {types(10, "/kick 2"), vote(20, 2, 3, true), types(30, "/vote kick 4"), vote(32, 4, 3, true),
        types(45, "/ban 3 5"), types(55, "/bans"), types(65, "/unban 1"), types(75, "/bans"),
        types(85, "/kick 1"), types(95, "/unban"), types(105, "/unban 198.18.0.99")},
       {"you removed 2 Ann", "3 Bob votes to kick 4 Cy (1 of 3)", "you vote to kick 4 Cy (2 of 3)",
        "vote to kick 4 Cy passed (3 of 3)", "you removed 4 Cy", "you banned 3 Bob for 5 min",
        "you lifted the ban on 198.18.0.11", "you cannot remove yourself", "you lifted every ban",
        "no ban on 198.18.0.99"}},
      {"a member of a private game removes a player itself",
       2,
       true,
       false,
       {types(10, "/kick 4"), kick(30, 1, WireKickKind::Ban, 5, 120), types(40, "/bans")},
       {"you removed 4 Cy", "2 Ann banned 6 Eve for 2 min"}},
      {"a copy banned from its last game, in the first frame of the next",
       3,
       false,
       true,
       {},
       {"banned from this game for 5 minutes"}},
  };
  return all;
}

TEST_F(ReplayKicks, TheReplayShowsTheRemovalsBansAndVotesPlayShowed) {
  for (const Scenario &s : scenarios()) {
    SCOPED_TRACE(s.what);
    const char *path = scratch_path("kicks.alr");
    FeedLines played, replayed;
    ASSERT_TRUE(play(s, path, played));
    for (const std::string &line : s.told) EXPECT_TRUE(played.has(line)) << line << "\n" << joined(played.lines);
    ASSERT_TRUE(play_again(path, replayed));
    EXPECT_EQ(joined(replayed.lines), joined(played.lines));
  }
}

long file_size(const char *path) {
  std::FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return -1;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  return size;
}

// A recording grows by a frame's few bytes where something happened, and
// not at all while a ban counts down (the replay counts it from the
// frame's time): a minute of a game without removals is the same file as
// without the kick part, one with a kick and a ban lasting all of it
// little more, and /bans half way says what play said.
TEST_F(ReplayKicks, RemovalsCostARecordingLittle) {
  const Scenario quiet{"nothing removed", 1, false, false, {}, {}};
  const Scenario kicked{"a kick, a ban and a vote",
                        1,
                        false,
                        false,
                        {kick(10, 0, WireKickKind::Kick, 4, 60), kick(20, 0, WireKickKind::Ban, 2, 600),
                         vote(30, 0, 3, true), types(40, "/bans"), types(3000, "/bans")},
                        {"ban 1: 198.18.0.14 Dee, 31 s left (kick)", "ban 2: 198.18.0.12 Bob, 571 s left"}};
  const struct {
    const Scenario &scenario;
    long most;  // bytes more than the same minute recorded without the kick part
  } cases[] = {{quiet, 0}, {kicked, 200}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.scenario.what);
    FeedLines with, without, again;
    ASSERT_TRUE(play(c.scenario, scratch_path("with.alr"), with, 6000, true));
    ASSERT_TRUE(play(c.scenario, scratch_path("without.alr"), without, 6000, false));
    const long more = file_size(scratch_path("with.alr")) - file_size(scratch_path("without.alr"));
    EXPECT_GE(more, 0);
    EXPECT_LE(more, c.most) << file_size(scratch_path("with.alr")) << " bytes against "
                            << file_size(scratch_path("without.alr"));
    for (const std::string &line : c.scenario.told) EXPECT_TRUE(with.has(line)) << line << "\n" << joined(with.lines);
    ASSERT_TRUE(play_again(scratch_path("with.alr"), again));
    EXPECT_EQ(joined(again.lines), joined(with.lines));
  }
}

// Recordings made before they kept any of this (the second scenario's
// play, recorded in version 3; versions 1 and 2 are the same with the
// header's version changed, version 1 with no "ZRXTALK" heard): they play
// as they always did, the lines the replay's own commands made and the
// players leaving, and nothing the network told.
TEST_F(ReplayKicks, OlderRecordingsPlayAsTheyDid) {
  const std::vector<std::string> lines = {
      "11 you removed 2 Ann",
      "11 2 Ann left",
      "30 you vote to kick 4 Cy (1 of 3)",
      "33 vote to kick 4 Cy ended: it left",
      "33 4 Cy left",
      "46 you banned 3 Bob for 5 min",
      "46 3 Bob left",
      "55 no bans",
      "65 no ban 1 (/bans)",
      "75 no bans",
      "85 you cannot remove yourself",
      "95 no bans",
      "106 no ban on 198.18.0.99",
  };
  for (int version = 1; version <= 3; ++version) {
    SCOPED_TRACE(version);
    const std::string name = "tests/app/fixtures/kicks-v" + std::to_string(version) + ".alr";
    ReplayReader reader;
    ASSERT_TRUE(reader.load_file(source_path(name.c_str()))) << reader.message;
    EXPECT_EQ(reader.header.version, version);
    FeedLines replayed;
    ASSERT_TRUE(play_again(source_path(name.c_str()), replayed));
    EXPECT_EQ(joined(replayed.lines), joined(lines));
  }
}

}  // namespace
