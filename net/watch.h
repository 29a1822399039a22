// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Watching a game without a slot in it (the watch extension, net/wire.h):
// a member's server that feeds its watchers, the reading of a feed, the
// choice among the members that serve, and the watcher's end of it all.
// What a feed carries is a member's network view (app/net_view.h) as a
// recording keeps it, changes against the frame before.
#include <cstdint>

#include "net/door.h"
#include "net/password.h"
#include "net/socket_layer.h"
#include "net/wire.h"
#include "replay/replay_format.h"

// Watchers one member serves at most; a game of several serving members
// serves that many times more.
constexpr int WATCH_SERVE_MAX = 16;
// A feed frame goes out this often: a watcher's picture is at most this
// much older than the member's, plus the way there.
constexpr uint32_t WATCH_FEED_MS = 50;
// A watcher whose unsent feed grows past this has fallen behind and is
// dropped: a player's frame never waits for it.
constexpr int WATCH_BACKLOG_MAX = 8192;
// A connection that does not say "ZRXWATCH" this soon is closed, and so
// is one that does not answer a private game's challenge this soon after it.
constexpr uint32_t WATCH_GREETING_MS = 2000;
// A place in the line that did not change is told again this often.
constexpr uint32_t WATCH_PLACE_EVERY_MS = 1000;
// A member serves on its game port plus this.
constexpr uint16_t WATCH_PORT_OFFSET = 1;

// A member that answered "ZRXWASK": where it answered from, and what it said.
struct WatchOffer {
  uint32_t from;
  WireWatchOffer offer;
};

// The member a watcher should take its feed from, or -1 when none has
// room: the one serving the fewest watchers, then the host itself (its
// address is the game's), then the lowest address. Every watcher takes
// the offers as they are now, so watchers that come one after another
// spread over the members.
int pick_watch_server(const WatchOffer *offers, int count);
// The member a watcher waiting for a slot takes its feed from, or -1: the
// host when it serves and has room, else the member of the lowest address
// with room. The member serving keeps the line, so every watcher in it
// must come to the same one; the host's address is in every offer, and
// the lowest address is the same for everyone who heard the same offers.
int pick_line_keeper(const WatchOffer *offers, int count);
// A game with no room for another player, as its members' offers tell:
// the first offer of a full game, or -1.
int full_game_offer(const WatchOffer *offers, int count);
// An ordinal for the line's places: "1st", "2nd", "3rd", "4th", ..., "11th".
void place_text(int place, char *out, int size);

// Reads a feed as its bytes come, in chunks cut anywhere: each whole
// "ZRXFEED" frame changes view.
class FeedReader {
 public:
  FeedReader();
  // Takes n more bytes; the count of frames completed, or -1 when the
  // stream is no feed (a tag it does not know, changes that do not fit).
  int take(const uint8_t *data, int n);
  // A new feed (another member's) starts from the all-zero view.
  void reset();
  uint8_t view[REPLAY_NET_VIEW_SIZE];
  uint32_t time;      // the member's game time of the last frame
  uint8_t watching;   // watchers of the whole game, as the last frame said
  uint32_t frames;    // frames read so far
  uint8_t place;      // the place in the line as the member last told it; 0: none
  // The member's game is private: it sent "ZRXPASS" before its first
  // frame. challenge_due stays set until the watcher answered it.
  bool challenged;
  bool challenge_due;
  uint8_t challenge[WIRE_PASS_CHALLENGE_BYTES];

 private:
  // Bytes the message held so far needs in all, or -1 for none known.
  int needed() const;
  uint8_t held_[WIRE_XFEED.length + WIRE_XFEED_BODY_MAX];
  int held_length_;
  uint32_t frames_at_reset_;
};

// The frame's bytes for a feed: the header and length bytes of changes,
// into out (WIRE_XFEED.length + length bytes); the length written.
int build_feed_frame(uint8_t *out, const uint8_t *changes, uint16_t length, uint32_t time, uint8_t watching);

// A member's watch server: its own listening port and connections, so
// that the game's admission never sees a watcher.
class WatchServe {
 public:
  WatchServe();
  ~WatchServe();
  WatchServe(const WatchServe &) = delete;
  WatchServe &operator=(const WatchServe &) = delete;
  // Listens on port; false when it cannot (the copy then serves nobody).
  bool open(uint16_t port);
  void close();
  bool serving() const { return port_ != 0; }
  uint16_t port() const { return port_; }
  // Once a frame: takes newcomers, reads their greeting, drops the ones
  // that fell behind or went away. Returns whether a feed frame is due.
  bool tend(uint32_t now);
  // The frame due: the view now, to every greeted watcher (the whole view
  // to one that has had none yet).
  void feed(const uint8_t *view, uint32_t time, uint8_t watching, uint32_t now);
  // Watchers greeted and fed now.
  int served() const;
  // Watchers waiting for a slot, and the place each has in the line: the
  // one that has waited longest is 1st (its wait before it came here
  // counts). place_of(i) is 0 for a connection that is not in the line.
  int in_line() const;
  int place_of(int i) const;
  // Watchers dropped for falling behind so far.
  uint32_t dropped = 0;
  // The game's password: set, a watcher is fed only once it answered this
  // member's challenge, as a newcomer gets a slot (net/wire.h). Kept the
  // game's by whoever runs the member.
  PasswordKey password;
  // Watchers turned away at that door, one rate-limited line each.
  DoorLog door;

 private:
  struct Watcher {
    uint8_t hello;      // said "ZRXWATCH"
    uint8_t greeted;    // and proved the password where there is one: fed
    uint8_t fed;
    uint32_t since;
    uint8_t queued;     // said "ZRXWQ": waits for a slot
    uint32_t waited;    // ms it had waited before it came
    uint8_t place_told;
    uint32_t told_at;
    uint8_t challenged;
    uint32_t challenged_at;
    uint8_t challenge[WIRE_PASS_CHALLENGE_BYTES];
    uint8_t proof[WIRE_XPROOF.length];
    uint8_t proof_length;
  };
  // False when the watcher is to be closed: its proof was wrong.
  bool read_greeting(Watcher &w, NetEndpoint *e, const uint8_t *in, int n);
  void tell_places(uint32_t now);
  void send_frame(NetEndpoint *e, const uint8_t *frame, int length);
  NetSystem *system_;
  int server_;
  uint16_t port_;
  Watcher watchers_[WATCH_SERVE_MAX];
  uint8_t last_[REPLAY_NET_VIEW_SIZE];
  uint8_t *frame_;   // a frame's bytes, built once for every watcher
  uint8_t *whole_;   // the same from an all-zero view, for newcomers
  uint32_t last_fed_;
  uint32_t now_;  // the time of the last tend
};

// Why a watcher's feed ended at a private game's door: the member asked
// for the password and this watcher has none, or it closed the connection
// after the answer.
enum class WatchRefusal : uint8_t { None, NeedsPassword, WrongPassword };

// The watcher's end: the question on the LAN, the offers, the connection
// and its feed.
class WatchClient {
 public:
  WatchClient();
  ~WatchClient();
  WatchClient(const WatchClient &) = delete;
  WatchClient &operator=(const WatchClient &) = delete;
  // Asks every member that serves (by broadcast, and at address when one
  // is given) to answer; offers heard before are forgotten.
  void ask(uint16_t search_port, const char *address);
  // Takes the answers that came; the count of offers now.
  int poll_offers();
  WatchOffer offers[32];
  int offer_count = 0;
  // A plain search's answer ("ZRMSI") to the same question heard: there is
  // a game, whether or not anyone in it serves.
  bool game_heard = false;
  // Connects to the member of offer i and greets it; false when it fails.
  // queued: this watcher waits for a slot and has waited so long already.
  bool connect(int i, bool queued = false, uint32_t waited_ms = 0);
  // Reads what came into reader: 1 frames came, 0 nothing new, -1 the
  // feed is lost (closed, or not a feed; refusal says whether at the
  // password). A private game's challenge is answered here.
  int poll(FeedReader &reader);
  char serving_text[16] = "";  // the member's address, dotted
  WatchOffer serving{};        // the offer of the member connected to
  // This watcher's password (password= in its settings), which a private
  // game's members ask it to prove; not set: it watches open games only.
  PasswordKey password;
  WatchRefusal refusal = WatchRefusal::None;  // of the last connection

 private:
  bool answered_ = false;  // the last connection's challenge
  bool fed_ = false;       // the last connection brought a frame
  NetSystem *system_;
  int datagram_;
  int stream_;
  uint8_t *scratch_;
};
