// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/net_link.h"

#include <cstdio>
#include <cstring>

#include "fair/walls.h"
#include "game/game.h"
#include "net/net_state.h"
#include "net/wire.h"

// Carries state in both directions between the Game and a NetState. The arena is offered to the
// network first; after a join, take_connection brings back the arena and the slots in force.
// During play the read methods copy what was heard into the game, and the publish methods hand
// over the local tank, the powerup and the match, while hits and pickups go out through Outcomes.
// The game's slot numbers and names are only copies, as fresh as the last read_slots. Match state
// flows one way, from the copy that keeps the match to those that follow it.
static_assert(NET_CHAT_LINES == ChatHistory::LINES && WIRE_TEXT_WIDTH == ChatHistory::WIDTH,
              "the game's chat history and the network's differ");
// The copying loops use one index for both tables and run to GAME_OBSTACLES, so a shorter network
// table would be overrun.
static_assert(NET_OBSTACLES == GAME_OBSTACLES, "the obstacle tables differ");

void NetLink::Outcomes::hit(Game &, int, int victim, uint32_t now) {
  net->send_hit(victim);
  if (fair != nullptr) fair->note_own_hit(victim, now);
}

void NetLink::Outcomes::powerup_taken(Game &, int, uint32_t) { net->send_powerup_taken(); }

// The delegated constructor leaves owned_ false, so it is set afterwards, in the body, to make the
// destructor free this NetState.
NetLink::NetLink(Game &game) : NetLink(game, *new NetState(GAME_PLAYERS)) { owned_ = true; }

NetLink::NetLink(Game &game, NetState &net) : outcomes(&net), game_(game), net_(&net), owned_(false) {
  offer_layout();
  game.outcomes = &outcomes;
  outcomes.fair = &fair;
  hook_network();
}

void NetLink::hook_network() {
  net_->chat_gate = &NetLink::gate_chat;
  net_->chat_gate_owner = this;
}

bool NetLink::gate_chat(void *link, int slot) {
  NetLink *self = static_cast<NetLink *>(link);
  return self->fair.admit_chat(slot, self->now_);
}

NetLink::~NetLink() {
  if (owned_) delete net_;
}

void NetLink::offer_layout() {
  for (int i = 0; i < GAME_OBSTACLES; ++i) {
    const Obstacle &o = game_.obstacles[i];
    net_->set_obstacle(i, o.present, o.sprite, o.x, o.y);
  }
}

void NetLink::renew() {
  const uint16_t broadcast_port = net_->broadcast_port;
  if (owned_) delete net_;
  net_ = new NetState(GAME_PLAYERS);
  owned_ = true;
  outcomes.net = net_;
  hook_network();
  net_->broadcast_port = broadcast_port;
  offer_layout();
  std::snprintf(game_.server_address, sizeof game_.server_address, "%s", "0.0.0.0");
  game_.server_port = 0;
}

void NetLink::take_connection(const char *player_name) {
  game_.take_name(player_name);
  for (int i = 0; i < GAME_OBSTACLES; ++i) {
    Obstacle &o = game_.obstacles[i];
    net_->get_obstacle(i, o.present, o.sprite, o.x, o.y);
  }
  read_slots();
}

void unique_names(SlotName *roster, int count) {
  char wire_names[GAME_PLAYERS][sizeof roster[0].name];
  if (count > GAME_PLAYERS) count = GAME_PLAYERS;
  for (int i = 0; i < count; ++i) std::memcpy(wire_names[i], roster[i].name, sizeof wire_names[i]);
  for (int i = 0; i < count; ++i) {
    if (!roster[i].used || wire_names[i][0] == '\0') continue;
    int before = 0;
    for (int j = 0; j < i; ++j)
      if (roster[j].used && std::strcmp(wire_names[j], wire_names[i]) == 0) ++before;
    if (before == 0) continue;
    // "Ann (2)": the name cut short enough for the mark to fit.
    char mark[8];
    const int m = std::snprintf(mark, sizeof mark, " (%d)", before + 1);
    const int room = static_cast<int>(sizeof roster[i].name) - 1 - m;
    std::snprintf(roster[i].name, sizeof roster[i].name, "%.*s%s", room, wire_names[i], mark);
  }
}

void NetLink::read_slots() {
  Game &g = game_;
  g.local_slot = net_->local_slot;
  g.host_slot = net_->host_slot;
  for (int i = 0; i < GAME_PLAYERS; ++i) {
    g.remote[i] = net_->is_remote_slot(i);
    const PlayerSlot *p = net_->player_slot(i);
    g.roster[i].used = p != nullptr;
    if (p != nullptr) {
      std::memcpy(g.roster[i].name, p->name, WIRE_NAME_WIDTH);
      g.roster[i].name[WIRE_NAME_WIDTH] = '\0';
      show_safe(g.roster[i].name);
    } else {
      g.roster[i].name[0] = '\0';
    }
  }
  unique_names(g.roster, GAME_PLAYERS);
  for (int j = 0; j < ChatHistory::LINES; ++j) {
    net_->get_chat_line(j, g.chat.senders[j], g.chat.lines[j]);
    show_safe(g.chat.lines[j]);
  }
  g.chat.heard = net_->chat_heard;
}

void NetLink::observe_tanks(uint32_t now) {
  const Tank &me = game_.local;
  TankSample local;
  local.t = now;
  local.x = wire_coordinate(me.x);
  local.y = wire_coordinate(me.y);
  local.flags = me.flags;
  fair.observe_local(local);
  for (int i = 0; i < FAIR_SLOTS && i < net_->max_players; ++i) {
    const bool in_play = i != net_->local_slot && net_->is_remote_slot(i);
    const PlayerSlot &p = net_->slots[i];
    TankSample s;
    s.t = now;
    s.x = p.x;
    s.y = p.y;
    s.flags = p.flags;
    s.facing = p.facing;
    s.shot_x = p.shot_x;
    s.shot_y = p.shot_y;
    s.shot_dir = p.shot_dir;
    s.shot_kind = p.shot_kind;
    s.shots = p.shots;
    fair.observe_remote(i, in_play, s);
  }
}

void NetLink::read_news(uint32_t now) {
  read_slots();
  Game &g = game_;
  now_ = now;
  g.hit_received = 0;
  if (!g.offline) {
    observe_tanks(now);
    if (net_->hit_received) {
      const int sender = (net_->hit_from & 0x80) ? (net_->hit_from & 0x7f) : -1;
      if (refuses_team_hit(sender, now))
        g.hit_received = 0;
      else
        g.hit_received = fair.judge_hit(now, sender) >= 0 ? 1 : 0;
    }
  }
  g.powerup_taken = net_->powerup_taken;
  g.watching = static_cast<uint16_t>(net_->watching_total());
  if (!g.offline) {
    fair.observe_powerup(net_->powerup_kind, net_->powerup_x, net_->powerup_y, now);
    // The host gives the power-up only to a tank that was over it.
    if (net_->powerup_taken && net_->local_slot == net_->host_slot) {
      bool granted = false;
      for (int s = 0; s < FAIR_SLOTS; ++s)
        if ((net_->powerup_from >> s) & 1) granted = fair.judge_take(s, now) || granted;
      if (net_->powerup_from != 0) g.powerup_taken = granted ? 1 : 0;
    }
    // A take that waited for its taker's update, given once it came.
    if (net_->local_slot == net_->host_slot && fair.settle_takes(now) != 0) g.powerup_taken = 1;
  }
  g.shared_powerup = SharedPowerup{net_->powerup_kind, net_->powerup_x, net_->powerup_y, 0};
  if (net_->drops != drops_told_) {
    drops_told_ = net_->drops;
    g.notice_count = 0;
    std::snprintf(g.notice[g.notice_count++], sizeof g.notice[0], "%s", "Lost the game at");
    std::snprintf(g.notice[g.notice_count++], sizeof g.notice[0], "%.15s; rejoining", net_->lost_from);
    // Up while this copy is alone; the way back replaces it.
    g.notice_until = now + 10 * Game::NOTICE_MS;
    g.notice_alone_only = true;
  }
  if (!g.offline) kicks.read(g, *net_, now);
}

void NetLink::read_players(uint32_t dt) {
  Game &g = game_;
  fair.note_match(g.match.number, g.match.phase == MatchPhase::Results, now_);
  for (int i = 0; i < net_->max_players && i < GAME_PLAYERS; ++i) {
    Tank &p = g.players[i];
    if (i == net_->local_slot) {
      net_->get_player_info(i, p.name, p.shots, p.hits);
    } else if (net_->is_remote_slot(i)) {
      const PlayerSlot &s = net_->slots[i];
      uint16_t x = s.x, y = s.y;
      // An effect it cannot have had counts for nothing here: drawn, hit
      // and run into as without it.
      const uint16_t flags = fair.effective_flags(i, s.flags, now_);
      const bool blocked = (flags & TANK_ALIVE) && walls_.inside(g, i, s.move_dir, x, y);
      fair.accept_move(i, x, y, flags, now_, blocked);
      // A shot fired while dead never flies.
      const uint8_t shot_kind = fair.dead_shot(i, s.shots) ? uint8_t(SHOT_NONE) : s.shot_kind;
      const Game::RemoteReport report{s.move_dir, s.facing, flags,      x,         y,
                                      s.shot_x,   s.shot_y, s.shot_dir, shot_kind};
      g.update_remote(i, dt, report);
      net_->get_player_info(i, p.name, p.shots, p.hits);
      show_safe(p.name);
      p.hits = fair.counted_hits(i, p.hits, p.shots, now_);
    }
    g.ignores_hits[i] = fair.ignores_hits(i);
  }
}

void NetLink::publish() {
  const Tank &local = game_.local;
  // Published once the frame's own steps are done and sent at once: a
  // turn, stop or shot read in this frame reaches the others in it.
  net_->set_local_position(wire_coordinate(local.x), wire_coordinate(local.y));
  net_->set_local_tank_info(local.move_dir, local.facing, local.flags);
  net_->set_local_projectile(wire_coordinate(local.shot_x), wire_coordinate(local.shot_y), local.shot_dir,
                            local.shot_kind);
  net_->set_local_info(local.name, local.shots, local.hits);
  // The game's slot numbers may date from an earlier read, so the network's current ones must also
  // say that this copy hosts.
  if (game_.hosting() && net_->local_slot == net_->host_slot) {
    const SharedPowerup &p = game_.shared_powerup;
    net_->powerup_kind = p.kind;
    net_->powerup_x = p.x;
    net_->powerup_y = p.y;
    // Set but not cleared here, so an unchanged frame does not wipe out an earlier mark.
    if (p.changed) net_->powerup_changed = 1;
  }
  read_slots();
}

void NetLink::send_chat_line(const char *text) { net_->send_chat_line(text); }

void NetLink::note_hosting_alone(uint32_t now) {
  Game &g = game_;
  uint32_t addresses[4];
  const int count = NetState::interface_addresses(addresses, 4);
  g.notice_count = 0;
  std::snprintf(g.notice[g.notice_count++], sizeof g.notice[0], "%s", "No game found: you host.");
  if (count == 0) {
    std::snprintf(g.notice[g.notice_count++], sizeof g.notice[0], "%s", "No network here.");
  } else {
    std::snprintf(g.notice[g.notice_count++], sizeof g.notice[0], "%s", "Your addresses:");
    char dotted[16];
    // Two lines stay free for the join command below. One address gives five lines in all: the
    // heading, the label, the address and those two.
    for (int i = 0; i < count && g.notice_count < Game::NOTICE_LINES - 2; ++i) {
      wire_address_to_text(addresses[i], dotted);
      std::snprintf(g.notice[g.notice_count++], sizeof g.notice[0], "%s", dotted);
    }
    // Across a router broadcasts do not pass: the others ask this copy.
    wire_address_to_text(addresses[0], dotted);
    std::snprintf(g.notice[g.notice_count++], sizeof g.notice[0], "%s", "Others join with:");
    std::snprintf(g.notice[g.notice_count++], sizeof g.notice[0], "armorlink -s %s", dotted);
  }
  g.notice_until = now + Game::NOTICE_MS;
  g.notice_alone_only = true;
}

void NetLink::take_move(uint32_t now) {
  Game &g = game_;
  const int before = net_->local_slot;
  const bool computer_driven = before >= 0 && before < GAME_PLAYERS && g.computer[before];
  char name[sizeof g.local.name];
  std::snprintf(name, sizeof name, "%s", g.local.name);
  const bool moved = net_->move_to_heard_game(name);
  // Another game, another match: it counts from what its keeper says;
  // and its tanks are other tanks.
  g.match_heard = false;
  fair.forget();
  // Its players are newcomers to this copy, as they are to a recording
  // of the game moved into.
  for (uint32_t &since : remote_since_) since = 0;
  const int after = net_->local_slot;
  if (before >= 0 && before < GAME_PLAYERS) g.computer[before] = false;
  if (after >= 0 && after < GAME_PLAYERS) g.computer[after] = computer_driven;
  // The game joined brings its own arena; a copy that could not join
  // hosts afresh in its own.
  take_connection(name);
  g.powerup_kind = POWERUP_NONE;
  g.reset_tank(after, now);
  if (!moved) return;
  g.notice_count = 0;
  const bool back = net_->move_kind == NetState::MoveKind::Rejoin;
  std::snprintf(g.notice[g.notice_count++], sizeof g.notice[0], "%s",
                back ? "Back in the game at" : "Joined the game at");
  std::snprintf(g.notice[g.notice_count++], sizeof g.notice[0], "%s", net_->moved_to);
  g.notice_until = now + Game::NOTICE_MS;
  g.notice_alone_only = false;
}

void NetLink::read_match(uint32_t now) {
  Game &g = game_;
  // A new arena at a new match: everyone but a copy of the original
  // protocol can take one, and a practice game has only this copy.
  g.new_arena_allowed = g.offline || net_->all_speak_match();
  // No game moves while a match's results show.
  net_->results_showing = g.match.phase == MatchPhase::Results;
  if (!g.offline) {
    g.match_keeper = net_->match_keeper();
    for (int k = 0; k < GAME_PLAYERS; ++k) g.speaks_match[k] = net_->slot_speaks_match(k);
  }
  if (net_->arena_heard) {
    net_->arena_heard = 0;
    if (!g.hosting()) {
      for (int i = 0; i < GAME_OBSTACLES; ++i) {
        Obstacle &o = g.obstacles[i];
        net_->get_obstacle(i, o.present, o.sprite, o.x, o.y);
      }
      g.new_arena = true;
    }
  }
  read_teams();
  read_ready(now);
  if (!net_->match_heard) return;
  net_->match_heard = 0;
  if (g.keeps_match()) return;
  const WireMatch &w = net_->match;
  Match host = g.match;
  host.number = w.number;
  host.phase = w.phase == 1 ? MatchPhase::Results : MatchPhase::Playing;
  host.score_limit = w.score_limit;
  host.time_limit = w.time_limit;
  host.time_left_ms = w.time_left_ms;
  host.played_ms = w.played_ms;
  host.length_ms = w.played_ms;
  host.ended_at = w.ended_at;
  for (int k = 0; k < GAME_PLAYERS; ++k) {
    MatchLine &line = host.table[k];
    line = MatchLine{};
    line.in_play = g.slot_in_play(k);
    if (!line.in_play) continue;
    std::snprintf(line.name, sizeof line.name, "%s", g.tank(k).name);
    line.hits = w.hits[k];
    line.shots = w.shots[k];
    line.colour = g.players[k].colour;
    line.team = g.teams.on() ? g.teams.team[k] : TEAM_NONE;
  }
  // The teams' word came first on the same connection: their final scores.
  host.teams_on = g.teams.on();
  host.team_score[0] = g.teams.score[0];
  host.team_score[1] = g.teams.score[1];
  g.follow_match(host, now);
}

void NetLink::publish_match(uint32_t now) {
  Game &g = game_;
  if (g.offline) return;
  if (!g.keeps_match()) {
    publish_ready(now);
    return;
  }
  const Match &m = g.match;
  const uint8_t phase = m.phase == MatchPhase::Results ? 1 : 0;
  if (g.new_arena && phase == 0) {
    // Before the match that plays on it, so that it is in place when the
    // others reset.
    offer_layout();
    net_->send_arena(m.number);
  }
  publish_ready(now);
  const bool changed = m.number != sent_number_ || phase != sent_phase_;
  // The teams go just before the match, so that a copy that reads of the
  // match's end has the teams' final scores already.
  publish_teams(changed || now - sent_at_ >= 500);
  if (!changed && now - sent_at_ < 500) return;
  WireMatch w{};
  w.number = m.number;
  w.phase = phase;
  w.score_limit = m.score_limit;
  w.time_limit = m.time_limit;
  w.time_left_ms = m.time_left_ms;
  w.played_ms = phase == 1 ? m.length_ms : m.played_ms;
  w.ended_at = m.ended_at;
  for (int k = 0; k < GAME_PLAYERS; ++k) {
    // The final table while the results show, the running counts before.
    w.hits[k] = phase == 1 ? m.table[k].hits : g.match_hits(k);
    w.shots[k] = phase == 1 ? m.table[k].shots : g.match_shots(k);
  }
  net_->send_match(w);
  sent_number_ = m.number;
  sent_phase_ = phase;
  sent_at_ = now;
}

bool NetLink::refuses_team_hit(int sender, uint32_t now) {
  // Friendly fire is off: an honest shooter's copy lets its shot pass
  // through a teammate, so a hit from one is not believed.
  if (sender < 0 || !game_.teammates(sender, game_.local_slot)) return false;
  fair.log.refuse(sender, "teammate's hit", now);
  return true;
}

void NetLink::read_teams() {
  Game &g = game_;
  // Teams only while every copy in the game plays them (a copy of the
  // original protocol, or one that does not know teams, keeps the game a
  // free-for-all); practice has nobody else.
  // A newcomer's "ZRXTALK" may come a little after its first update: it
  // counts against teams only once it has had time to say it speaks them.
  bool allowed = true;
  for (int k = 0; k < GAME_PLAYERS; ++k) {
    g.team_ready[k] = g.offline || !net_->is_remote_slot(k) || net_->slot_talks(k, TALK_TEAM);
    if (!net_->is_remote_slot(k)) {
      remote_since_[k] = 0;
      continue;
    }
    if (remote_since_[k] == 0) remote_since_[k] = now_ != 0 ? now_ : 1u;
    const bool settled = static_cast<int32_t>(now_ - remote_since_[k]) >= static_cast<int32_t>(TEAM_TALK_WAIT_MS);
    if (settled && !net_->slot_talks(k, TALK_TEAM)) allowed = false;
  }
  g.teams_allowed = g.offline || allowed;
  if (g.offline || g.keeps_match()) {
    net_->teams_heard = 0;
    return;
  }
  // A keeper that does not speak teams plays a free-for-all.
  if (!net_->slot_talks(g.match_keeper, TALK_TEAM)) {
    g.follow_teams(Teams{});
    return;
  }
  if (!net_->teams_heard) return;
  net_->teams_heard = 0;
  const WireTeams &w = net_->teams;
  Teams keeper;
  keeper.mode = w.mode == 2 ? TeamMode::On : w.mode == 1 ? TeamMode::HeldOff : TeamMode::FreeForAll;
  keeper.locked = (w.flags & WIRE_XTEAM_LOCKED) != 0;
  for (int k = 0; k < TEAM_SLOTS; ++k) keeper.team[k] = static_cast<int8_t>(w.team[k]) - 1;
  keeper.score[0] = w.score[0];
  keeper.score[1] = w.score[1];
  g.follow_teams(keeper);
}

void NetLink::publish_teams(bool due) {
  const Teams &t = game_.teams;
  WireTeams w{};
  w.mode = static_cast<uint8_t>(t.mode);
  w.flags = t.locked ? WIRE_XTEAM_LOCKED : 0;
  for (int k = 0; k < WIRE_SLOTS; ++k) w.team[k] = static_cast<uint8_t>(t.team[k] + 1);
  w.score[0] = t.score[0];
  w.score[1] = t.score[1];
  const bool changed = std::memcmp(&w, &sent_teams_, sizeof w) != 0;
  if (!changed && !due) return;
  net_->send_teams(w);
  sent_teams_ = w;
}

void NetLink::read_ready(uint32_t now) {
  Game &g = game_;
  if (g.offline) return;
  for (int k = 0; k < GAME_PLAYERS; ++k) {
    if (!net_->is_remote_slot(k)) {
      g.ready_voice[k] = ReadyVoice::Absent;
    } else if (!net_->slot_talks(k, TALK_READY)) {
      // A copy that cannot say it is ready is never waited for; a
      // newcomer's "ZRXTALK" may come a moment after its first update.
      const bool settled = remote_since_[k] != 0 &&
                           static_cast<int32_t>(now_ - remote_since_[k]) >= static_cast<int32_t>(TEAM_TALK_WAIT_MS);
      g.ready_voice[k] = settled ? ReadyVoice::Always : ReadyVoice::NotYet;
    } else {
      const WireReady &said = net_->ready_heard[k];
      const bool ready = net_->ready_said[k] && said.ready && said.number == g.ready.number;
      g.ready_voice[k] = ready ? ReadyVoice::Ready : ReadyVoice::NotYet;
    }
  }
  if (g.keeps_match()) {
    net_->hold_heard = 0;
    return;
  }
  // A keeper that cannot hold a match holds none.
  if (!net_->slot_talks(g.match_keeper, TALK_READY)) {
    if (g.ready.held()) g.follow_ready(ReadyStart{}, now);
    return;
  }
  if (!net_->hold_heard) return;
  net_->hold_heard = 0;
  const WireHold &w = net_->hold;
  ReadyStart keeper;
  keeper.wanted = w.mode != 0;
  keeper.phase = w.phase == 2 ? ReadyPhase::Counting : w.phase == 1 ? ReadyPhase::Waiting : ReadyPhase::Off;
  keeper.number = w.number;
  keeper.players = w.players;
  keeper.ready = w.ready;
  keeper.left_ms = w.left_ms;
  g.follow_ready(keeper, now);
}

void NetLink::publish_ready(uint32_t now) {
  const Game &g = game_;
  // This copy's own word, while a match is held: when it changes, and
  // every second for a keeper that came meanwhile.
  if (g.ready.held()) {
    const WireReady r{g.ready.number, static_cast<uint8_t>(g.local_ready() ? 1 : 0)};
    if (r.number != sent_ready_.number || r.ready != sent_ready_.ready || now - ready_sent_at_ >= 1000) {
      net_->send_ready(r);
      sent_ready_ = r;
      ready_sent_at_ = now;
    }
  }
  if (!g.keeps_match()) return;
  WireHold h{};
  h.mode = g.ready.wanted ? 1 : 0;
  h.phase = static_cast<uint8_t>(g.ready.phase);
  h.number = g.ready.number;
  h.players = g.ready.players;
  h.ready = g.ready.ready;
  h.left_ms = static_cast<uint16_t>(g.ready.left_ms > 0xFFFF ? 0xFFFF : g.ready.left_ms);
  // The countdown's own ticking is no change: the others count it down too.
  const bool changed = h.mode != sent_hold_.mode || h.phase != sent_hold_.phase || h.number != sent_hold_.number ||
                       h.players != sent_hold_.players || h.ready != sent_hold_.ready;
  if (!changed && now - hold_sent_at_ < 500) return;
  net_->send_hold(h);
  sent_hold_ = h;
  hold_sent_at_ = now;
}
