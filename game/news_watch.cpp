// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/news_watch.h"

#include <cstdio>
#include <cstring>

namespace {

// Masks the gained flags in listen down to power-ups, so that TANK_ALIVE, or another bit outside
// this set, is not told as something taken.
const uint16_t kEffects = TANK_SUPER_SPEED | TANK_ROCKET | TANK_BULLETPROOF | TANK_INVISIBLE | TANK_SLUG_SPEED |
                          TANK_REVERSE_CONTROLS;

// The slot must be a valid index unless it is the local one, since the tables are read unchecked.
// The result can be empty, so callers replace or skip it.
const char *raw_name(const Game &game, int slot) {
  if (slot == game.local_slot) return game.local.name;
  if (game.computer[slot]) return game.players[slot].name;
  if (game.roster[slot].used && game.roster[slot].name[0] != '\0') return game.roster[slot].name;
  return game.players[slot].name;
}

bool watched(const Game &game, int slot) { return slot != game.local_slot && game.slot_in_play(slot); }

}  // namespace

const char *effect_name(uint16_t effect) {
  // The strongest first, as the panel tells them.
  if (effect & TANK_REVERSE_CONTROLS) return "Reverse Controls";
  if (effect & TANK_SLUG_SPEED) return "Slug Speed";
  if (effect & TANK_ROCKET) return "Rocket";
  if (effect & TANK_INVISIBLE) return "Invisible";
  if (effect & TANK_BULLETPROOF) return "Bulletproof";
  if (effect & TANK_SUPER_SPEED) return "Super Speed";
  return "";
}

void news_label(const Game &game, int slot, char *out, unsigned size) {
  if (slot == game.local_slot) {
    std::snprintf(out, size, "%s", "you");
    return;
  }
  const char *name = slot >= 0 && slot < GAME_PLAYERS ? raw_name(game, slot) : "";
  std::snprintf(out, size, "%d %.15s", slot + 1, name[0] != '\0' ? name : "a player");
}

// Settles two cases before handing over to news_label: the own player by number and name under
// names_self, and a departed player, whose name survives in seen_ after the slot is out of play.
void NewsWatch::label(const Game &game, int slot, char *out, unsigned size) const {
  if (names_self && slot == game.local_slot && slot >= 0 && slot < GAME_PLAYERS) {
    const char *name = raw_name(game, slot);
    std::snprintf(out, size, "%d %.15s", slot + 1, name[0] != '\0' ? name : "a player");
    return;
  }
  // A player who left is named as it was last seen.
  if (slot != game.local_slot && slot >= 0 && slot < GAME_PLAYERS && !game.slot_in_play(slot) &&
      seen_[slot].name[0] != '\0') {
    std::snprintf(out, size, "%d %.15s", slot + 1, seen_[slot].name);
    return;
  }
  news_label(game, slot, out, size);
}

void NewsWatch::remember(const Game &game, int slot, Seen &seen) {
  const Tank &t = game.tank(slot);
  seen.hits = t.hits;
  seen.flags = t.flags;
  const char *name = raw_name(game, slot);
  // A blank name does not replace the last known one, which label still needs once the player has
  // left.
  if (name[0] != '\0') std::snprintf(seen.name, sizeof seen.name, "%s", name);
}

void NewsWatch::reset(const Game &game, uint32_t now) {
  local_slot_ = game.local_slot;
  host_slot_ = game.host_slot;
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    Seen &seen = seen_[s];
    seen = Seen{};
    seen.present = watched(game, s) || s == game.local_slot;
    // Players already here are not told as joining, but their leaving will be told.
    seen.announced = true;
    seen.settled_at = now;
    if (seen.present) remember(game, s, seen);
  }
  team_mode_ = game.teams.mode;
  for (int s = 0; s < GAME_PLAYERS; ++s) team_[s] = game.teams.team[s];
  // A record away from the screen tells the match it comes into.
  match_known_ = game.match_known() && !names_self;
  match_number_ = game.match.number;
  match_phase_ = game.match.phase;
  shooter_count_ = victim_count_ = 0;
  for (int j = 0; j < ChatHistory::LINES; ++j) {
    chat_senders_[j] = game.chat.senders[j];
    std::memcpy(chat_lines_[j], game.chat.lines[j], sizeof chat_lines_[j]);
  }
}

// Called by pair once both halves are known. Only the own tank's death is kept for the screen;
// listen set hitter to -1 when it saw that death.
void NewsWatch::tell_hit(const Game &game, uint32_t now, News &news, int shooter, bool rocket, int victim) {
  char by[32], to[32];
  label(game, shooter, by, sizeof by);
  label(game, victim, to, sizeof to);
  news.add(now, "%s hit %s%s", by, to, rocket ? " with a rocket" : "");
  if (victim == game.local_slot) {
    news.hitter = static_cast<int8_t>(shooter);
    news.by_rocket = rocket;
  }
}

// Matches waiting deaths with the oldest hit by another slot, then tells alone what has waited too
// long. With shooters 2, 5 and victims 5, 2 queued, victim 5 gets shooter 2, which leaves shooter
// 5 for victim 2.
void NewsWatch::pair(const Game &game, uint32_t now, News &news) {
  // Oldest first on both sides; a tank never hits itself.
  for (int v = 0; v < victim_count_;) {
    int found = -1;
    for (int s = 0; s < shooter_count_ && found < 0; ++s) {
      if (shooters_[s].slot != victims_[v].slot) found = s;
    }
    if (found < 0) {
      ++v;
      continue;
    }
    tell_hit(game, now, news, shooters_[found].slot, shooters_[found].rocket, victims_[v].slot);
    // Closing the gap keeps the queue oldest first; v stays put because the next victim moves into
    // its place.
    for (int k = found; k + 1 < shooter_count_; ++k) shooters_[k] = shooters_[k + 1];
    --shooter_count_;
    for (int k = v; k + 1 < victim_count_; ++k) victims_[k] = victims_[k + 1];
    --victim_count_;
  }
  char who[32];
  // Entries are queued in time order, so checking the front is enough. A death at 5000 is told
  // alone from 6000 on; the unsigned difference holds when the clock wraps.
  while (victim_count_ > 0 && now - victims_[0].at >= PAIR_MS) {
    label(game, victims_[0].slot, who, sizeof who);
    news.add(now, victims_[0].slot == game.local_slot && !names_self ? "%s were hit" : "%s was hit", who);
    for (int k = 0; k + 1 < victim_count_; ++k) victims_[k] = victims_[k + 1];
    --victim_count_;
  }
  while (shooter_count_ > 0 && now - shooters_[0].at >= PAIR_MS) {
    label(game, shooters_[0].slot, who, sizeof who);
    news.add(now, "%s hit a tank%s", who, shooters_[0].rocket ? " with a rocket" : "");
    for (int k = 0; k + 1 < shooter_count_; ++k) shooters_[k] = shooters_[k + 1];
    --shooter_count_;
  }
}

// Meant to run once per frame. The slot loop comes first: it brings seen_ up to date and queues
// hits and deaths, which pair and the host and team checks then read. Remembered state is
// overwritten only after it is compared, so a change is told once.
void NewsWatch::listen(const Game &game, uint32_t now, News &news) {
  if (game.local_slot != local_slot_) {
    // Joined or moved to another game: its state is new, not news; but a
    // player who played on in another slot is told its new number.
    const bool played = local_slot_ < GAME_PLAYERS;
    // played is worked out first because reset overwrites local_slot_. On the first join that slot
    // was still 0xFFFF, so no line is added.
    reset(game, now);
    news.spawned_at = now;
    if (played && game.local_slot < GAME_PLAYERS) news.add(now, "you play in slot %d now", game.local_slot + 1);
    return;
  }
  char who[32], other[32];
  const int me = game.local_slot;
  const bool joined = me >= 0 && me < GAME_PLAYERS;
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    Seen &seen = seen_[s];
    const bool present = (joined && s == me) || watched(game, s);
    if (!present) {
      if (seen.present && seen.announced) {
        label(game, s, who, sizeof who);
        news.add(now, "%s left", who);
      }
      // Its half of a hit is told when its time is up; its name stays
      // for it until then.
      seen.present = false;
      continue;
    }
    const Tank &t = game.tank(s);
    if (!seen.present) {
      seen = Seen{};
      seen.present = true;
      seen.settled_at = now;
      remember(game, s, seen);
      continue;
    }
    // Until a player settles, its snapshot just follows the tank, so an old score arriving late is
    // no rise in hits. A player seen at 10000 is announced from 10500. The own tank does not wait.
    if (now - seen.settled_at < SETTLE_MS && s != me) {
      remember(game, s, seen);
      continue;
    }
    if (!seen.announced) {
      seen.announced = true;
      remember(game, s, seen);
      label(game, s, who, sizeof who);
      news.add(now, "%s joined", who);
      continue;
    }
    // However far hits rose, one half is queued; a fall is merely remembered. The rocket is judged
    // by the flags held now, as score_shot judges it.
    if (t.hits > seen.hits && shooter_count_ < PENDING_MAX) {
      shooters_[shooter_count_++] = Pending{static_cast<int8_t>(s), (t.flags & TANK_ROCKET) != 0, now};
    }
    const bool was_alive = (seen.flags & TANK_ALIVE) != 0, alive = (t.flags & TANK_ALIVE) != 0;
    if (was_alive && !alive && victim_count_ < PENDING_MAX) {
      victims_[victim_count_++] = Pending{static_cast<int8_t>(s), false, now};
      if (s == me) {
        // The previous hitter must not stand for this death; pair fills in the new one, perhaps
        // later in this same call.
        news.hitter = -1;
        news.by_rocket = false;
      }
    }
    if (!was_alive && alive && s == me) news.spawned_at = now;
    const char *now_named = raw_name(game, s);
    // Only the 15 characters a Seen can hold are compared; a longer name would otherwise count as
    // changed every frame.
    if (seen.name[0] != '\0' && now_named[0] != '\0' && std::strncmp(seen.name, now_named, sizeof seen.name - 1) != 0)
      news.add(now, "%d %.15s is now %.15s", s + 1, seen.name, now_named);
    // Bits set now that were not before: Bulletproof giving way to Rocket leaves Rocket, while
    // taking the same kind again leaves 0 and adds no line.
    const uint16_t gained = static_cast<uint16_t>(t.flags & ~seen.flags & kEffects);
    // match_phase_ still holds the previous call's phase here, so the frame that leaves the
    // results is covered too.
    const bool match_shield = gained == TANK_BULLETPROOF &&
                              (match_phase_ == MatchPhase::Results || game.match.phase == MatchPhase::Results ||
                               (match_began_ && now - match_began_at_ < NEW_MATCH_SHIELD_MS));
    // was_alive keeps out the Bulletproof that a respawning tank brings with it.
    if (was_alive && alive && gained != 0 && !match_shield) {
      label(game, s, who, sizeof who);
      news.add(now, "%s took %s", who, effect_name(gained));
    }
    remember(game, s, seen);
  }
  // Runs after the whole loop, so that a hit and a death seen in the same frame meet whatever
  // their slot order.
  pair(game, now, news);

  if (game.host_slot != host_slot_ && joined && game.host_slot < GAME_PLAYERS) {
    label(game, game.host_slot, who, sizeof who);
    // seen_ was refreshed above, so a former host who left this frame already reads as absent.
    const bool host_gone = host_slot_ < GAME_PLAYERS && !seen_[host_slot_].present;
    news.add(now, "%s%s %s now", host_gone ? "the host left: " : "", who, game.host_slot == me ? "host" : "hosts");
  }
  host_slot_ = game.host_slot;
  tell_teams(game, now, news);

  const Match &m = game.match;
  if (!game.match_known() || m.endless()) {
    // Forgetting the match makes the next known one a first sight again, taken in without an
    // "over" or "begins" line.
    match_known_ = false;
  } else if (!match_known_) {
    match_known_ = true;
    if (names_self && m.phase == MatchPhase::Playing) news.add(now, "match %u under way", unsigned(m.number));
  } else if (m.phase != match_phase_ || m.number != match_number_) {
    if (m.phase == MatchPhase::Results && m.teams_on) {
      const uint16_t a = m.team_score[0], b = m.team_score[1];
      if (a == 0 && b == 0)
        news.add(now, "match %u over without a hit", unsigned(m.number));
      else if (a == b)
        news.add(now, "match %u over: the teams share the win", unsigned(m.number));
      else
        news.add(now, "match %u over: the %s team wins", unsigned(m.number), team_name(a > b ? 0 : 1));
    } else if (m.phase == MatchPhase::Results) {
      int winners = 0;
      for (int s = 0; s < GAME_PLAYERS; ++s) {
        if (!match_winner(m.table, s)) continue;
        label(game, s, who, sizeof who);
        // Only the first winner's label is kept, as it is printed only when there is no second.
        if (winners++ == 0) std::snprintf(other, sizeof other, "%s", who);
      }
      if (winners == 0)
        news.add(now, "match %u over without a hit", unsigned(m.number));
      else if (winners == 1)
        news.add(now, "match %u over: %s %s", unsigned(m.number), other,
                 std::strcmp(other, "you") == 0 ? "win" : "wins");
      else
        news.add(now, "match %u over: %d share the win", unsigned(m.number), winners);
    } else if (!game.ready.held()) {
      // A match held for its players begins at the countdown's end.
      news.add(now, "match %u begins", unsigned(m.number));
      match_began_ = true;
      match_began_at_ = now;
    }
  }
  match_number_ = m.number;
  match_phase_ = m.phase;
  tell_ready(game, now, news);

  // Chat: the history moves down by the lines that came in.
  int moved = ChatHistory::LINES;
  // Tries shifts from 0 up and takes the first at which the old lines reappear: in a history of
  // three, old C, B, A against new E, D, C gives 2. If none fits, moved stays at LINES and the
  // whole history counts as new.
  for (int k = 0; k < ChatHistory::LINES && moved == ChatHistory::LINES; ++k) {
    bool same = true;
    for (int j = 0; j + k < ChatHistory::LINES && same; ++j) {
      same = game.chat.senders[j + k] == chat_senders_[j] && std::strcmp(game.chat.lines[j + k], chat_lines_[j]) == 0;
    }
    if (same) moved = k;
  }
  if (moved > 0) {
    // Goes from the oldest down, so that each entry is copied before it is overwritten.
    for (int j = ChatHistory::LINES - 1; j >= moved; --j) {
      news.chat_at[j] = news.chat_at[j - moved];
      std::memcpy(news.chat_name[j], news.chat_name[j - moved], sizeof news.chat_name[j]);
    }
    for (int j = 0; j < moved; ++j) {
      news.chat_at[j] = now;
      const uint16_t sender = game.chat.senders[j];
      const char *name = sender < GAME_PLAYERS ? raw_name(game, sender) : "";
      std::snprintf(news.chat_name[j], sizeof news.chat_name[j], "%s", name);
    }
    for (int j = 0; j < ChatHistory::LINES; ++j) {
      chat_senders_[j] = game.chat.senders[j];
      std::memcpy(chat_lines_[j], game.chat.lines[j], sizeof chat_lines_[j]);
    }
  }
}

// Must run after listen's slot loop, whose present marks it reads. When the mode changes, only
// that is told, not the team changes that come with it.
void NewsWatch::tell_teams(const Game &game, uint32_t now, News &news) {
  const Teams &t = game.teams;
  if (t.mode != team_mode_) {
    if (t.mode == TeamMode::On)
      news.add(now, "%s", "teams: triangle against square");
    else if (t.mode == TeamMode::HeldOff)
      news.add(now, "%s", "no teams: a copy here does not play them");
    else if (team_mode_ == TeamMode::On)
      news.add(now, "%s", "teams off: every player for themselves");
  } else if (t.on()) {
    char who[32];
    for (int s = 0; s < GAME_PLAYERS; ++s) {
      if (team_[s] < 0 || t.team[s] < 0 || team_[s] == t.team[s] || !seen_[s].present) continue;
      label(game, s, who, sizeof who);
      news.add(now, "%s moved to the %s team", who, team_name(t.team[s]));
    }
  }
  team_mode_ = t.mode;
  for (int s = 0; s < GAME_PLAYERS; ++s) team_[s] = t.team[s];
}

// While a new match is held, listen adds no "begins" line for it; that line comes from here, when
// the phase falls back to Off.
void NewsWatch::tell_ready(const Game &game, uint32_t now, News &news) {
  const ReadyPhase phase = game.match.phase == MatchPhase::Playing ? game.ready.phase : ReadyPhase::Off;
  if (phase == ready_phase_) return;
  const ReadyPhase was = ready_phase_;
  // Stored before the match_known test, so a phase passed over there is not told late.
  ready_phase_ = phase;
  if (!game.match_known()) return;
  if (phase == ReadyPhase::Waiting)
    news.add(now, "%s", "waiting for players: press R when ready");
  else if (phase == ReadyPhase::Counting)
    news.add(now, "match %u begins in %u s", unsigned(game.ready.number), unsigned(READY_COUNTDOWN_MS / 1000));
  else if (was != ReadyPhase::Off && game.match.phase == MatchPhase::Playing)
    news.add(now, "match %u begins", unsigned(game.match.number));
}
