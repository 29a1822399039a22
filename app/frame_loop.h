// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The frame loop: receive, read the network into the game, the inputs
// (keyboard, joystick or computer, each a TankInput), the rules, publish
// the game into the network, send, sound, draw.
//
// Everything a frame takes from outside the game record comes through one
// FrameFeed: the clock, the wall clock, the inputs of every tank this copy
// runs, the chat keys. In play the feed reads the devices, the clock and
// the computer players (and may hand each frame to a recording); in a
// replay it reads them from the recording, and the same frame code makes
// the same game and the same pictures.
#include <cstdint>
#include <ctime>

#include "game/controls.h"
#include "game/game.h"
#include "game/news_watch.h"
#include "game/sound_cues.h"

struct BITMAP;
class GameScreen;
class NetLink;
class ReplayWriter;
struct ReplayFrameIn;

class FrameFeed {
 public:
  virtual ~FrameFeed() = default;
  // At the frame's start: its game time.
  virtual uint32_t now(const Game &game) = 0;
  // What arrived from the network, into the link's network state (a game
  // on the LAN); true when this copy moved to another game (the caller
  // repaints). In play: the network's receive, and the move.
  virtual bool receive(Game &game, NetLink &link, uint32_t now);
  // What this frame changed goes out (in play; a replay sends nothing).
  virtual void send(Game &game, NetLink &link);
  // After the rules' first steps: inputs[slot] for every slot this copy
  // runs (all zero on entry).
  virtual void inputs(const Game &game, uint32_t now, TankInput *inputs) = 0;
  // Seconds since 1970, for the match's end.
  virtual uint32_t wall() = 0;
  // The frame's chat keys one by one (chat_key()'s values); -1 when done.
  virtual int chat_key() = 0;
  // The number of the screenshot the frame before was saved as (its
  // feed line tells of it), or -1: in play from the file just written, in a
  // replay from the recording, so that the replay's feed says the same.
  virtual int32_t saved_screenshot() { return -1; }
  // Whether Tab is held for the evening's standings (in play; a recording
  // does not keep it).
  virtual bool standings_held(const Game &) { return false; }
  // A whole line typed outside the chat keys (a computer player's
  // standard input, app/stdin_lines.h), or null; at most one a frame.
  virtual const char *typed_line() { return nullptr; }
  // The frame is over.
  virtual void frame_done() {}
};

// Where a frame in play reads its chat keys: the keyboard's buffer
// (readkey()'s values after the key bindings); tests put a script there.
class KeyQueue {
 public:
  virtual ~KeyQueue() = default;
  virtual bool waiting() = 0;
  virtual int read() = 0;
};

// What a key read from the keyboard becomes for the chat line. Without
// chat mode every key types (a chat key sends). In chat mode
// (game/key_bindings.h) keys play while the line is closed and only the
// opening key reaches it (as CHAT_KEY_OPEN); while it is open every key
// types, and the gate keeps the keys that typed from acting.
struct ChatTyping {
  bool chat_mode = false;
  bool open = false;  // the game's line, as the keys taken so far leave it
  ChatGate gate;
  // The key for the line, or -1 when it goes to the game instead.
  int key_for_line(int raw);
};
// Chat mode as the player's keys ask for it.
ChatTyping chat_typing();

// The frame's next chat key in play (readkey() values from the queue, as
// typing makes them), kept in record for the recording too; -1 when none
// waits or the frame holds REPLAY_KEYS_MAX already. The rest wait in the
// queue for the next frames, so that the recording holds every key the
// game took, in the frame that took it.
int take_chat_key(KeyQueue &queue, ReplayFrameIn &record, ChatTyping &typing);

// One tank's input as a byte (stop, up, right, down, left, fire in bits
// 0..5) and back: how a recording keeps it.
uint8_t pack_tank_input(const TankInput &input);
TankInput unpack_tank_input(uint8_t bits);

// A match's end as this copy keeps it: the final table appended to
// results.csv in the working folder, one line per player by place, the
// same lines on every copy (the host's table and its clock's end time);
// and the results screen saved as matchNNNN.bmp once it is drawn
// (matchNNNN-2.bmp and on when a match of an earlier start took the name).
struct MatchRecord {
  uint16_t played = 0;    // the match this copy played in (0: none yet)
  uint16_t recorded = 0;  // the last match written
  bool picture_due = false;
  void frame(const Game &game);
  // marked (when given): the slots whose players ignore hits, whose lines
  // end with one more field, "ignores hits".
  static void append_results(const Match &m, const bool *marked = nullptr);
  void save_picture(BITMAP *back, const Game &game);
};

// The steps of one frame over a session's game, screen and sound.
class FrameRunner {
 public:
  // draws: a window shows the game (false headless). keeps_results: the
  // match's end goes to results.csv and its picture (not when replaying).
  FrameRunner(Game &game, NetLink &link, bool draws, bool keeps_results);
  ~FrameRunner();
  FrameRunner(const FrameRunner &) = delete;
  FrameRunner &operator=(const FrameRunner &) = delete;

  // Before the first frame, at game time start: every tank takes the
  // field, the first match begins, the whole picture is due.
  void begin(uint32_t start);
  // One frame. show: draw it into back and play its sounds (a replay
  // seeking runs frames without); the caller flushes.
  void run(FrameFeed &feed, bool show);
  // The current frame's picture again, into back (not flushed).
  void draw();
  // The window's title names the player and its slot once it has one, and
  // again when either changes.
  void show_title();
  // The feed's new lines into events.log (support/event_log.h).
  void log_news();
  void log_direct_news();
  int titled_slot = -1;
  char titled_name[16] = "";
  // Copies what was drawn to the screen.
  void flush();
  // The whole picture is due at the next flush (after a seek).
  void repaint();

  // Set: the rules' random numbers start afresh in every frame from it
  // (replay_frame_seed), so that a recording plays them again.
  bool seeded = false;
  uint32_t seed = 0;
  uint32_t frames = 0;  // frames run so far

  Game &game;
  NetLink &link;
  GameScreen *screen = nullptr;  // owned; none headless
  BITMAP *backdrop = nullptr;    // owned
  BITMAP *back = nullptr;        // owned
  SoundCues sound;
  NewsWatch news;
  MatchRecord match_record;
  bool keeps_results;  // also: the feed's lines go to events.log
  // events.log's own feed, which names this copy's player as the others
  // see it rather than "you", and its lines put in the log so far.
  NewsWatch log_watch;
  News log_news_lines;
  uint32_t news_logged = 0;
  uint32_t direct_logged = 0;  // game.news lines looked at for the log
  uint32_t last = 0;
  uint32_t dt = 0;
};

// How a LAN game goes on recording when this copy moves into another
// game: the recording of the game left ends at the move, and the game
// moved into starts afresh as a join does (seeded anew, every tank this
// copy runs taking the field, its first match begun), into a new file.
class NextRecording {
 public:
  virtual ~NextRecording() = default;
  // Opens the recording of the game just moved into, into recording (whose
  // last file is closed); false when it cannot be had.
  virtual bool open(ReplayWriter &recording, const Game &game, uint32_t seed, uint32_t first, time_t started) = 0;
};

// Runs frames paced to fps a second (0: as fast as it can). Returns true
// when the player left with Escape, false when the window's close button
// (or a stop signal) ended it; start-up tears down either way. With a
// recording open, every frame goes into it; with seeded, the rules' dice
// start afresh each frame from seed. With next, a move into another game
// goes on recording there.
bool run_frames(Game &game, NetLink &link, int fps, ReplayWriter *recording = nullptr, bool seeded = false,
                uint32_t seed = 0, uint32_t start = 0, NextRecording *next = nullptr);
// The limits of the matches this copy plays while it hosts (the settings'
// "scorelimit" and "timelimit"); a copy that joins takes the host's.
void set_match_limits(Game &game, int score_limit, int time_limit);
void set_match_limits(Match &match, int score_limit, int time_limit);
