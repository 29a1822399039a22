// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// How copies started together end up in one game, decided from what each
// hears on the LAN alone: no message beyond the search and its reply.
// Searchers hear each other's queries, and the lowest address among them
// hosts while the others keep asking until it answers. A copy that hosts
// alone keeps asking and moves to a game it hears that has room, under a
// rule that lets no two lone copies swap places. Addresses are host-order
// IPv4 numbers.
#include <cstdint>

constexpr int ROOM_SEARCHERS = 32;  // other searchers remembered
constexpr int ROOM_GAMES = 8;       // games heard in one round of replies
constexpr int ROOM_MEMBERS = 8;     // repliers told apart per game
constexpr int ROOM_PEERS = 8;       // "peers" addresses asked directly
// A searcher is "still searching" while its queries keep coming, one every
// pass of about a quarter second; this much silence means it has stopped
// (it hosts now, or joined a game).
constexpr uint32_t ROOM_SEARCHER_QUIET_MS = 1000;
// How long past its own deadline a searcher waits for a lower one to host
// at most (that one started up to a second later and may wait its own
// three seconds); then it hosts anyway and the lone-host rule sorts it out.
constexpr uint32_t ROOM_SEARCH_GRACE_MS = 4000;
// A lone host asks again every this many milliseconds plus a random part,
// and reads the replies for this long before it decides.
constexpr uint32_t ROOM_LONE_QUERY_MS = 2500;
constexpr uint32_t ROOM_LONE_QUERY_RANDOM_MS = 1000;
constexpr uint32_t ROOM_REPLY_WINDOW_MS = 400;
// A game that would not take this copy is not tried again for this long.
constexpr uint32_t ROOM_REFUSED_MS = 30000;

// Another copy that was heard searching.
struct HeardSearcher {
  uint32_t address;
  uint32_t last_heard;  // ms
};

// A game heard in replies: every member of a game that has room answers a
// query, each naming the host, so the distinct repliers are its players.
struct HeardGame {
  uint32_t host;
  uint16_t port;
  uint16_t host_slot;
  int members;
  uint32_t repliers[ROOM_MEMBERS];
};

// Whether this searcher is the one to host among the searchers it heard
// within the last ROOM_SEARCHER_QUIET_MS before now: true when none of
// them has a lower address than its own. own_for[i] is this copy's
// address toward searcher i (see game_to_move_to).
bool lowest_searcher(const uint32_t *own_for, const HeardSearcher *heard, int count, uint32_t now);

// Remembers the searcher at address heard at now; false when the table is
// full of others heard more recently.
bool note_searcher(HeardSearcher *heard, int &count, uint32_t address, uint32_t now);

// Adds one reply (the host it names, its port and slot, and who sent it)
// to the games heard; a second reply from the same replier counts once.
void note_reply(HeardGame *games, int &count, uint32_t host, uint16_t port, uint16_t host_slot,
                uint32_t replier);

// The game a copy should move to, or -1 to stay. Only a copy alone in its
// own game (own_players 1) moves, and only to a game with more players
// than its own, or to one of the same size (a lone host like itself)
// whose host address is lower: two lone copies can then never move to each
// other. Among the games allowed, the biggest, then the lowest host.
// own_for(i) is the address this copy has toward game i's host (on a
// machine with several networks, the one on that network).
int game_to_move_to(const uint32_t *own_for, int own_players, const HeardGame *games, int count);

// --- A game that fell apart, and two games on one LAN ---
// Departures this close together are one fall: a copy that had company and
// lost all of it within this time was dropped (its cable, a frozen process,
// a switch), not left one by one.
constexpr uint32_t ROOM_DROP_WINDOW_MS = 5000;
// A dropped copy asks the LAN this often (plus a random spread), so that it
// is back within a few seconds of the network.
constexpr uint32_t ROOM_REJOIN_QUERY_MS = 800;
constexpr uint32_t ROOM_REJOIN_QUERY_RANDOM_MS = 500;
// A game that would not take a dropped copy is tried again this soon.
constexpr uint32_t ROOM_REJOIN_REFUSED_MS = 3000;
// A game's answering copy asks for other games this often (plus a random
// spread).
constexpr uint32_t ROOM_MERGE_QUERY_MS = 1500;
constexpr uint32_t ROOM_MERGE_QUERY_RANDOM_MS = 1000;
// A game that took players in this recently counts as busy: a move into it
// may be under way, and its size is still changing.
constexpr uint32_t ROOM_BUSY_MS = 5000;
// A copy that moved with its game does not move again for this long.
constexpr uint32_t ROOM_SETTLE_MS = 10000;
// The players of a moving game go one by one, this far apart.
constexpr uint32_t ROOM_MOVE_STEP_MS = 700;
// At most this many moves with a game within the window: a room whose
// games keep changing cannot keep a copy moving.
constexpr int ROOM_MOVES_KEPT = 4;
constexpr uint32_t ROOM_MOVES_WINDOW_MS = 120000;

// A game as its answering copy describes it ("ZRXGAME"), or this copy's own.
struct RoomView {
  uint32_t host;
  uint16_t port;
  uint16_t host_slot;
  int players;
  bool anchored;  // holds a copy of the original protocol or one that stays
  bool busy;      // moving out, or took players in moments ago
  bool results;   // a match's results show
};

// The game this copy's game should move into, or -1 to stay. Only a game of
// two or more that is not anchored, busy or showing results moves (a lone
// host has its own rule, game_to_move_to), and only into a game on its own
// port that is neither busy nor showing results and that has room for all
// of its players. Among those: a game that is anchored (with two players or
// more: a copy that hosts alone and stays draws nobody), then a bigger
// one, then one of the same size whose host address is lower. Sizes and
// addresses compare the same way from both ends, so of two games only one
// may pick the other. own_for[i] is this copy's address toward game i's host.
int room_to_merge_into(const RoomView &own, const uint32_t *own_for, const RoomView *heard, int count);

// A game moves only when two rounds of replies in a row picked the same
// game: a reply from a game whose size was changing cannot start a move.
struct MergeConfirm {
  uint32_t host;
  uint16_t port;
};
// Takes this round's pick (host 0: none); true when it repeats the last.
bool merge_confirmed(MergeConfirm &confirm, uint32_t host, uint16_t port);

// The times of this copy's last moves with a game.
struct MoveBudget {
  uint32_t at[ROOM_MOVES_KEPT];
  int count;
};
bool move_budget_allows(const MoveBudget &budget, uint32_t now);
void move_budget_note(MoveBudget &budget, uint32_t now);

// Watches how many others share this copy's game, frame by frame.
struct DropWatch {
  int others;                // at the last step
  uint32_t run_began;        // the first departure of the latest run
  uint32_t last_departure;   // 0: none yet
};
// Takes the count of others now; true when this step left the copy alone
// and every departure of the run that did so came within ROOM_DROP_WINDOW_MS.
bool drop_watch_step(DropWatch &watch, int others, uint32_t now);
