// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The bytes two copies of the game exchange. Every tag, length and field
// offset is named here once; the builders below and the parser in
// net_state.cpp use these names and nothing else.
//
// Encodings: 16-bit numbers little-endian; an IPv4 address a.b.c.d travels
// as d, c, b, a (which is the little-endian form of its host-order value);
// names are 15 bytes and chat text 100 bytes, zero-filled, with no
// terminator when full.
#include <cstdint>

// A message: its template (the tag followed by the marker letters, with a
// space wherever a field goes), how many leading letters identify it, and
// its length on the wire. Fields not covered by the template start as zero.
struct WireMessage {
  const char *layout;
  int tag_length;
  int length;
};

constexpr int WIRE_NAME_WIDTH = 15;
constexpr int WIRE_TEXT_WIDTH = 100;
constexpr int WIRE_SLOTS = 8;        // slots listed in "ZRCAN"
constexpr int WIRE_OBSTACLES = 15;   // entries carried by "ZROP"
constexpr int WIRE_LONGEST = 177;    // "ZRXARENA", the longest message

// Discovery (UDP).
constexpr WireMessage WIRE_FS{"ZRFS", 4, 4};
constexpr WireMessage WIRE_MSI{"ZRMSI    P  N  ", 5, 15};
constexpr int WIRE_MSI_ADDRESS = 5;
constexpr int WIRE_MSI_PORT = 10;
constexpr int WIRE_MSI_SLOT = 13;

// Join and admission (TCP).
constexpr WireMessage WIRE_CR{"ZRCR", 4, 4};
constexpr WireMessage WIRE_PN{"ZRPN", 4, 19};
constexpr int WIRE_PN_NAME = 4;
constexpr WireMessage WIRE_CAN{"ZRCAN  1    2    3    4    5    6    7    8    ", 5, 47};
constexpr int WIRE_CAN_SLOT = 5;
constexpr int WIRE_CAN_ADDRESS = 8;  // slot k's address at WIRE_CAN_ADDRESS + k * WIRE_CAN_STRIDE
constexpr int WIRE_CAN_STRIDE = 5;
constexpr WireMessage WIRE_OP{"ZROP", 4, 94};
constexpr int WIRE_OP_PRESENT = 4;   // entry i at these + i * WIRE_OP_STRIDE
constexpr int WIRE_OP_SPRITE = 5;
constexpr int WIRE_OP_X = 6;
constexpr int WIRE_OP_Y = 8;
constexpr int WIRE_OP_STRIDE = 6;
constexpr WireMessage WIRE_NCN{"ZRNCN  I    ", 5, 12};
constexpr int WIRE_NCN_SLOT = 5;
constexpr int WIRE_NCN_ADDRESS = 8;
constexpr WireMessage WIRE_MN{"ZRMN  I    ", 4, 11};
constexpr int WIRE_MN_SLOT = 4;
constexpr int WIRE_MN_ADDRESS = 7;

// The parts of a state update (TCP).
constexpr WireMessage WIRE_PIU{"ZRPIU               S  H  ", 5, 26};
constexpr int WIRE_PIU_NAME = 5;
constexpr int WIRE_PIU_SHOTS = 21;
constexpr int WIRE_PIU_HITS = 24;
constexpr WireMessage WIRE_PPU{"ZRPPU      ", 5, 11};
constexpr int WIRE_PPU_X = 5;
constexpr int WIRE_PPU_Y = 7;
constexpr int WIRE_PPU_DIR = 9;
constexpr int WIRE_PPU_KIND = 10;
constexpr WireMessage WIRE_TIU{"ZRTIU   ", 5, 9};
constexpr int WIRE_TIU_DIR = 5;
constexpr int WIRE_TIU_FACING = 6;
constexpr int WIRE_TIU_FLAGS = 7;
constexpr WireMessage WIRE_TPU{"ZRTPU    ", 5, 9};
constexpr int WIRE_TPU_X = 5;
constexpr int WIRE_TPU_Y = 7;
constexpr WireMessage WIRE_PUU{"ZRPUU      ", 5, 11};
constexpr int WIRE_PUU_KIND = 5;
constexpr int WIRE_PUU_X = 7;
constexpr int WIRE_PUU_Y = 9;

// The state update: the five parts back to back and one zero byte.
constexpr int WIRE_UPDATE_PIU = 0;
constexpr int WIRE_UPDATE_PPU = 26;
constexpr int WIRE_UPDATE_TIU = 37;
constexpr int WIRE_UPDATE_TPU = 46;
constexpr int WIRE_UPDATE_PUU = 55;
constexpr int WIRE_UPDATE_END = 66;  // the zero byte
constexpr int WIRE_UPDATE_LENGTH = 67;

// Events (TCP).
constexpr WireMessage WIRE_HIT{"ZRHIT", 5, 5};
constexpr WireMessage WIRE_PUTAKEN{"ZRPUTAKEN", 9, 9};
constexpr WireMessage WIRE_PM{"ZRPM  ", 4, 106};
constexpr int WIRE_PM_SLOT = 4;
constexpr int WIRE_PM_TEXT = 6;

// Extensions (TCP), sent only to copies that announced them. A copy of
// the original protocol skips them a byte at a time: their tags begin
// "ZRX", which begins no tag it knows, and their bodies hold only hex
// digits (0-9, A-F), text without a "Z", and zero bytes, so no byte run
// inside reads as a tag. Numbers are fixed-width upper-case hex.
constexpr const char *WIRE_VERSION = "0.6.1";
constexpr const char *WIRE_EXTENSIONS = "match,merge";
// The same list from a copy started with an address (-s) that was never
// dropped from its game: it stays where it is, so its game never moves and
// is the one the others join.
constexpr const char *WIRE_EXTENSIONS_STAYING = "match,merge,stay";
// Right after this copy's "ZRPN" on every connection: its version and the
// extensions it speaks, each zero-filled text.
constexpr WireMessage WIRE_XV{"ZRXVER", 6, 30};
constexpr int WIRE_XV_VERSION = 6;
constexpr int WIRE_XV_VERSION_WIDTH = 8;
constexpr int WIRE_XV_EXTENSIONS = 14;
constexpr int WIRE_XV_EXTENSIONS_WIDTH = 16;
// The list above is full at 16 characters. A copy answers each "ZRXVER"
// it hears, once per connection, with "ZRXTALK": every further extension
// it speaks, a comma-separated zero-filled text. Like the announcement
// itself it goes to every copy that announced, whatever it speaks: a copy
// that announced but does not know it skips it as it skips any "ZRX" tag,
// and a copy of the original protocol, which never announces, never gets one.
constexpr WireMessage WIRE_XTALK{"ZRXTALK", 7, 71};
constexpr int WIRE_XTALK_EXTENSIONS = 7;
constexpr int WIRE_XTALK_EXTENSIONS_WIDTH = 64;
// The further extensions this copy knows, a bit each in what a connection
// talks; WIRE_TALK_NAMES[i] is the name of bit i.
enum WireTalk : uint32_t {
  TALK_WATCH = 1u << 0,
  TALK_TEAM = 1u << 1,
  TALK_SEAT = 1u << 2,
  TALK_PASS = 1u << 3,
  TALK_READY = 1u << 4,
  TALK_KICK = 1u << 5,
};
constexpr const char *WIRE_TALK_NAMES[] = {"watch", "team", "seat", "pass", "ready", "kick"};
constexpr int WIRE_TALK_KINDS = 6;
// What this copy says it speaks in its own "ZRXTALK".
constexpr uint32_t WIRE_TALKS = TALK_WATCH | TALK_TEAM | TALK_PASS | TALK_READY | TALK_KICK;
// The host's match: sent when it changes and every half second.
constexpr WireMessage WIRE_XMATCH{"ZRXMATCH", 8, 109};
constexpr int WIRE_XMATCH_NUMBER = 8;        // 4 digits
constexpr int WIRE_XMATCH_PHASE = 12;        // 1 digit: 0 playing, 1 results
constexpr int WIRE_XMATCH_SCORE_LIMIT = 13;  // 4 digits
constexpr int WIRE_XMATCH_TIME_LIMIT = 17;   // 4 digits, minutes
constexpr int WIRE_XMATCH_TIME_LEFT = 21;    // 8 digits, ms (of the results while they show)
constexpr int WIRE_XMATCH_PLAYED = 29;       // 8 digits, ms played (the match's length at its end)
constexpr int WIRE_XMATCH_ENDED_AT = 37;     // 8 digits, seconds since 1970 at the end, host's clock
constexpr int WIRE_XMATCH_HITS = 45;         // slot k's match hits at 45 + 8k, 4 digits
constexpr int WIRE_XMATCH_SHOTS = 49;        // slot k's match shots at 49 + 8k, 4 digits
constexpr int WIRE_XMATCH_STRIDE = 8;
// At a new match, when every copy in the game speaks the extension: the
// new arena, obstacle i as present (1 digit), picture (2), x (4), y (4).
constexpr WireMessage WIRE_XARENA{"ZRXARENA", 8, 177};
constexpr int WIRE_XARENA_NUMBER = 8;  // 4 digits: the match it is for
constexpr int WIRE_XARENA_ENTRIES = 12;
constexpr int WIRE_XARENA_STRIDE = 11;
constexpr int WIRE_XARENA_PRESENT = 0;  // offsets within an entry
constexpr int WIRE_XARENA_SPRITE = 1;
constexpr int WIRE_XARENA_X = 3;
constexpr int WIRE_XARENA_Y = 7;

// The merge extension. A game's answering copy (its host when that speaks
// the extension, else the lowest slot that does) asks the LAN now and then
// with "ZRXASK" on the search port; every answering copy that hears it
// replies to the asker's search port with "ZRXGAME". A copy of the
// original protocol ignores both datagrams: neither begins "ZRFS" or
// "ZRMSI".
constexpr WireMessage WIRE_XASK{"ZRXASK", 6, 6};
constexpr WireMessage WIRE_XGAME{"ZRXGAME", 7, 22};
constexpr int WIRE_XGAME_HOST = 7;       // 8 digits: the host's address, host order
constexpr int WIRE_XGAME_PORT = 15;      // 4 digits: the game port
constexpr int WIRE_XGAME_PLAYERS = 19;   // 1 digit
constexpr int WIRE_XGAME_FLAGS = 20;     // 1 digit: WIRE_XGAME_ANCHORED and on
constexpr int WIRE_XGAME_HOST_SLOT = 21; // 1 digit
// The game holds a copy of the original protocol or one that stays: it
// never moves, and is the one the others join.
constexpr uint8_t WIRE_XGAME_ANCHORED = 1;
// A move is under way: this game moves out, or took players in moments ago.
constexpr uint8_t WIRE_XGAME_BUSY = 2;
// A match's results show: nothing moves until they end.
constexpr uint8_t WIRE_XGAME_RESULTS = 4;
// From the answering copy (TCP) to every member that announced the
// extension: the game moves into the one named, its players one by one.
constexpr WireMessage WIRE_XMOVE{"ZRXMOVE", 7, 20};
constexpr int WIRE_XMOVE_HOST = 7;        // 8 digits
constexpr int WIRE_XMOVE_PORT = 15;       // 4 digits
constexpr int WIRE_XMOVE_HOST_SLOT = 19;  // 1 digit

// The watch extension. A watcher asks the LAN (or one address) on the
// search port with "ZRXWASK", naming the UDP port it reads answers on;
// every member that serves watchers answers there with "ZRXWHO". The
// watcher then connects to the member's watch port (its own, never the
// game port, so that a copy of the original protocol never sees it), says
// "ZRXWATCH" and reads "ZRXFEED" frames: the member's network view as a
// recording keeps it, each frame the changes from the one before (the
// first from an all-zero view). Members that serve tell each member whose
// "ZRXTALK" named "watch" how many they serve with "ZRXWN".
constexpr WireMessage WIRE_XWASK{"ZRXWASK", 7, 11};
constexpr int WIRE_XWASK_PORT = 7;         // 4 digits: where the answer goes
constexpr WireMessage WIRE_XWHO{"ZRXWHO", 6, 26};
constexpr int WIRE_XWHO_HOST = 6;          // 8 digits: the game's host, host order
constexpr int WIRE_XWHO_GAME_PORT = 14;    // 4 digits
constexpr int WIRE_XWHO_WATCH_PORT = 18;   // 4 digits: where this member serves
constexpr int WIRE_XWHO_PLAYERS = 22;      // 1 digit
constexpr int WIRE_XWHO_SERVED = 23;       // 2 digits: watchers it serves now
constexpr int WIRE_XWHO_FLAGS = 25;        // 1 digit: WIRE_XWHO_PRIVATE
// Copies before the flags answered with the first 25 bytes, and read an
// answer of at least that many by the fields above alone: the flags digit
// rides at the end, where those readers do not look, and an answer
// without it says no flags.
constexpr int WIRE_XWHO_UNFLAGGED_LENGTH = 25;
// The game is private: its members feed only a watcher that proves the
// password, with "ZRXPASS" and "ZRXPROOF" on the watch connection.
constexpr uint8_t WIRE_XWHO_PRIVATE = 1;
constexpr WireMessage WIRE_XWATCH{"ZRXWATCH", 8, 8};
constexpr WireMessage WIRE_XFEED{"ZRXFEED", 7, 21};  // and then LENGTH bytes of changes
constexpr int WIRE_XFEED_LENGTH = 7;       // 4 digits: the changes that follow
constexpr int WIRE_XFEED_TIME = 11;        // 8 digits: the member's game time, ms
constexpr int WIRE_XFEED_WATCHING = 19;    // 2 digits: watchers of the whole game
constexpr int WIRE_XFEED_BODY_MAX = 0xFFFF;
constexpr WireMessage WIRE_XWN{"ZRXWN  ", 5, 7};
constexpr int WIRE_XWN_SERVED = 5;         // 2 digits
// The line for a full game. A watcher that would play says "ZRXWQ" after
// its "ZRXWATCH", with how long it has waited already (a watcher whose
// turn came and whose slot was taken first keeps its place); the member
// that serves it keeps the line and tells each watcher in it its place
// with "ZRXWPL" on the feed's stream, between frames.
constexpr WireMessage WIRE_XWQ{"ZRXWQ", 5, 13};
constexpr int WIRE_XWQ_WAITED = 5;         // 8 digits: ms waited so far
constexpr WireMessage WIRE_XWPL{"ZRXWPL", 6, 8};
constexpr int WIRE_XWPL_PLACE = 6;         // 2 digits: 1 is next
// A member of a private game answers "ZRXWATCH" with the password
// extension's "ZRXPASS" on the same stream and feeds the watcher only
// after its "ZRXPROOF" (the joiner's challenge and answer, below); a wrong
// or missing answer closes the connection. A watcher in the line says its
// "ZRXWQ" with its "ZRXWATCH" as ever: its place counts once it proved.

// The team extension ("team" in "ZRXTALK"): the match keeper's teams, to
// every copy that named it, when they change and every half second, just
// before "ZRXMATCH". Mode 0 free-for-all, 1 teams asked for but held off
// (a copy in the game does not speak them), 2 on; flags 1: locked; slot
// k's team at 9 + k (0 none, 1 triangle, 2 square); the scores, 4 digits
// each (the final ones while the results show).
constexpr WireMessage WIRE_XTEAM{"ZRXTEAM", 7, 25};
constexpr int WIRE_XTEAM_MODE = 7;      // 1 digit
constexpr int WIRE_XTEAM_FLAGS = 8;     // 1 digit
constexpr int WIRE_XTEAM_SLOTS = 9;     // 1 digit per slot
constexpr int WIRE_XTEAM_SCORES = 17;   // team t's at 17 + 4t, 4 digits
constexpr uint8_t WIRE_XTEAM_LOCKED = 1;

// The password extension ("pass" in "ZRXTALK"). A joiner that speaks it
// sends its "ZRXTALK" to the host right after its "ZRXVER", without
// waiting for the host's. The host of a private game answers a newcomer
// whose "ZRXTALK" named "pass" with "ZRXPASS", a random challenge, and
// gives it a slot ("ZRCAN") only after its "ZRXPROOF": the HMAC-SHA-256
// of the challenge under the key the password gives (net/password.h).
// A newcomer that does not answer, or answers wrong, is closed as a full
// game closes a ninth player.
constexpr WireMessage WIRE_XPASS{"ZRXPASS", 7, 39};
constexpr int WIRE_XPASS_CHALLENGE = 7;  // 16 bytes, 2 digits each
constexpr WireMessage WIRE_XPROOF{"ZRXPROOF", 8, 72};
constexpr int WIRE_XPROOF_ANSWER = 8;    // 32 bytes, 2 digits each
constexpr int WIRE_PASS_CHALLENGE_BYTES = 16;
constexpr int WIRE_PASS_ANSWER_BYTES = 32;
// In "ZRXGAME": the game is private (it neither moves nor takes games in).
constexpr uint8_t WIRE_XGAME_PRIVATE = 8;

// The ready extension ("ready" in "ZRXTALK"). With the keeper's "ready=1"
// a match is held until every player is ready. Each copy tells every copy
// that named it, with "ZRXREADY", whether its player pressed R for the
// match held (when it changes and every second while one is held); the
// keeper counts who is ready and tells, with "ZRXHOLD", what is held and
// how long the countdown still runs (when it changes and every half
// second, just before "ZRXMATCH").
constexpr WireMessage WIRE_XREADY{"ZRXREADY", 8, 13};
constexpr int WIRE_XREADY_NUMBER = 8;   // 4 digits: the match held
constexpr int WIRE_XREADY_READY = 12;   // 1 digit: 0 not yet, 1 ready
constexpr WireMessage WIRE_XHOLD{"ZRXHOLD", 7, 21};
constexpr int WIRE_XHOLD_MODE = 7;      // 1 digit: 0 matches start at once, 1 on "ready"
constexpr int WIRE_XHOLD_PHASE = 8;     // 1 digit: 0 nothing held, 1 waiting, 2 counting down
constexpr int WIRE_XHOLD_NUMBER = 9;    // 4 digits: the match held
constexpr int WIRE_XHOLD_PLAYERS = 13;  // 2 digits: bit k, slot k is counted
constexpr int WIRE_XHOLD_READY = 15;    // 2 digits: bit k, slot k is ready
constexpr int WIRE_XHOLD_LEFT = 17;     // 4 digits: ms of the countdown left

// A player's word on the match held, as "ZRXREADY" carries it.
struct WireReady {
  uint16_t number;
  uint8_t ready;
};

// The keeper's hold, as "ZRXHOLD" carries it.
struct WireHold {
  uint8_t mode;
  uint8_t phase;
  uint16_t number;
  uint8_t players;
  uint8_t ready;
  uint16_t left_ms;
};

// The kick extension ("kick" in "ZRXTALK"). "ZRXKICK" goes to every copy
// that named it: from the host (or, in a private game, from any member,
// since each proved the password to the host) when a player is removed,
// banned or a ban lifted, and from a host's door to a banned newcomer that
// named it, instead of "ZRCAN". Kind, slot (F: none), the removed copy's
// address (0 with an unban: every ban), and how long its address stays
// out, in seconds.
constexpr WireMessage WIRE_XKICK{"ZRXKICK", 7, 23};
constexpr int WIRE_XKICK_KIND = 7;      // 1 digit: WireKickKind
constexpr int WIRE_XKICK_SLOT = 8;      // 1 digit
constexpr int WIRE_XKICK_ADDRESS = 9;   // 8 digits, host order
constexpr int WIRE_XKICK_SECONDS = 17;  // 6 digits
constexpr uint32_t WIRE_XKICK_SECONDS_MAX = 0xFFFFFF;
// Voted: a kick that carries out a vote that passed on the host.
enum class WireKickKind : uint8_t { Kick = 0, Ban = 1, Unban = 2, Refused = 3, Voted = 4 };
// A player's vote to remove another, to every copy that named "kick":
// voter slot, target slot, 1 for yes and 0 for no.
constexpr WireMessage WIRE_XVOTE{"ZRXVOTE", 7, 10};
constexpr int WIRE_XVOTE_VOTER = 7;   // 1 digit
constexpr int WIRE_XVOTE_TARGET = 8;  // 1 digit
constexpr int WIRE_XVOTE_YES = 9;     // 1 digit

struct WireKick {
  WireKickKind kind;
  uint8_t slot;  // WIRE_SLOTS or more: none
  uint32_t address;
  uint32_t seconds;
};
struct WireVote {
  uint8_t voter, target, yes;
};

// The teams as "ZRXTEAM" carries them.
struct WireTeams {
  uint8_t mode;
  uint8_t flags;
  uint8_t team[WIRE_SLOTS];  // 0 none, 1 triangle, 2 square
  uint16_t score[2];
};

// A game as "ZRXGAME" carries it.
struct WireRoom {
  uint32_t host;
  uint16_t port;
  uint8_t players;
  uint8_t flags;
  uint8_t host_slot;
};

// The match as the wire carries it.
struct WireMatch {
  uint16_t number;
  uint8_t phase;
  uint16_t score_limit, time_limit;
  uint32_t time_left_ms, played_ms, ended_at;
  uint16_t hits[WIRE_SLOTS], shots[WIRE_SLOTS];
};

// One obstacle entry as "ZROP" carries it.
struct NetObstacle {
  uint8_t present;
  uint8_t sprite;
  uint16_t x, y;
};

// Field access.
void wire_put_u16(uint8_t *at, uint16_t value);
uint16_t wire_get_u16(const uint8_t *at);
// Addresses in host order: a.b.c.d is (a << 24) | (b << 16) | (c << 8) | d.
void wire_put_address(uint8_t *at, uint32_t address);
uint32_t wire_get_address(const uint8_t *at);
// Dotted text to host order (inet_addr rules; a bad text gives 255.255.255.255).
uint32_t wire_address_from_text(const char *text);
// Host order to dotted text; out holds at least 16 bytes.
void wire_address_to_text(uint32_t address, char *out);
// Copies at most width characters of text and zero-fills the rest.
void wire_put_text(uint8_t *at, const char *text, int width);
// Copies width bytes and terminates after them; out holds width + 1 bytes.
void wire_get_text(char *out, const uint8_t *at, int width);
// Whether the n bytes at data begin with the message's tag letters.
bool wire_begins(const uint8_t *data, int n, const WireMessage &message);

// Builders: each writes the whole message at out and returns its length.
int wire_build_tag(uint8_t *out, const WireMessage &message);  // "ZRFS", "ZRCR", "ZRHIT", "ZRPUTAKEN"
int wire_build_msi(uint8_t *out, uint32_t host_address, uint16_t port, uint16_t host_slot);
int wire_build_pn(uint8_t *out, const char *name);
int wire_build_can(uint8_t *out, uint16_t slot, const uint32_t addresses[WIRE_SLOTS]);
int wire_build_op(uint8_t *out, const NetObstacle obstacles[WIRE_OBSTACLES]);
int wire_build_ncn(uint8_t *out, uint16_t slot, uint32_t address);
int wire_build_mn(uint8_t *out, uint16_t slot, uint32_t address);
int wire_build_piu(uint8_t *out, const char *name, uint16_t shots, uint16_t hits);
int wire_build_ppu(uint8_t *out, uint16_t x, uint16_t y, int8_t dir, uint8_t kind);
int wire_build_tiu(uint8_t *out, int8_t dir, int8_t facing, uint16_t flags);
int wire_build_tpu(uint8_t *out, uint16_t x, uint16_t y);
int wire_build_puu(uint8_t *out, int16_t kind, uint16_t x, uint16_t y);
int wire_build_pm(uint8_t *out, uint16_t slot, const char *text);
// staying: the list with "stay" (WIRE_EXTENSIONS_STAYING).
int wire_build_xv(uint8_t *out, bool staying = false);
int wire_build_xgame(uint8_t *out, const WireRoom &room);
bool wire_read_xgame(const uint8_t *in, WireRoom &room);
int wire_build_xmove(uint8_t *out, uint32_t host, uint16_t port, uint8_t host_slot);
bool wire_read_xmove(const uint8_t *in, uint32_t &host, uint16_t &port, uint8_t &host_slot);
int wire_build_xmatch(uint8_t *out, const WireMatch &match);
int wire_build_xarena(uint8_t *out, uint16_t number, const NetObstacle obstacles[WIRE_OBSTACLES]);
int wire_build_xteam(uint8_t *out, const WireTeams &teams);
// Readers of the extensions; false when a field is not hex (or, for the
// teams, out of range).
bool wire_read_xteam(const uint8_t *in, WireTeams &teams);
bool wire_read_xmatch(const uint8_t *in, WireMatch &match);
bool wire_read_xarena(const uint8_t *in, uint16_t &number, NetObstacle obstacles[WIRE_OBSTACLES]);
// Whether an announcement names the extension.
bool wire_xv_speaks(const uint8_t *in, const char *extension);
// "ZRXTALK" naming the extensions whose bits are set, and the bits of the
// names it carries that this copy knows.
int wire_build_xtalk(uint8_t *out, uint32_t talks);
uint32_t wire_read_xtalk(const uint8_t *in);
// The watch extension's messages.
int wire_build_xwask(uint8_t *out, uint16_t answer_port);
bool wire_read_xwask(const uint8_t *in, uint16_t &answer_port);
struct WireWatchOffer {
  uint32_t host;
  uint16_t game_port, watch_port;
  uint8_t players, served;
  uint8_t flags;  // WIRE_XWHO_PRIVATE
};
int wire_build_xwho(uint8_t *out, const WireWatchOffer &offer);
// n: the answer's length, at least WIRE_XWHO_UNFLAGGED_LENGTH; a shorter
// one has no flags.
bool wire_read_xwho(const uint8_t *in, int n, WireWatchOffer &offer);
int wire_build_xfeed(uint8_t *out, uint16_t length, uint32_t time, uint8_t watching);
bool wire_read_xfeed(const uint8_t *in, uint16_t &length, uint32_t &time, uint8_t &watching);
int wire_build_xwn(uint8_t *out, uint8_t served);
bool wire_read_xwn(const uint8_t *in, uint8_t &served);
int wire_build_xwq(uint8_t *out, uint32_t waited_ms);
bool wire_read_xwq(const uint8_t *in, uint32_t &waited_ms);
int wire_build_xwpl(uint8_t *out, uint8_t place);
bool wire_read_xwpl(const uint8_t *in, uint8_t &place);
// The password extension's messages (bytes as hex digit pairs).
int wire_build_xpass(uint8_t *out, const uint8_t challenge[WIRE_PASS_CHALLENGE_BYTES]);
bool wire_read_xpass(const uint8_t *in, uint8_t challenge[WIRE_PASS_CHALLENGE_BYTES]);
int wire_build_xproof(uint8_t *out, const uint8_t answer[WIRE_PASS_ANSWER_BYTES]);
bool wire_read_xproof(const uint8_t *in, uint8_t answer[WIRE_PASS_ANSWER_BYTES]);
// The ready extension's messages; false when a field is not hex or out of
// range (a ready digit over 1, a phase over 2, a mode over 1).
int wire_build_xready(uint8_t *out, const WireReady &ready);
bool wire_read_xready(const uint8_t *in, WireReady &ready);
int wire_build_xhold(uint8_t *out, const WireHold &hold);
bool wire_read_xhold(const uint8_t *in, WireHold &hold);
// The kick extension's messages; false when a field is not hex or out of
// range (a slot beyond the table other than F, a kind unknown, a yes not 0
// or 1).
int wire_build_xkick(uint8_t *out, const WireKick &kick);
bool wire_read_xkick(const uint8_t *in, WireKick &kick);
int wire_build_xvote(uint8_t *out, const WireVote &vote);
bool wire_read_xvote(const uint8_t *in, WireVote &vote);
// Fixed-width hex digits.
void wire_put_hex(uint8_t *at, uint32_t value, int digits);
bool wire_get_hex(const uint8_t *at, int digits, uint32_t &value);

// A position as the network carries it: truncated toward zero to whole
// pixels, and wrapped to 16 bits when off the field (-3.7 goes as 65533).
uint16_t wire_coordinate(double v);
