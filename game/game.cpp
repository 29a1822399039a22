// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/game.h"
#include "game/key_bindings.h"
#include "game/outcomes.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/clock.h"
#include "support/services.h"

namespace {

// Player colours by slot; the tinted tank and shot sprites use the same.
// The tanks' tints (assets/catalogue.cpp), where the shades are explained.
const int kPlayerRgb[GAME_PLAYERS][3] = {
    {0, 0, 190},     {255, 0, 0},   {135, 255, 135}, {255, 255, 0},
    {255, 255, 255}, {0, 195, 195}, {255, 0, 255},   {128, 128, 128},
};

// No slot yet: one past the table, as the network state says before it
// knows.
constexpr uint16_t NO_SLOT = GAME_PLAYERS + 1;

}  // namespace

// Until a slot is given, local_slot matches no entry of players, so tank() reaches local only
// through a number outside the table.
Game::Game()
    : players(),
      local(),
      obstacles(),
      powerup_kind(POWERUP_NONE),
      powerup_x(0),
      powerup_y(0),
      server_address(),
      server_port(0),
      local_slot(NO_SLOT),
      host_slot(NO_SLOT),
      remote(),
      roster(),
      chat(),
      hit_received(0),
      powerup_taken(0),
      shared_powerup{POWERUP_NONE, 0, 0, 0},
      chat_sent(),
      fire_latch(),
      computer(),
      ignores_hits(),
      outcomes(nullptr),
      computer_input(nullptr),
      offline(false),
      headless(false),
      rules_time(0),
      chat_line(),
      notice(),
      notice_count(0),
      notice_until(0),
      notice_alone_only(false) {
  // Set at once so that the pointer is not left null; start_practice puts the offline outcomes in
  // its place.
  outcomes = &unsent_outcomes();
  // A zero here would name slot 0 as the sender of lines nobody has sent.
  for (uint16_t &sender : chat.senders) sender = NO_SLOT;
  std::snprintf(server_address, sizeof server_address, "%s", "0.0.0.0");
  server_port = 0;
  for (int i = 0; i < GAME_PLAYERS; ++i) {
    // makecol packs for the colour depth in use, so the depth has to be set before a Game is
    // built.
    players[i].colour = makecol(kPlayerRgb[i][0], kPlayerRgb[i][1], kPlayerRgb[i][2]);
  }
  // This draws from rand(), so a seed meant to fix the layout must be set before construction.
  lay_out_obstacles();
  powerup_kind = POWERUP_NONE;
}

Game::~Game() = default;

void Game::lay_out_obstacles() {
  // The order of the rand() calls fixes the layout a seed gives.
  int count = std::rand() % GAME_OBSTACLES;
  // count is at most GAME_OBSTACLES - 1, so at least one entry is always absent. Absent entries
  // draw no random numbers and keep their old x and y, so present must be checked first.
  for (int i = 0; i < GAME_OBSTACLES; ++i) {
    Obstacle &o = obstacles[i];
    if (i < count) {
      // x falls in 37..572 and y in 37..472.
      o.x = static_cast<uint16_t>(std::rand() % 536 + 37);
      o.y = static_cast<uint16_t>(std::rand() % 436 + 37);
      o.present = 1;
      o.sprite = static_cast<uint8_t>(std::rand() % 9 + 1);
    } else {
      o.present = 0;
      o.sprite = 0;
    }
  }
}

// The local player's tank lives in local, not in players[local_slot]. A number outside the table
// also gives local: with local_slot 3, both tank(3) and tank(-1) do.
Tank &Game::tank(int slot) {
  if (slot < 0 || slot >= GAME_PLAYERS || slot == local_slot) return local;
  return players[slot];
}

const Tank &Game::tank(int slot) const {
  if (slot < 0 || slot >= GAME_PLAYERS || slot == local_slot) return local;
  return players[slot];
}

bool Game::slot_in_play(int slot) const {
  if (slot < 0 || slot >= GAME_PLAYERS) return false;
  return slot == local_slot || computer[slot] || remote[slot];
}

void Game::reset_tank(int slot, uint32_t now) {
  Tank &t = tank(slot);
  t.move_dir = DIR_NONE;
  t.facing = static_cast<int8_t>(std::rand() % 4 + 1);
  t.shot_x = t.shot_y = 0;
  t.shot_kind = SHOT_NONE;
  t.shots = 0;
  t.hits = 0;
  // Out of the field while its spawn is chosen, so that the tank keeps
  // clear of the others and not of where it stood itself.
  t.flags = 0;
  const SpawnPoint spawn = choose_spawn_point();
  t.x = spawn.x;
  t.y = spawn.y;
  start_spawn_protection(slot, now);
  // tank() accepts a slot outside the table but fire_latch has no entry for one, and start_play
  // can pass such a local_slot.
  if (slot >= 0 && slot < GAME_PLAYERS) fire_latch[slot] = false;
}

void Game::start_practice(int computers, uint32_t now) {
  offline = true;
  outcomes = &offline_outcomes();
  // This copy hosts its own game.
  local_slot = 0;
  host_slot = 0;
  if (computers < 0) computers = 0;
  if (computers > GAME_PLAYERS - 1) computers = GAME_PLAYERS - 1;
  // Slot 0 is the local player's. With computers at 3, slots 1 to 3 get bots and the rest are
  // cleared, which drops bots left from an earlier call.
  for (int s = 1; s < GAME_PLAYERS; ++s) {
    computer[s] = s <= computers;
    if (!computer[s]) continue;
    std::snprintf(players[s].name, sizeof players[s].name, "Bot %d", s);
    reset_tank(s, now);
  }
}

// The time starts 20 seconds ahead of the clock and wraps with it as an unsigned 32-bit number.
uint32_t Game::game_time() const { return g_clock->elapsed_ms() + 20000u; }

void Game::take_name(const char *player_name) {
  std::snprintf(local.name, sizeof local.name, "%s", player_name ? player_name : "");
}

void Game::start_play(uint32_t now) {
  chat_line[0] = '\0';
  for (bool &latch : fire_latch) latch = false;
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    if (runs_slot(s)) reset_tank(s, now);
  }
  // A watcher's local tank is blanked. Otherwise the local tank is reset here only if the loop has
  // not done it, since a second reset would draw new random numbers and move its spawn.
  if (watcher) {
    local = Tank{};
  } else if (!runs_slot(local_slot)) {
    reset_tank(local_slot, now);
  }
  powerup_kind = POWERUP_NONE;
}

// Takes one key in Allegro's readkey form, the character in the low byte and the scancode above
// it. Returns true only when Enter sends a line that is not empty; the text is then in chat_sent
// until the next one overwrites it.
bool Game::edit_chat_line(int key) {
  if (key == CHAT_KEY_OPEN) {
    chat_open = true;
    return false;
  }
  const int c = key & 0xff;
  size_t length = std::strlen(chat_line);
  if (c == 27 && chat_open) {
    chat_line[0] = '\0';
    chat_open = false;
    return false;
  }
  // Enter closes the chat even when the line is empty and nothing is sent.
  if (c == 13) chat_open = false;
  if (c == 8 && length > 0) chat_line[--length] = '\0';
  // The low byte is masked off, so Delete is known by its scancode whatever character comes with
  // it.
  if ((key & ~0xff) == (KEY_DEL << 8)) {
    chat_line[0] = '\0';
    length = 0;
  }
  bool sent = false;
  if (c == 13 && length > 0) {
    // The whole buffer is copied, terminator included, so chat_line must be at least as large as
    // chat_sent.
    std::memcpy(chat_sent, chat_line, sizeof chat_sent);
    chat_line[0] = '\0';
    length = 0;
    sent = true;
  }
  // Only printable ASCII is added. The terminator lands at most at index CHAT_LINE_MAX, so the
  // buffer needs one byte more than that limit.
  if (c >= 32 && c <= 126 && length < CHAT_LINE_MAX) {
    chat_line[length] = static_cast<char>(c);
    chat_line[length + 1] = '\0';
  }
  return sent;
}
