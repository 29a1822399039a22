// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/bot_events.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/net_link.h"
#include "fair/claims.h"
#include "net/net_state.h"

void BotEventLog::line(const char *format, ...) {
  // Names come from other copies: their control bytes never reach the
  // terminal this log may be read on.
  char text[512];
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  show_safe(text);
  std::fputs(text, out_);
  std::fputc('\n', out_);
  // A log read by another program must not wait in a buffer.
  std::fflush(out_);
  ++lines;
}

const char *BotEventLog::name_of(const Game &, int slot) const {
  const PlayerSlot *p = link_.net().player_slot(slot);
  if (p != nullptr && p->name[0] != '\0') return p->name;
  return names_[slot][0] != '\0' ? names_[slot] : "a player";
}

void BotEventLog::start(const Game &game) {
  const NetState &net = link_.net();
  host_ = net.local_slot == net.host_slot;
  if (host_) {
    line("hosting a game on port %u as %s (slot %u)", unsigned(net.game_port), game.local.name,
         unsigned(net.local_slot));
  } else {
    line("joined the game at %s port %u as %s (slot %u)", net.server_address, unsigned(net.game_port),
         game.local.name, unsigned(net.local_slot));
  }
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    present_[s] = s != net.local_slot && net.is_remote_slot(s);
    const PlayerSlot *p = present_[s] ? net.player_slot(s) : nullptr;
    std::snprintf(names_[s], sizeof names_[s], "%s", p != nullptr ? p->name : "");
    if (present_[s]) line("player in slot %d is here", s);
  }
  alive_ = (game.local.flags & TANK_ALIVE) != 0;
  moves_ = net.moves;
  drops_ = net.drops;
  merge_orders_ = net.merge_orders;
  match_number_ = game.match.number;
  match_phase_ = game.match.phase;
  chat_told_ = net.chat_heard;
  // The feed began with the game: its lines so far are news to the log too.
  news_told_ = game.news.first;
  tell_news(game.news);
}

void BotEventLog::frame(const Game &game) {
  const NetState &net = link_.net();
  // The panel's count of players and of watchers, as a window would show them.
  int players = 0;
  for (int s = 0; s < GAME_PLAYERS; ++s) players += game.slot_in_play(s) ? 1 : 0;
  if (game.watching > 0 && (players != players_told_ || game.watching != watching_told_)) {
    players_told_ = players;
    watching_told_ = game.watching;
    line("%d players, %u watching", players, unsigned(game.watching));
  }
  if (net.drops != drops_) {
    drops_ = net.drops;
    line("lost the game at %s; rejoining", net.lost_from);
  }
  if (net.merge_orders != merge_orders_) {
    merge_orders_ = net.merge_orders;
    char target[16];
    wire_address_to_text(net.merge_host, target);
    line("its game moves into the game at %s", target);
  }
  if (net.moves != moves_) {
    // The players found there follow.
    moves_ = net.moves;
    const char *how = "left its own game for";
    if (net.move_kind == NetState::MoveKind::Rejoin) how = "rejoined";
    if (net.move_kind == NetState::MoveKind::Merge) how = "moved with its game into";
    line("%s the game at %s port %u as %s (slot %u)", how, net.moved_to, unsigned(net.game_port), game.local.name,
         unsigned(net.local_slot));
    // Another game: its players are listed afresh, as at the start.
    for (int s = 0; s < GAME_PLAYERS; ++s) {
      present_[s] = s != net.local_slot && net.is_remote_slot(s);
      const PlayerSlot *p = present_[s] ? net.player_slot(s) : nullptr;
      std::snprintf(names_[s], sizeof names_[s], "%s", p != nullptr ? p->name : "");
      if (present_[s]) line("player in slot %d is here", s);
    }
    host_ = net.local_slot == net.host_slot;
  }
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    const bool present = s != net.local_slot && net.is_remote_slot(s);
    if (present) {
      // Names arrive with the player's first update; remember the latest so
      // that a departure can still be named.
      const PlayerSlot *p = net.player_slot(s);
      if (p != nullptr && p->name[0] != '\0') std::snprintf(names_[s], sizeof names_[s], "%s", p->name);
    }
    if (present && !present_[s]) line("player in slot %d joined", s);
    if (!present && present_[s]) {
      line("%s left (slot %d)", names_[s][0] != '\0' ? names_[s] : "a player", s);
      names_[s][0] = '\0';
    }
    present_[s] = present;
  }
  // The chat lines shown, as they came (those the fair-play pace let in).
  uint32_t heard = net.chat_heard - chat_told_;
  if (heard > NET_CHAT_LINES) heard = NET_CHAT_LINES;
  for (int j = int(heard) - 1; j >= 0; --j) {
    char text[WIRE_TEXT_WIDTH + 1];
    uint16_t sender = 0;
    net.get_chat_line(j, sender, text);
    if (sender != net.local_slot) line("chat from slot %u: %s", unsigned(sender), text);
  }
  chat_told_ = net.chat_heard;
  const bool host = net.local_slot == net.host_slot;
  if (host && !host_) line("became host");
  host_ = host;
  const bool alive = (game.local.flags & TANK_ALIVE) != 0;
  // A death without a reported hit is an Invisible tank that touched an
  // obstacle (or a hit reported a frame late; rare enough for a log).
  if (alive_ && !alive) line(net.hit_received ? "hit taken" : "lost its tank");
  alive_ = alive;
  const Match &m = game.match;
  if (m.phase != match_phase_ || m.number != match_number_) {
    if (m.phase == MatchPhase::Results) {
      int winners = 0;
      for (int s = 0; s < GAME_PLAYERS; ++s) {
        if (!match_winner(m.table, s)) continue;
        line("match %u won by %s with %u hits", unsigned(m.number), m.table[s].name, unsigned(m.table[s].hits));
        ++winners;
      }
      if (winners == 0) line("match %u over without a hit", unsigned(m.number));
    } else if (game.ready.held()) {
      line("match %u waits for its players", unsigned(m.number));
    } else {
      line("match %u begins", unsigned(m.number));
    }
  }
  // A match held for its players begins at the countdown's end.
  const bool held = game.ready.held() && m.phase == MatchPhase::Playing;
  if (held && !held_ && m.number == match_number_ && m.phase == match_phase_)
    line("match %u waits for its players", unsigned(m.number));
  if (!held && held_ && m.phase == MatchPhase::Playing) line("match %u begins", unsigned(m.number));
  held_ = held;
  match_number_ = m.number;
  match_phase_ = m.phase;
  tell_news(game.news);
}

void BotEventLog::tell_news(const News &news) {
  // What a player would read in the feed, and the last lines of a feed
  // left in the frame that moved (added after this log's look); lines
  // beyond the ring's reach (many in one frame) are lost here as there.
  if (news.written - news_told_ > News::LINES) news_told_ = news.written - News::LINES;
  for (; news_told_ < news.written; ++news_told_) {
    const NewsLine *l = news.line(news_told_);
    if (l != nullptr) line("news: %s", l->text);
  }
}

void BotEventLog::hit_given(const Game &game, int victim) {
  if (victim < 0 || victim >= GAME_PLAYERS) return;
  line("hit given to %s (slot %d)", name_of(game, victim), victim);
}
