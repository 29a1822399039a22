// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The game record: everything this copy knows about the running game, and
// the rules that play it. It neither draws nor sends: the frame loop reads
// the network into it and publishes it back, and the screen draws from it.
#include <cstdint>

#include "game/match.h"
#include "game/news.h"
#include "game/ready.h"
#include "game/standings.h"
#include "game/teams.h"

class RuleOutcomes;
class ComputerInput;
struct TankInput;

// Directions of move_dir, facing and shot_dir.
enum {
  DIR_NONE = 0,
  DIR_NORTH = 1,
  DIR_WEST = 2,
  DIR_EAST = 3,
  DIR_SOUTH = 4,
};

// Tank flag bits; the effect bits double as power-up kinds.
enum : uint16_t {
  TANK_ALIVE = 0x001,
  TANK_SUPER_SPEED = 0x008,
  TANK_ROCKET = 0x010,
  TANK_BULLETPROOF = 0x020,
  TANK_INVISIBLE = 0x040,
  TANK_SLUG_SPEED = 0x080,
  TANK_REVERSE_CONTROLS = 0x100,
};

// No power-up on the field (never a tank flag).
constexpr int16_t POWERUP_NONE = 4;

// Shot kinds: bit 0 a shell, bit 1 a rocket.
enum : uint8_t {
  SHOT_NONE = 0,
  SHOT_BULLET = 1,
  SHOT_ROCKET = 2,
};

enum {
  GAME_PLAYERS = 8,     // players table entries, one per network slot
  GAME_OBSTACLES = 15,  // obstacle table entries
  CHAT_LINE_MAX = 75,   // characters the player may type into one chat line
};

// One tank with its shot: the layout of every players-table entry and of
// the local tank. Starts zero-filled.
struct Tank {
  char name[16];
  uint16_t shots;
  uint16_t hits;
  uint16_t net_x, net_y;
  double x, y;
  int8_t move_dir;
  int8_t facing;
  uint16_t flags;
  uint32_t death_time;
  uint32_t effect_time;
  uint16_t shot_net_x, shot_net_y;
  double shot_x, shot_y;
  int8_t shot_dir;
  uint8_t shot_kind;
  int colour;  // players table only; the local tank uses its slot's entry
};

// A slot's name as the network shows it; a slot nobody uses has none.
struct SlotName {
  bool used;
  char name[16];
};

// The chat history, newest line first, and how many lines came from other
// players so far (it wraps): what is new is told by that count.
struct ChatHistory {
  enum { LINES = 10, WIDTH = 100 };
  char lines[LINES][WIDTH + 1];
  uint16_t senders[LINES];  // a sender outside 0..7 marks an empty line
  uint32_t heard;
};

// The power-up as this copy shares it with the others: the host's rules
// store theirs here, everyone else's read the host's from here. changed
// says the host's rules stored a different one since it was read in.
struct SharedPowerup {
  int16_t kind;
  uint16_t x, y;
  uint8_t changed;
};

struct Obstacle {
  uint8_t present;  // bit 0: the entry holds an obstacle
  uint8_t sprite;   // picture 1..9, sprite "obstacle%i"
  uint16_t x, y;    // centre
};

class Game {
 public:
  // Needs the colour depth set (makecol) and rand() seeded; consumes rand()
  // for the obstacle layout.
  Game();
  ~Game();
  Game(const Game &) = delete;
  Game &operator=(const Game &) = delete;

  Tank players[GAME_PLAYERS];
  Tank local;
  Obstacle obstacles[GAME_OBSTACLES];
  int16_t powerup_kind;
  uint16_t powerup_x, powerup_y;
  char server_address[1024];
  int16_t server_port;
  // This copy's slot and the host's: none (GAME_PLAYERS + 1) until the
  // connection step, both 0 for a copy that hosts.
  uint16_t local_slot;
  uint16_t host_slot;
  // Slots of the players connected from elsewhere.
  bool remote[GAME_PLAYERS];
  SlotName roster[GAME_PLAYERS];
  ChatHistory chat;
  // This frame's news: the own tank was hit elsewhere; someone took the
  // power-up (on the host).
  uint8_t hit_received;
  uint8_t powerup_taken;
  SharedPowerup shared_powerup;
  // What just happened, as the frame code found it (game/news_watch.h).
  News news;
  // The last line edit_chat_line() handed out to be sent.
  char chat_sent[CHAT_LINE_MAX + 1];

  // Kept across frames, one per slot: fire() sets a slot's latch when it
  // fires and clears it in the first frame without fire input. The local
  // tank's latch is the one of its slot.
  bool fire_latch[GAME_PLAYERS];
  // Slots whose tanks this copy runs for the computer player: the other
  // tanks of a practice game. Their tanks live in players[] and move by the
  // same rules as the local one.
  bool computer[GAME_PLAYERS];
  // Players whose tanks have kept playing through hits this copy gave
  // them (fair/claims.h): marked on the panel and in results.csv.
  bool ignores_hits[GAME_PLAYERS];

  // The tank of a slot: the local tank for this copy's own slot, else the
  // players-table entry. Slots outside the table give the local tank.
  Tank &tank(int slot);
  const Tank &tank(int slot) const;
  // A slot whose tank takes part in the fight here: this copy's own, a
  // connected player's or a computer player's.
  bool slot_in_play(int slot) const;
  // Where kills and pick-ups go: the network by default, the victim's tank
  // directly in a practice game.
  RuleOutcomes *outcomes;
  // Decides the computer slots' input each frame; none by default.
  ComputerInput *computer_input;
  // A practice game: no network at all, this copy hosts and runs the
  // computer tanks in slots 1..computers, named after their slot.
  bool offline;
  void start_practice(int computers, uint32_t now = 0);
  // A copy without display, keyboard or sound (a computer player on the
  // network): run() draws nothing and reads no key.
  bool headless;
  // Puts a slot's tank on a fresh spawn point, alive, protected, unscored.
  void reset_tank(int slot, uint32_t now);
  // The time of the frame the rules last ran in.
  uint32_t rules_time;
  char chat_line[CHAT_LINE_MAX + 1];
  // Chat mode's open chat line (key_bindings.h): CHAT_KEY_OPEN opens it,
  // Enter closes it, Escape cancels it.
  bool chat_open = false;

  // The player's name into the local tank, at the connection step.
  void take_name(const char *player_name);
  // The slot of the local tank and the host's, as set by a practice game
  // or read in from the network.
  bool hosting() const { return local_slot == host_slot; }
  // Before the first frame: every tank this copy runs, and the local tank
  // even before a slot is known (a copy that never joined), takes the
  // field; no power-up is out and no fire input is held.
  void start_play(uint32_t now);

  // A few lines the panel shows in its free space until notice_until (game
  // time): how others reach a copy that hosts because nobody answered, or
  // which game a lone copy moved to.
  enum { NOTICE_LINES = 8, NOTICE_MS = 12000 };
  char notice[NOTICE_LINES][32];
  int notice_count;
  uint32_t notice_until;
  bool notice_alone_only;  // shown only while nobody else is in the game
  // Clock milliseconds plus 20000; every rule timestamp is in this time.
  uint32_t game_time() const;

  // Chat line editing for one key from readkey(); true when Enter asks to
  // send the line: it is then in chat_sent, and the chat line is empty.
  bool edit_chat_line(int key);

  // Watchers of the game (net/watch.h), set each frame from the network.
  uint16_t watching = 0;
  // This copy watches (app/watch_session.h): it has no tank at all, not
  // even a hidden one, so nothing of the game can happen to it; the arena
  // shows whatever the local tank does.
  bool watcher = false;

  // The match being played (game/match.h); the host's settings give its
  // limits, and every copy's record follows the host's.
  Match match;
  // The slot whose copy keeps the match, set each frame from the network:
  // the host when it speaks the match, else the lowest slot whose copy
  // does, since a copy of the original protocol that became host knows
  // nothing of matches. -1 (practice): whoever hosts.
  int match_keeper = -1;
  bool keeps_match() const { return match_keeper < 0 ? hosting() : match_keeper == local_slot; }
  // Whether the keeper's word has reached this copy since it joined its
  // game: until then its own match is only a guess, counts nothing and
  // writes no results. Cleared at every join and move.
  bool match_heard = false;
  bool match_known() const { return keeps_match() || match_heard; }
  // Set each frame from the network: the slots whose copies reset their
  // own totals at a new match (they speak the match).
  bool speaks_match[GAME_PLAYERS] = {};
  // The host's match step, once a frame after the rules: counts time, ends
  // the match (wall: seconds since 1970 now) and, when the results have
  // been shown long enough, starts the next one. Elsewhere only counts
  // time; the host's word comes through follow_match.
  void run_match(uint32_t now, uint32_t dt, uint32_t wall);
  // Each slot's hits and shots in this match.
  uint16_t match_hits(int slot) const;
  uint16_t match_shots(int slot) const;
  // Not the host: takes the host's view of the match (its table too when
  // it shows results); a new match number resets the tanks this copy runs.
  // While the match is played, host.table holds the keeper's running
  // counts, from which a copy that comes in mid-match takes the others'
  // bases.
  void follow_match(const Match &host, uint32_t now);
  void take_bases_from(const Match &host);
  // Ends the match: the final table, the results phase.
  void end_match(uint32_t wall);
  // A random arena into obstacles (consumes rand()).
  void lay_out_obstacles();
  // Set each frame by whoever joins the game to the network: whether the
  // host may lay out a new arena at a new match (every copy in the game
  // can take one). new_arena says one was laid out or taken in, until the
  // frame loop has repainted and the network has sent it.
  bool new_arena_allowed = false;
  bool new_arena = false;
  // A new match: the tanks this copy runs start from nothing on a fresh
  // spawn, the others' totals become the new base.
  void start_match(uint16_t number, uint32_t now);
  // The tanks this copy runs start from nothing on a fresh spawn, the
  // others' totals become the base.
  void restart_tanks(uint32_t now);

  // Team deathmatch (game/teams.h). The keeper decides the teams: its
  // "teams" setting asks for them, and they are on while every copy in the
  // game can play them (teams_allowed, set each frame from the network;
  // always in practice). Elsewhere the keeper's word comes in through
  // follow_teams.
  Teams teams;
  bool teams_allowed = true;
  // Set each frame from the network: the slots whose copies said they
  // speak teams (this copy's own and the computer's always). Only those
  // are put on a team, so that a newcomer of the original protocol, in
  // the moment before it counts against teams, is nobody's teammate.
  bool team_ready[GAME_PLAYERS] = {true, true, true, true, true, true, true, true};
  // The keeper's step, once a frame from run_match: mode, newcomers placed,
  // leavers' hits kept, the balance after a leave, the scores.
  void tend_teams();
  void follow_teams(const Teams &keeper);
  bool teammates(int a, int b) const { return teams.teammates(a, b); }
  // Ready mode (game/ready.h): the keeper holds each match until every
  // player is ready, its "ready" setting asking for it; elsewhere the
  // keeper's word comes in through follow_ready. Never in practice.
  ReadyStart ready;
  // Set each frame from the network: what each other copy said of its
  // player's readiness, for the keeper to count.
  ReadyVoice ready_voice[GAME_PLAYERS] = {};
  // The match this copy's player pressed R for (0: none yet).
  uint16_t ready_pressed = 0;
  // Whether this copy's player is ready for the match held: pressed R for
  // it, or is a computer player.
  bool local_ready() const;
  // A chat key while a match waits: R with the chat line empty (or the
  // ready key of chat mode) says this copy's player is ready, and is
  // taken; any other key is the chat line's.
  bool take_ready_key(int key);
  // The keeper's step while a match is held (from run_match); begins the
  // match when the countdown is over.
  void tend_ready(uint32_t now, uint32_t dt);
  // Not the keeper: takes the keeper's hold; when it lets the match held
  // begin, the tanks this copy runs start it afresh.
  void follow_ready(const ReadyStart &keeper, uint32_t now);
  // The host's /start: false when no match waits here to be started.
  bool ask_start();
  // While a match is held nobody fires: clears every fire input.
  void hold_fire(TankInput *inputs) const;
  // The held match begins: its full time, every tank this copy runs afresh,
  // the others' totals as the base, as at a new match but on the same arena.
  void begin_held_match(uint32_t now);
  // The evening's standings over every match in results.csv (counted
  // again by the frame loop after each match this copy writes), and
  // whether the player holds Tab for them this frame.
  Standings standings;
  bool standings_shown = false;
  // The organiser's tools, on the keeper (game/teams.h): false when this
  // copy does not keep the match or teams are not on.
  bool shuffle_teams(uint32_t seed);
  bool swap_teams(int a, int b);
  bool lock_teams(bool held);
  // ---- BEGIN rules block (movement, collisions, weapons, power-ups,
  // controls). Maintained by the rules helper; keep edits out of it. ----
  // --- rules: movement, weapons, power-ups ---
  struct SpawnPoint {
    uint16_t x;
    uint16_t y;
  };

  // Movement and collisions of a slot's tank and shot, for the tanks this
  // copy runs (its own and the computer's); remote tanks stand where their
  // owner last said, remote shots are carried forward between updates.
  // Masks come from g_sprites.
  void move_tank(int slot, uint32_t dt, uint32_t now);
  void keep_in_arena(int slot);
  void move_shot(int slot, uint32_t dt);
  // What the network last said of a remote player's tank and shot.
  struct RemoteReport {
    int8_t move_dir, facing;
    uint16_t flags;
    uint16_t x, y;
    uint16_t shot_x, shot_y;
    int8_t shot_dir;
    uint8_t shot_kind;
  };
  void update_remote(int i, uint32_t dt, const RemoteReport &report);
  bool tank_hits_obstacle(int slot) const;
  // Whether slot's tank, moving in dir (its shape) with its centre at
  // (x, y), would touch an obstacle: a place another copy reports.
  bool tank_touches_obstacle_at(int slot, int8_t dir, double x, double y) const;
  bool tank_hits_powerup(int slot) const;
  bool shot_hits_obstacle(int slot) const;
  int shot_hits_tank(int slot) const;  // slot hit, or -1
  SpawnPoint choose_spawn_point() const;

  // Weapons, hits, death, respawn and power-ups of a slot's tank.
  void fire(int slot, bool pressed);
  // Ends a shot that hit a tank and counts the hit; returns the victim
  // when the hit kills (not Bulletproof against a shell), else -1. The
  // caller hands the victim to outcomes.
  int score_shot(int slot);
  void take_hit(int slot, uint32_t now);
  void respawn_if_due(int slot, uint32_t now);
  // Alive and Bulletproof for the first 3000 ms after now.
  void start_spawn_protection(int slot, uint32_t now);
  void exchange_powerup();
  // On the host: stores the power-up to be shared (elsewhere nothing).
  void share_powerup(int16_t kind, uint16_t x, uint16_t y);
  void pick_up_powerup(int slot, uint32_t now);
  void end_effects(int slot, uint32_t now);

  // The same for the local tank.
  void move_local_tank(uint32_t dt, uint32_t now);
  void keep_tank_in_arena();
  void move_local_shot(uint32_t dt);
  bool tank_hits_obstacle() const;
  bool tank_hits_powerup() const;
  bool shot_hits_obstacle() const;
  int shot_hits_tank() const;
  void fire(bool pressed);
  void score_shot();  // and hands a kill to outcomes
  void take_hit(uint32_t now);
  void respawn_if_due(uint32_t now);
  void start_spawn_protection(uint32_t now);
  void pick_up_powerup(uint32_t now);
  void end_effects(uint32_t now);

  // A slot whose tank this copy moves: its own, or a computer player's.
  bool runs_slot(int slot) const;
  // The frame's rules before its input: a hit reported from elsewhere,
  // respawns, the power-up's exchange with the host.
  void begin_frame_rules(uint32_t now);
  // The frame's rules after its input, inputs[slot] for every slot this
  // copy runs: each tank steers, moves, takes a power-up, loses an ended
  // effect, stays inside and moves its shot; then every shot is judged,
  // the kills go to outcomes, and the tanks fire.
  void run_rules(uint32_t now, uint32_t dt, const TankInput *inputs);
  // --- end rules ---
  // ---- END rules block ----
};
