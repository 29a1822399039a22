// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/game.h"
#include "game/outcomes.h"

#include <allegro.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/net_state.h"
#include "shell/clock.h"
#include "shell/services.h"
#include "ui/dirty_rects.h"
#include "ui/text_layer.h"

namespace {

// Player colours by slot; the tinted tank and shot sprites use the same.
const int kPlayerRgb[GAME_PLAYERS][3] = {
    {0, 0, 255},   {255, 0, 0},     {0, 255, 0},   {255, 255, 0},
    {255, 255, 255}, {0, 255, 255}, {255, 0, 255}, {128, 128, 128},
};

std::atomic<bool> g_close_requested{false};

void on_close_button() { g_close_requested = true; }

std::atomic<bool> g_repaint_requested{false};

void on_switch_in() { g_repaint_requested = true; }

}  // namespace

Game::Game()
    : players(),
      local(),
      obstacles(),
      powerup_kind(POWERUP_NONE),
      powerup_x(0),
      powerup_y(0),
      server_address(),
      server_port(0),
      net(nullptr),
      dirty(nullptr),
      shown_text(nullptr),
      next_text(nullptr),
      fire_latch(),
      computer(),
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
  outcomes = &network_outcomes();
  std::snprintf(server_address, sizeof server_address, "%s", "0.0.0.0");
  server_port = 0;
  // The order of the rand() calls fixes the layout a seed gives.
  int count = std::rand() % GAME_OBSTACLES;
  dirty = new DirtyRects();
  shown_text = new TextLayer();
  next_text = new TextLayer();
  net = new NetState(GAME_PLAYERS);
  for (int i = 0; i < GAME_PLAYERS; ++i) {
    players[i].colour = makecol(kPlayerRgb[i][0], kPlayerRgb[i][1], kPlayerRgb[i][2]);
  }
  for (int i = 0; i < GAME_OBSTACLES; ++i) {
    Obstacle &o = obstacles[i];
    if (i < count) {
      o.x = static_cast<uint16_t>(std::rand() % 536 + 37);
      o.y = static_cast<uint16_t>(std::rand() % 436 + 37);
      o.present = 1;
      o.sprite = static_cast<uint8_t>(std::rand() % 9 + 1);
    } else {
      o.present = 0;
      o.sprite = 0;
    }
    net->set_obstacle(i, o.present, o.sprite, o.x, o.y);
  }
  powerup_kind = POWERUP_NONE;
}

Game::~Game() {
  delete net;
  net = nullptr;
  delete dirty;
  dirty = nullptr;
  delete shown_text;
  shown_text = nullptr;
  delete next_text;
  next_text = nullptr;
}

Tank &Game::tank(int slot) {
  if (slot < 0 || slot >= GAME_PLAYERS || slot == net->local_slot) return local;
  return players[slot];
}

const Tank &Game::tank(int slot) const {
  if (slot < 0 || slot >= GAME_PLAYERS || slot == net->local_slot) return local;
  return players[slot];
}

bool Game::slot_in_play(int slot) const {
  if (slot < 0 || slot >= GAME_PLAYERS) return false;
  return slot == net->local_slot || computer[slot] || net->is_remote_slot(slot);
}

void Game::reset_tank(int slot, uint32_t now) {
  Tank &t = tank(slot);
  t.move_dir = DIR_NONE;
  t.facing = static_cast<int8_t>(std::rand() % 4 + 1);
  t.shot_x = t.shot_y = 0;
  t.shot_kind = SHOT_NONE;
  t.shots = 0;
  t.hits = 0;
  start_spawn_protection(slot, now);
  const SpawnPoint spawn = choose_spawn_point();
  t.x = spawn.x;
  t.y = spawn.y;
  if (slot >= 0 && slot < GAME_PLAYERS) fire_latch[slot] = false;
}

void Game::start_practice(int computers, uint32_t now) {
  offline = true;
  outcomes = &offline_outcomes();
  net->host_new_game(0);
  if (computers < 0) computers = 0;
  if (computers > GAME_PLAYERS - 1) computers = GAME_PLAYERS - 1;
  for (int s = 1; s < GAME_PLAYERS; ++s) {
    computer[s] = s <= computers;
    if (!computer[s]) continue;
    std::snprintf(players[s].name, sizeof players[s].name, "Bot %d", s);
    reset_tank(s, now);
  }
}

uint32_t Game::game_time() const { return g_clock->elapsed_ms() + 20000u; }

void Game::take_connection(const char *player_name) {
  std::snprintf(local.name, sizeof local.name, "%s", player_name ? player_name : "");
  for (int i = 0; i < GAME_OBSTACLES; ++i) {
    Obstacle &o = obstacles[i];
    net->get_obstacle(i, o.present, o.sprite, o.x, o.y);
  }
}

void Game::renew_network() {
  const uint16_t broadcast_port = net->broadcast_port;
  delete net;
  net = new NetState(GAME_PLAYERS);
  net->broadcast_port = broadcast_port;
  for (int i = 0; i < GAME_OBSTACLES; ++i) {
    const Obstacle &o = obstacles[i];
    net->set_obstacle(i, o.present, o.sprite, o.x, o.y);
  }
  std::snprintf(server_address, sizeof server_address, "%s", "0.0.0.0");
  server_port = 0;
}

void Game::note_hosting_alone(uint32_t now) {
  uint32_t addresses[4];
  const int count = NetState::interface_addresses(addresses, 4);
  notice_count = 0;
  std::snprintf(notice[notice_count++], sizeof notice[0], "%s", "No game found: you host.");
  if (count == 0) {
    std::snprintf(notice[notice_count++], sizeof notice[0], "%s", "No network here.");
  } else {
    std::snprintf(notice[notice_count++], sizeof notice[0], "%s", "Your addresses:");
    char dotted[16];
    for (int i = 0; i < count && notice_count < NOTICE_LINES - 2; ++i) {
      wire_address_to_text(addresses[i], dotted);
      std::snprintf(notice[notice_count++], sizeof notice[0], "%s", dotted);
    }
    // Across a router broadcasts do not pass: the others ask this copy.
    wire_address_to_text(addresses[0], dotted);
    std::snprintf(notice[notice_count++], sizeof notice[0], "%s", "Others join with:");
    std::snprintf(notice[notice_count++], sizeof notice[0], "armorlink -s %s", dotted);
  }
  notice_until = now + NOTICE_MS;
  notice_alone_only = true;
}

void install_close_button() { set_close_button_callback(on_close_button); }

bool close_requested() { return g_close_requested; }

void request_close() { g_close_requested = true; }

void install_switch_in_repaint() { set_display_switch_callback(SWITCH_IN, on_switch_in); }

bool take_repaint_request() { return g_repaint_requested.exchange(false); }
