// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The game record: everything this copy knows about the running game, the
// frame loop that plays it and the drawing entry points that show it.
#include <cstdint>

struct BITMAP;
class NetState;
class DirtyRects;
class TextLayer;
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

// A position as the network carries it: truncated toward zero to whole
// pixels, and wrapped to 16 bits when off the field (-3.7 goes as 65533).
uint16_t wire_coordinate(double v);

struct Obstacle {
  uint8_t present;  // bit 0: the entry holds an obstacle
  uint8_t sprite;   // picture 1..9, sprite "obstacle%i"
  uint16_t x, y;    // centre
};

class Game {
 public:
  // Needs the colour depth set (makecol) and rand() seeded; consumes rand()
  // for the obstacle layout. Creates the dirty list and an 8-slot NetState.
  Game();
  // Destroys the network state (closing its sockets) first.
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
  NetState *net;      // owned
  DirtyRects *dirty;  // owned
  // The chat and panel texts the back buffer shows, so that a frame in which
  // they say the same leaves them alone; owned. Null: every frame draws
  // them afresh (the plain rebuild the tests compare against).
  TextLayer *shown_text;
  TextLayer *next_text;  // owned; this frame's, laid out before drawing

  // Kept across frames, one per slot: fire() sets a slot's latch when it
  // fires and clears it in the first frame without fire input. The local
  // tank's latch is the one of its slot.
  bool fire_latch[GAME_PLAYERS];
  // Slots whose tanks this copy runs for the computer player: the other
  // tanks of a practice game. Their tanks live in players[] and move by the
  // same rules as the local one.
  bool computer[GAME_PLAYERS];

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

  // The connection step's share of the record: the player's name into the
  // local tank, and the arena of the game joined (or hosted) from the
  // network state's obstacle table.
  void take_connection(const char *player_name);
  // A network state as the record had before its search, with the record's
  // own arena, in place of one whose join failed (closing every connection
  // that join made), so that the next search and join start clean.
  void renew_network();

  // A few lines the panel shows in its free space until notice_until (game
  // time): how others reach a copy that hosts because nobody answered, or
  // which game a lone copy moved to.
  enum { NOTICE_LINES = 8, NOTICE_MS = 12000 };
  char notice[NOTICE_LINES][32];
  int notice_count;
  uint32_t notice_until;
  bool notice_alone_only;  // shown only while nobody else is in the game
  // This copy hosts because its search found nobody: the notice lists
  // this machine's addresses and the line others type to join it.
  void note_hosting_alone(uint32_t now);
  // The network picked a game for this copy, which hosts alone: moves
  // there (or, should that fail, hosts afresh) and takes the new arena
  // and slot, the computer's tank moving with the player's.
  void take_move(uint32_t now);

  // The main loop, paced to fps frames a second (0: as fast as it can).
  // Returns true when the player left with Escape, false when the window's
  // close button ended it (start-up tears down either way).
  bool run(int fps);
  // Clock milliseconds plus 20000; every rule timestamp is in this time.
  uint32_t game_time() const;
  // Saves the picture on the screen to the first free "screen%05d.bmp",
  // taken from the 800x600 back buffer it is copied from: the screen may
  // show it enlarged.
  void take_screenshot(BITMAP *picture);

  // Drawing: read-only on the record, into the back buffer, reporting every
  // drawn area to the dirty list.
  void draw_playfield(BITMAP *back);
  void draw_status_panel(BITMAP *back);
  void draw_rankings(BITMAP *back);
  // One frame's whole picture: backdrop, chat lines and chat line, the
  // playfield or the rankings, the status panel. Does not flush. The
  // backdrop is put back only where the frames before drew (see
  // DirtyRects::restore), and the texts are left as they are while they
  // say the same (see TextLayer); the picture is the same as from scratch.
  void draw_frame(BITMAP *back, BITMAP *backdrop);
  void draw_field_or_rankings(BITMAP *back);
  // Builds the game screen's unchanging background; null when out of memory.
  static BITMAP *create_backdrop(int w, int h);

  // Chat line editing for one key from readkey(); true when Enter asks to
  // send the line (the caller sends it, then empties the line).
  bool edit_chat_line(int key);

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
  void update_remote(int i, uint32_t dt);
  bool tank_hits_obstacle(int slot) const;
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

// The window's close button. Allegro calls its callback from its own
// thread; every screen's loop polls close_requested() and returns.
// install_close_button() may be called any number of times.
void install_close_button();
bool close_requested();
// Asks every screen's loop to end as the close button does; safe to call
// from a signal handler.
void request_close();
// A full screen that comes back from another program has lost its
// picture, and the frames copy only what changes; so coming back asks the
// game loop to draw and copy the whole picture once.
void install_switch_in_repaint();
bool take_repaint_request();
