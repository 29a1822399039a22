// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one object through which the game and the network meet: the player
// slot table, the obstacle table the host hands to joiners, the power-up,
// the chat history, the game's addresses and ports, and the sockets.
// Setters only store and raise change flags; the pump decides what to send.
// Out-parameters are references; a getter that fails leaves them untouched.
//
// One class, its operations in one file per job:
//   net_state.cpp  the tables: slots, obstacles, power-up, chat; the parser
//   host.cpp       hosting: listening, admitting newcomers, dropping players
//   join.cpp       joining: the connect to the host and to the players listed
//   exchange.cpp   the per-frame exchange: pump_receive, pump_send, sends
//   discovery.cpp  LAN discovery: the searches and the answers to them
//   lone_game.cpp  a copy that hosts alone: asking the LAN, moving to a game
//   rejoin.cpp     a copy whose game fell apart, and two games becoming one
#include <cstdint>

#include "net/ban_list.h"
#include "net/door.h"
#include "net/password.h"
#include "net/room.h"
#include "net/socket_layer.h"
#include "net/wire.h"

enum class SlotState : int {
  Free = 0,
  Remote = 2,  // a connected remote player
  Local = 8,   // this copy's player
};

// The latest known state of one player. The change flags and the last
// update time matter on the Local slot only, the connection on Remote ones.
// Directions, facing, tank flags and shot kinds are the game's values,
// stored here as plain integers.
struct PlayerSlot {
  char name[16];
  uint16_t shots;
  uint16_t hits;
  uint8_t info_changed;
  int connection;  // game server connection entry, -1 for none
  SlotState state;
  uint16_t x, y;
  uint8_t position_changed;
  int8_t move_dir;
  int8_t facing;
  uint16_t flags;
  uint8_t tank_info_changed;
  uint32_t last_update_time;
  uint16_t shot_x, shot_y;
  int8_t shot_dir;
  uint8_t shot_kind;
  uint8_t shot_changed;
};

constexpr int NET_OBSTACLES = WIRE_OBSTACLES;
constexpr int NET_CHAT_LINES = 10;
constexpr int NET_POWERUP_NONE = 4;  // same value as the game's POWERUP_NONE
// A player sends a state update at least every 100 ms; one silent this long
// is gone (frozen, or its cable pulled) and its slot is freed.
constexpr uint32_t NET_QUIET_LIMIT_MS = 5000;
// A joiner waits this long for each of the host's answers.
constexpr int NET_ANSWER_WAIT_MS = 5000;
// A connection that has not sent a byte yet is held to the quiet limit: a
// real joiner speaks at once ("ZRCR" to the host, "ZRMN" to the others),
// and silent connections must not keep a game full. Once it has spoken and
// until its peer's first state update, the peer may still be joining
// (connecting to the other players, reading the host's answers) and sends
// nothing: it is given as long as a join can take, the connects and the
// wait for the host's answers, with the quiet limit again as margin for
// the start of its first frame. Keep-alive probes and the user time-out
// notice a dead peer meanwhile.
constexpr uint32_t NET_JOINING_LIMIT_MS =
    static_cast<uint32_t>(NET_CONNECT_WAIT_MS + NET_ANSWER_WAIT_MS) + NET_QUIET_LIMIT_MS;
// The host sends a newcomer "ZRCAN" on its own and the rest of its answers
// (obstacles, name, first update) at least this long after, on a later
// frame: a joiner that takes "ZRCAN" with one read and drops the rest of
// that read then still finds "ZROP" at the start of its next one. 20 ms
// would do for a joiner woken at once; more leaves room for a busy one,
// and a join is still far shorter than the search before it.
constexpr uint32_t NET_WELCOME_DELAY_MS = 50;

class NetState {
 public:
  explicit NetState(int max_players);
  ~NetState();
  NetState(const NetState &) = delete;
  NetState &operator=(const NetState &) = delete;

  void resolve_own_address();
  void host_new_game(uint16_t port);
  void reset_slot(int slot);

  // Local player's state (published by the frame loop, every frame).
  void set_local_position(uint16_t x, uint16_t y);
  void set_local_tank_info(int8_t direction, int8_t facing, uint16_t flags);
  void set_local_projectile(uint16_t x, uint16_t y, int8_t direction, uint8_t kind);
  void set_local_info(const char *name, uint16_t shots, uint16_t hits);
  // Marks position, tank info, shot and info changed on the Local slot.
  void mark_local_changed();

  void set_powerup(int16_t kind, uint16_t x, uint16_t y);
  bool get_powerup(int16_t &kind, uint16_t &x, uint16_t &y) const;
  void set_obstacle(int i, uint8_t present, uint8_t sprite, uint16_t x, uint16_t y);
  bool get_obstacle(int i, uint8_t &present, uint8_t &sprite, uint16_t &x, uint16_t &y) const;

  // name holds at least 16 bytes.
  bool get_player_info(int slot, char *name, uint16_t &shots, uint16_t &hits) const;
  bool get_tank_position(int slot, uint16_t &x, uint16_t &y) const;
  bool get_tank_info(int slot, int8_t &direction, int8_t &facing, uint16_t &flags) const;
  bool get_projectile(int slot, uint16_t &x, uint16_t &y, int8_t &direction, uint8_t &kind) const;
  // text holds at least 101 bytes.
  void get_chat_line(int index, uint16_t &sender, char *text) const;
  const PlayerSlot *player_slot(int slot) const;
  bool is_remote_slot(int slot) const;
  int used_slot_count() const;

  int first_free_slot() const;
  int first_used_slot() const;
  int slot_of_connection(int c) const;
  int slot_connection(int slot) const;

  // Pushes a line onto the chat history (line 0 is the newest).
  void push_chat_line(const char *text, uint16_t sender);
  // The per-frame parser: applies one chunk received on connection c.
  // An unfinished message at the end of a chunk is kept for c's next chunk.
  void parse_chunk(int c, const uint8_t *data, int n);
  // Forgets the unfinished message kept for connection c, and what the
  // pump knew of its peer's silence and introduction.
  void clear_pending(int c);

  // Host role and admission (host.cpp).
  void start_listening(uint16_t port);
  void admit_connection(int c);
  void drop_connection(int c);
  // The host's word ("ZRNCN") that the newcomer at address has slot; only
  // then does this member take that newcomer's "ZRMN".
  void note_newcomer_announced(int slot, uint32_t address);
  // Per slot: what the host last announced of it (net/door.h).
  DoorNotice door_notices[WIRE_SLOTS];
  // Newcomers turned away at the door, one rate-limited line each.
  DoorLog door_log;
  // The game password's key (net/password.h): hosting, a newcomer gets a
  // slot only once it proved it knows it ("ZRXPASS", "ZRXPROOF"); joining,
  // the answer to such a host. Not set: a game anyone may join.
  PasswordKey password;
  // How long the host waits for a newcomer's proof.
  uint32_t proof_wait_ms = 3000;

  // The kick extension (net/kick.cpp, net/wire.h). Who may remove a
  // player: the host, and in a private game every member, since each
  // proved the password to the host when it came in.
  bool in_private_game() const;
  bool may_order_kicks() const;
  // Removes the player in slot (its address kept out for seconds; ban:
  // a ban rather than a kick's short while): "ZRXKICK" to every copy that
  // talks "kick", the target's first, then its connection closed and its
  // slot freed here. False when this copy may not, or slot is nobody's.
  bool order_kick(int slot, uint32_t seconds, bool ban);
  // The same for a vote that passed: a kick, told as the vote's.
  bool order_voted_kick(int slot);
  // Lifts the ban on address (0: every ban), here and on every copy that
  // talks "kick"; how many this copy lifted.
  int order_unban(uint32_t address);
  // This copy's vote, to every copy that talks "kick".
  void send_vote(const WireVote &vote);
  // The addresses kept out, the same on every copy that talks "kick".
  BanList bans;
  // What the kick extension did, for the feed: a ring written up to
  // kick_news_written, which the link reads on from kick_news_read. The
  // reader's place lives here beside the ring, so that a recording of the
  // state gives a replay the same lines to tell.
  struct KickNews {
    WireKickKind kind;
    uint8_t slot;       // removed, WIRE_SLOTS or more for none
    uint8_t by;         // the slot that ordered it
    uint32_t address;
    uint32_t seconds;
    char name[16];      // the removed player's, as its copy sent it
    uint8_t you;        // this copy was removed
  };
  enum { KICK_NEWS = 8, VOTES_HEARD = 16 };
  KickNews kick_news[KICK_NEWS] = {};
  uint32_t kick_news_written = 0;
  uint32_t kick_news_read = 0;
  // Votes from the other copies, each from the slot that sent it: a ring
  // as the kick news is.
  WireVote votes_heard[VOTES_HEARD] = {};
  uint32_t votes_heard_written = 0;
  uint32_t votes_heard_read = 0;
  // The host removed this copy: the next frame leaves the game for one of
  // this copy's own (move_wanted), and it does not go back to that host
  // until removed_until. removed_kind, removed_seconds: what it was told.
  bool removal_due = false;
  bool removed = false;  // since the last leave, for the link to tell
  WireKickKind removed_kind = WireKickKind::Kick;
  uint32_t removed_seconds = 0;
  // The removal's feed line is owed to the game moved into (its feed
  // begins after the move): told by the link in its first frame.
  bool removal_owed = false;
  uint32_t removed_host = 0;
  uint32_t removed_until = 0;
  // Set by a join that gave a slot after a private game's challenge.
  bool joined_private = false;
  // The last join was refused because this copy's address is banned
  // there, for join_banned_seconds more.
  bool join_banned = false;
  uint32_t join_banned_seconds = 0;

  // Join (join.cpp).
  bool join(const char *server_address_text, uint16_t port, const char *name);
  // The last join failed because the host answered with no place for us (its
  // game is full), not because it could not be reached.
  bool join_turned_away = false;
  // The last join failed at the password: the host asked for one and this
  // copy has none, or the host closed the connection after the answer.
  bool join_needs_password = false;
  bool join_wrong_password = false;
  // The join after the connect: the host's connection (entry host_slot) is
  // Connected already.
  bool join_through_host(uint16_t port, const char *name);
  // The per-frame exchange (exchange.cpp).
  // One frame's exchange in two parts, both once per frame: pump_receive
  // at the frame's start (admissions, departures, everything received,
  // search answers), pump_send after the frame's own steps, so that what
  // the frame changed in the local slot leaves in the same frame (one
  // decision for all connections, then the change flags are cleared).
  // pump() is the two in a row.
  void pump();
  void pump_receive();
  void pump_send();
  void send_state_update(int c);
  void send_hit(int slot);
  void send_powerup_taken();
  void send_chat_line(const char *text);
  // This copy's announcement after its name: its version and extensions.
  void send_announcement(NetEndpoint *e);
  // The answer to a copy's announcement on connection c, "ZRXTALK", sent
  // at the next pump once the connection may be sent to (a newcomer may
  // still be naming its slot or waiting for the host's answers).
  void answer_announcement(int c);
  // The match extension (net/wire.h): whether slot k's copy announced it,
  // and whether every other copy in the game did.
  bool slot_speaks_match(int k) const;
  // A network state fed from a recording has no connections: what its
  // connections said of the match extension is kept here instead (-1:
  // ask the connection, 0 or 1: the recorded answer).
  int8_t speaks_match_said[WIRE_SLOTS];
  bool all_speak_match() const;
  // The further extensions of "ZRXTALK" (net/wire.h): whether slot k's
  // copy named the extension, and whether every other copy in the game did.
  bool slot_talks(int k, uint32_t talk) const;
  bool all_talk(uint32_t talk) const;
  // The slot that keeps the match: the host if it speaks the match, else
  // the lowest slot whose copy does (this copy always does).
  int match_keeper() const;
  // The host's match and new arena, to every copy that speaks them.
  void send_match(const WireMatch &match);
  void send_arena(uint16_t number);
  // The team extension (net/team_exchange.cpp): the keeper's teams, to
  // every copy whose "ZRXTALK" named "team"; the keeper's word as last
  // heard (teams_heard says it came since the link last read it; on the
  // keeper, the teams it sent). A
  // network state fed from a recording keeps what each slot's "ZRXTALK"
  // named in talks_said (-1: ask the connection).
  void send_teams(const WireTeams &teams);
  WireTeams teams = {};
  uint8_t teams_heard = 0;
  int32_t talks_said[WIRE_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1};

  // The ready extension (net/ready_exchange.cpp): this copy's word on the
  // match held, to every copy whose "ZRXTALK" named "ready", and the
  // keeper's hold to them; each slot's word as last heard (ready_said: it
  // said one since it came), and the keeper's hold as last heard
  // (hold_heard says it came since the link last read it); on the keeper,
  // the hold it sent.
  void send_ready(const WireReady &ready);
  void send_hold(const WireHold &hold);
  WireReady ready_heard[WIRE_SLOTS] = {};
  uint8_t ready_said[WIRE_SLOTS] = {};
  WireHold hold = {};
  uint8_t hold_heard = 0;

  // The watch extension (watching.cpp, net/wire.h). The frame loop sets
  // where this copy serves watchers (0: it serves none) and how many; what
  // each other member serves is kept per connection entry.
  uint16_t watch_port = 0;
  uint8_t watch_served = 0;
  uint8_t watch_heard[WIRE_SLOTS] = {};
  // Watchers of the whole game: this copy's and every member's that told.
  int watching_total() const;
  // "ZRXWN" to the members that talk "watch": when the count changed, and
  // every second for those that came since.
  void send_watch_count(uint32_t now);
  uint8_t watch_told = 0;
  uint32_t watch_told_at = 0;
  // A watcher's "ZRXWASK" from query_source, answered while this copy serves.
  void answer_watch_ask(const uint8_t *data, int n);

  // Discovery (discovery.cpp). A search screen starts a search, then calls the matching
  // poll once per pass (each pass reads what arrived and, when there was no
  // answer, repeats the query), then stop_search.
  bool start_broadcast_search(uint16_t port);
  bool start_directed_search(const char *address_text, uint16_t port);
  bool poll_broadcast_search(char *address_out, int capacity, int16_t &port_out);
  bool poll_directed_search(char *address_out, int capacity, int16_t &port_out);
  // (address_out holds capacity + 1 bytes: at most capacity characters and
  // the terminator.)
  void stop_search();
  void send_search_reply(const char *address_text);
  // Every game the pass that found one heard of, in the order heard; the
  // one taken (server_address, game_port, host_slot) is the first
  // next_answer gives with nothing tried. A searcher whose join
  // fails tries the others before it searches again.
  SearchAnswer answers[DOOR_ANSWERS];
  int answer_count;
  // Takes an answer as the game to join.
  void take_answer(const SearchAnswer &answer);

  // One game for the whole room (net/room.h).
  // The "peers" setting: addresses or names, comma-separated, asked
  // directly by every broadcast search and lone-host query besides the
  // broadcast. Names are looked up by resolve_peers (below), once for the
  // whole run: a network state made afresh after a failed join takes the
  // addresses found.
  void set_peers(const uint32_t *addresses, int count);
  // While a broadcast search has found nothing: whether another searcher
  // with a lower address is still asking, so that this one should keep
  // asking instead of hosting.
  bool search_defers_to_lower();
  // A copy that hosts a game with nobody else in it, or coming.
  bool lone_host() const;
  // The pump's part while this copy hosts alone: asks the LAN every few
  // seconds and, from the replies, picks a game to move to.
  void tend_lone_game(uint32_t now);
  // A game was picked: the caller (the frame loop, through its link to the
  // game) moves there with move_to_heard_game, then takes the new game's
  // arena and slot.
  bool move_wanted() const { return move_choice >= 0 || merge_due || removal_due; }
  // Leaves this copy's own empty game and joins the game picked; when the
  // join fails, hosts a game of its own again at once. True when it joined.
  bool move_to_heard_game(const char *name);
  // The step of a merge: leaves this game and joins the one its game moves
  // to; on failure hosts alone and asks the LAN as a dropped copy does.
  bool move_with_game(const char *name);
  // A copy that fell out of its game, and games that merge (rejoin.cpp).
  // Each pump: watches for the game falling apart, remembers who had
  // which slot, asks for other games as the game's answering copy, and
  // times this copy's step of a move.
  void tend_room(uint32_t now);
  // One datagram of the merge extension ("ZRXASK", "ZRXGAME") from source.
  void note_room_datagram(const uint8_t *data, int n, uint32_t source);
  // The slot the host gives a newcomer from address: the one a player from
  // there last had when it is free, else the first free one (-1: full).
  int slot_for_newcomer(uint32_t address) const;
  // Whether slot k's copy announced the merge extension, or that it stays.
  bool slot_speaks_merge(int k) const;
  bool slot_stays(int k) const;
  // The slot that answers for the game: the host if it speaks the merge,
  // else the lowest slot whose copy does (this copy always does).
  int merge_keeper() const;
  // A game that holds a copy of the original protocol or one that stays.
  bool game_anchored() const;
  // A copy started with an address (-s) that never lost its game stays,
  // and so does every copy of a private game: a game it moved into would
  // not know the password, nor would one moving in.
  bool staying() const { return !asks_when_alone || password.set; }
  // The answering copy's word that the game moves ("ZRXMOVE"), from slot s.
  void take_move_order(int s, const uint8_t *data);
  // Closes every connection and frees every slot: no game at all.
  void leave_game();
  // After a join that gave no slot (the game filled up meanwhile, or its
  // host left): this copy hosts a game of its own, which keeps listening
  // for one with room. Nothing when the join gave a slot.
  void host_if_unplaced(uint16_t port);
  // This machine's IPv4 addresses, loopback left out (host order); the count.
  static int interface_addresses(uint32_t *out, int max);
  // A random number below n (n > 0), from a generator of this copy's own.
  uint32_t random_below(uint32_t n);

  NetEndpoint *discovery_sender();
  NetEndpoint *discovery_receiver();
  NetServer *game_server();

  PlayerSlot *slots;
  NetObstacle obstacles[NET_OBSTACLES];
  int16_t powerup_kind;
  uint16_t powerup_x, powerup_y;
  // Set on the host when set_powerup stored a different power-up: the
  // next pump sends it at once, so the players see it gone (or new)
  // without waiting for the keep-alive.
  uint8_t powerup_changed;
  uint8_t powerup_taken;
  // Who reported it taken since the last frame: bit s for slot s.
  uint8_t powerup_from;
  // Asked before a chat line from another player goes onto the history
  // (when set): false drops the line. The owner's rules, not the wire's.
  bool (*chat_gate)(void *owner, int slot);
  void *chat_gate_owner;
  char *chat_lines[NET_CHAT_LINES];
  uint16_t chat_senders[NET_CHAT_LINES];
  // Lines pushed from other players so far (it wraps): what is new in the
  // history is told by this count, not by its buffers, which rotate.
  uint32_t chat_heard;
  uint8_t hit_received;
  // Who the hit came from: 0x80 and the sender's slot, 0 when not known.
  uint8_t hit_from;
  // The host's match as last heard (match_heard says it came since the
  // link last read it; on the keeper, the match it sent), and the new
  // arena it laid out (arena_heard).
  WireMatch match;
  uint8_t match_heard;
  uint16_t arena_number;
  uint8_t arena_heard;
  int max_players;
  uint16_t host_slot;
  uint16_t local_slot;
  char server_address[50];
  uint16_t game_port;
  char own_address[52];
  NetSystem *net;
  int discovery_sender_index;
  int discovery_receiver_index;
  uint16_t broadcast_port;
  int game_server_index;
  uint8_t *scratch;  // NET_CHUNK + 1 bytes
  char query_source[50];
  // How long a bound connection, or a newcomer's that has not named its
  // slot yet, may stay silent before the pump drops it.
  uint32_t quiet_limit_ms;
  // The same for a bound connection whose peer has spoken but not sent
  // its first state update yet.
  uint32_t joining_limit_ms;
  // How long the host holds back its answers after "ZRCAN".
  uint32_t welcome_delay_ms;
  // The millisecond clock the connections' silence and welcome times are
  // read from; a test may put a clock there that ticks on every reading.
  uint32_t (*watch_clock)();
  // Host-order local address the query being answered arrived on, 0 when
  // unknown.
  uint32_t query_arrived_on;

  uint32_t peers[ROOM_PEERS];
  int peer_count;
  HeardSearcher searchers[ROOM_SEARCHERS];
  int searcher_count;
  HeardGame heard_games[ROOM_GAMES];
  int heard_game_count;
  // Lone host: when the next query goes out (0: not planned yet), and
  // until when its replies are read (0: none awaited).
  uint32_t lone_query_at;
  // Set by a broadcast search: a copy that looked on the LAN keeps looking
  // while it hosts alone; one sent to an address (-s) stays put.
  bool asks_when_alone;
  uint32_t lone_replies_until;
  int move_choice;  // index into heard_games, -1 for none
  // The host of the last game a move could not join, left alone until then:
  // one that takes no more players (full meanwhile, or a copy that only
  // ever takes one) is not asked again at every query.
  uint32_t refused_host;
  uint32_t refused_until;
  // Moves to another game so far, and the address of the last one's host.
  uint32_t moves;
  char moved_to[16];
  // What the last move was: a lone host's, a dropped copy's way back, or a
  // step of its whole game's move.
  enum class MoveKind : uint8_t { Lone, Rejoin, Merge };
  MoveKind move_kind;
  // Times this copy's game fell apart around it, and the game's address.
  uint32_t drops;
  char lost_from[16];
  char game_host_text[16];
  // Dropped and not back yet: asks the LAN often.
  bool rejoining;
  DropWatch drop_watch;
  // Set by the link every frame: a match's results show here.
  bool results_showing;
  // The answering copy's queries: the next one, the end of its replies.
  uint32_t room_query_at;
  uint32_t room_replies_until;
  RoomView heard_rooms[ROOM_GAMES];
  int heard_room_count;
  MergeConfirm merge_confirm;
  // This copy's game moves into the game at merge_host: its own step is
  // due at merge_at (merge_due once reached; the frame loop then moves).
  bool merging;
  bool merge_due;
  uint32_t merge_host;
  uint16_t merge_port;
  uint16_t merge_host_slot;
  uint32_t merge_at;
  // Times its game's orders to move were taken (a computer player logs them).
  uint32_t merge_orders;
  int room_players;   // players at the last pump
  uint32_t grew_at;   // when the game last took a player in (0: never)
  uint32_t settled_until;
  MoveBudget move_budget;
  // Per slot: the address of the player who last had it (0: nobody yet).
  uint32_t slot_address[WIRE_SLOTS];
  uint32_t random_state;

 private:
  // Per connection entry: when the pump started watching it, when its peer
  // last sent anything, whether it is a newcomer's connection whose "ZRMN"
  // is still being collected (in pending), whether its peer has sent any
  // byte, whether its peer's first state update has come, and, on the host, whether a newcomer has had "ZRCAN"
  // (at welcome_at) but not the rest of its answers yet.
  struct ConnectionWatch {
    uint8_t watched;
    uint8_t introducing;
    uint32_t heard_at;
    uint8_t updated;
    uint8_t welcoming;
    uint32_t welcome_at;
    uint8_t spoken;
    uint8_t speaks_match;  // its peer announced the match extension
    uint32_t talks;        // the further extensions its "ZRXTALK" named (WireTalk bits)
    uint8_t talk_owed;     // its announcement came: "ZRXTALK" goes out once it may be sent to
    uint8_t held;          // its "ZRMN" waits for the host's word on held_slot
    uint16_t held_slot;
    uint32_t held_since;
    // On the host of a private game: the newcomer has not proved the
    // password yet (since proving_since); it was sent the challenge.
    uint8_t proving;
    uint8_t challenged;
    uint32_t proving_since;
    uint8_t challenge[WIRE_PASS_CHALLENGE_BYTES];
  };
  // The kick extension's side of the parser and of the door (kick.cpp).
  void take_kick(int s, const uint8_t *p);
  void take_vote(int s, const uint8_t *p);
  void apply_kick(const WireKick &kick, int by);
  void tell_kick(const WireKick &kick, int by, const char *name);
  void send_kick(const WireKick &kick);
  // Closes connection c after reading what waits on it: a socket closed
  // with unread bytes is reset, and the reset may lose what was just sent.
  void close_quietly(int c);
  // Leaves the game after the host removed this copy, for one of its own.
  void leave_after_removal();
  // The host's door for a banned newcomer: its greeting is read (into
  // proof_bytes) until its "ZRXTALK" says whether it hears why.
  void begin_barring(int c);
  void take_barred(int c);
  uint8_t barred_[WIRE_SLOTS] = {};
  uint32_t barred_since_[WIRE_SLOTS] = {};
  // A private game's door: the newcomer's first bytes are collected in
  // proof_bytes until its proof is there (or refused).
  void begin_proof(int c);
  void take_proof(int c);
  void refuse_proof(int c, const char *what);
  // The host's part of admission once a newcomer may come in: its slot,
  // "ZRCAN".
  void welcome_newcomer(int c);
  enum { PROOF_BYTES = 256 };
  uint8_t proof_bytes[WIRE_SLOTS][PROOF_BYTES];
  int proof_length[WIRE_SLOTS];
  // Collects a newcomer's "ZRMN" on a member and binds its slot; what
  // follows goes to the parser.
  void take_introduction(int c, const uint8_t *data, int n);
  // A held introduction on c: admits it once the host's word came, closes
  // it when the word says otherwise or never comes in time. True while it
  // still waits.
  bool settle_introduction(int c);
  // Binds slot s to connection c and greets the newcomer; rest (n bytes)
  // is what followed its "ZRMN".
  void admit_introduced(int c, int s, const uint8_t *rest, int n);
  // The pump's reading of one Connected entry, and its silence test.
  void read_connection(int c, uint32_t now);
  // The host's answers after "ZRCAN": "ZROP", "ZRNCN" to the others,
  // "ZRPN"; the pump's update follows in the same frame.
  void finish_welcome(int c);
  // Whether a message may go out on connection c now: it is Connected and
  // its peer is not in the middle of its admission.
  bool can_send_to(int c) const;
  // Binds slot k to connection k, reached at address, and introduces this
  // copy there ("ZRMN", "ZRPN").
  void meet_listed_player(int k, uint32_t address, const char *name);
  // Connects to every player "ZRCAN" lists at once; gives up on those not
  // reached within one connect limit.
  void connect_listed_players(const uint8_t *can, uint16_t port, const char *name);
  void report_taken_ports();
  void send_to_ready_talkers(const uint8_t *out, int n);

  bool poll_search(char *address_out, int capacity, int16_t &port_out, bool directed);
  void send_query(bool directed);
  bool is_own_address(uint32_t address) const;
  // Takes one reply to a lone host's query into heard_games.
  void note_lone_reply(const uint8_t *data, int n, uint32_t replier);
  // Per connection entry: what its peer announced of the merge extension
  // (MERGE_SPEAKS, MERGE_STAYS).
  uint8_t merge_flags[WIRE_SLOTS];
  static uint8_t room_flags_of(const uint8_t *xv);
  void init_room();
  uint32_t own_addresses[ROOM_PEERS];
  int own_address_count;
  bool local_slot_valid() const;

  char chat_storage[NET_CHAT_LINES][WIRE_TEXT_WIDTH + 1];
  // Per connection entry: the unfinished message left at the end of the
  // last chunk, completed by the next one.
  uint8_t (*pending)[WIRE_LONGEST];
  int *pending_length;
  ConnectionWatch *watch;
  // Parser work area: a kept tail followed by one chunk.
  uint8_t *parse_buffer;
};

// The addresses of the "peers" setting's names and dotted addresses, at
// most ROOM_PEERS, in its order; a name that cannot be looked up is left
// out with one line on standard error. Returns how many were found.
int resolve_peers(const char *list, uint32_t out[ROOM_PEERS]);
