// SPDX-License-Identifier: GPL-2.0-or-later
// What a remote tank does over time, beyond any one claim: whether it dies
// when this copy hits it, whether it fires while dead, where its effects
// came from and how long they last, and how fast its player talks.
#include <cstdio>

#include "fair/claims.h"
#include "game/arena.h"
#include "game/game.h"

namespace {

constexpr uint16_t EFFECTS = TANK_SUPER_SPEED | TANK_ROCKET | TANK_BULLETPROOF | TANK_INVISIBLE | TANK_SLUG_SPEED |
                             TANK_REVERSE_CONTROLS;

bool within(double a, double b, double reach) { return a - b <= reach && b - a <= reach; }

}  // namespace

bool ChatPace::admit(int slot, uint32_t now) {
  if (slot < 0 || slot >= FAIR_SLOTS) return true;
  if (!known_[slot]) {
    known_[slot] = true;
    tokens_[slot] = FAIR_CHAT_BURST;
    at_[slot] = now;
  }
  tokens_[slot] += double(now - at_[slot]) * FAIR_CHAT_PER_SECOND / 1000.0;
  if (tokens_[slot] > FAIR_CHAT_BURST) tokens_[slot] = FAIR_CHAT_BURST;
  at_[slot] = now;
  if (tokens_[slot] < 1) return false;
  tokens_[slot] -= 1;
  return true;
}

bool FairPlay::admit_chat(int slot, uint32_t now) {
  if (chat_.admit(slot, now)) return true;
  log.refuse(slot, claim_name(CLAIM_CHAT), now);
  return false;
}

void FairPlay::watch_conduct(int slot, const TankSample &s) {
  Conduct &c = conduct_[slot];
  const uint32_t now = s.t;
  const bool alive = (s.flags & TANK_ALIVE) != 0;
  if (!c.seen) {
    // Whatever it carries when first seen, it may have just taken.
    c = Conduct{};
    c.seen = true;
    c.flags = s.flags;
    c.shots = s.shots;
    c.dead_since = now;
    c.effect = s.flags & EFFECTS;
    c.effect_since = c.effect_new_at = now;
    c.effect_good = c.effect_earned = true;
    return;
  }
  if (!alive) {
    if (c.flags & TANK_ALIVE) c.dead_since = now;
    // It died: whatever this copy's hit asked of it is answered.
    c.hit_pending = false;
    c.dead_until = 0;
  }
  if (c.hit_pending && now - c.hit_at > FAIR_ANSWER_MS) {
    c.hit_pending = false;
    if (++c.unanswered >= FAIR_UNANSWERED_HITS && !ignoring_[slot]) {
      ignoring_[slot] = true;
      char line[96];
      std::snprintf(line, sizeof line, "slot %d ignores hits (%d hits here with no death reported)", slot + 1,
                    c.unanswered);
      log.say(line);
    }
  }
  if (s.shots < c.shots) {
    // It counts afresh: another match, or another player.
    c.dead_shots = false;
  } else if (s.shots > c.shots) {
    const bool reported_dead = !alive && !(c.flags & TANK_ALIVE) && now - c.dead_since > FAIR_DEAD_GRACE_MS;
    const bool hit_here = c.dead_until != 0 && int32_t(c.dead_until - now) > 0 && now - c.hit_at > FAIR_DEAD_GRACE_MS;
    if (reported_dead || hit_here) {
      if (!c.dead_shots || c.dead_to < c.shots) c.dead_from = uint16_t(c.shots + 1);
      c.dead_to = s.shots;
      c.dead_shots = true;
      ++checked;
      log.refuse(slot, claim_name(CLAIM_SHOT), now, hit_here ? "fired after this copy's hit" : "fired while dead");
    }
  }
  c.flags = s.flags;
  c.shots = s.shots;
}

void FairPlay::note_own_hit(int slot, uint32_t now) {
  if (slot < 0 || slot >= FAIR_SLOTS) return;
  Conduct &c = conduct_[slot];
  if (!c.seen || !(c.flags & TANK_ALIVE) || c.hit_pending) return;
  c.hit_pending = true;
  c.hit_at = now;
  c.dead_until = now + RESPAWN_DELAY_MS;
}

bool FairPlay::dead_shot(int slot, uint16_t shots) const {
  if (slot < 0 || slot >= FAIR_SLOTS) return false;
  const Conduct &c = conduct_[slot];
  return c.dead_shots && shots >= c.dead_from && shots <= c.dead_to;
}

void FairPlay::observe_powerup(int16_t kind, uint16_t x, uint16_t y, uint32_t now) {
  if (kind == POWERUP_NONE) return;
  for (int k = 0; k < FAIR_SLOTS; ++k) {
    const TankHistory &h = remote_[k];
    if (h.count() == 0) continue;
    const TankSample &t = h.at(h.count() - 1);
    if ((t.flags & TANK_ALIVE) && within(t.x, x, FAIR_TAKE_REACH) && within(t.y, y, FAIR_TAKE_REACH)) {
      near_kind_[k] = kind;
      near_at_[k] = now;
    }
  }
  for (SeenPowerup &p : powerups_) {
    if (p.kind != POWERUP_NONE && p.kind == kind && p.x == x && p.y == y) {
      p.last = now;
      return;
    }
  }
  for (int i = SEEN_POWERUPS - 1; i > 0; --i) powerups_[i] = powerups_[i - 1];
  powerups_[0] = SeenPowerup{kind, x, y, now};
}

bool FairPlay::near_recent_powerup(int slot, int16_t kind, uint32_t now, bool current_only, uint32_t *last) const {
  if (slot < 0 || slot >= FAIR_SLOTS) return false;
  const TankHistory &h = remote_[slot];
  bool found = false;
  for (const SeenPowerup &p : powerups_) {
    if (p.kind == POWERUP_NONE || (kind != 0 && p.kind != kind)) continue;
    if (current_only ? p.last != now : now - p.last > FAIR_POWERUP_RECENT_MS) continue;
    for (int i = h.count() - 1; i >= 0 && now - h.at(i).t <= FAIR_KEEP_MS; --i) {
      const TankSample &t = h.at(i);
      if (!(t.flags & TANK_ALIVE) && kind != 0) continue;
      if (within(t.x, p.x, FAIR_TAKE_REACH) && within(t.y, p.y, FAIR_TAKE_REACH)) {
        if (last != nullptr && (!found || int32_t(p.last - *last) > 0)) *last = p.last;
        found = true;
        break;
      }
    }
  }
  return found;
}

const FairPlay::SeenPowerup *FairPlay::powerup_on_field(uint32_t now) const {
  for (const SeenPowerup &p : powerups_)
    if (p.kind != POWERUP_NONE && p.last == now) return &p;
  return nullptr;
}

bool FairPlay::judge_take(int slot, uint32_t now) {
  // Nothing on the field: a second word from a taker who touched it again
  // before the host's update reached it. Nothing to refuse.
  if (powerup_on_field(now) == nullptr || slot < 0 || slot >= FAIR_SLOTS) return false;
  ++checked;
  if (near_recent_powerup(slot, 0, now, true)) {
    take_pending_[slot] = false;
    return true;
  }
  // Near one just gone: the same word again, a moment late.
  if (near_recent_powerup(slot, 0, now)) return false;
  // Its update may still be on its way: a tank that comes back on the
  // power-up takes it in the frame it comes back, and its copy sends the
  // word at once and the new place at the frame's end.
  if (!take_pending_[slot]) {
    take_pending_[slot] = true;
    take_pending_at_[slot] = now;
  }
  return false;
}

uint8_t FairPlay::settle_takes(uint32_t now) {
  uint8_t given = 0;
  const SeenPowerup *on_field = powerup_on_field(now);
  for (int slot = 0; slot < FAIR_SLOTS; ++slot) {
    if (!take_pending_[slot]) continue;
    // Taken by another meanwhile, or gone: nothing to give or refuse.
    if (on_field == nullptr) {
      take_pending_[slot] = false;
      continue;
    }
    if (near_recent_powerup(slot, 0, now, true)) {
      take_pending_[slot] = false;
      given = uint8_t(given | (1u << slot));
      continue;
    }
    if (now - take_pending_at_[slot] <= FAIR_TAKE_WAIT_MS) continue;
    take_pending_[slot] = false;
    // Where the taker and the power-ups were, for whoever reads the line.
    char why[128];
    const TankHistory &h = remote_[slot];
    int n = 0;
    if (h.count() > 0)
      n = std::snprintf(why, sizeof why, "not over it (at %u,%u, the power-up at %u,%u", unsigned(h.at(h.count() - 1).x),
                        unsigned(h.at(h.count() - 1).y), unsigned(on_field->x), unsigned(on_field->y));
    else
      n = std::snprintf(why, sizeof why, "not over it (the power-up at %u,%u", unsigned(on_field->x),
                        unsigned(on_field->y));
    const SeenPowerup &before = on_field == &powerups_[0] ? powerups_[1] : powerups_[0];
    if (n > 0 && size_t(n) < sizeof why && before.kind != POWERUP_NONE)
      n += std::snprintf(why + n, sizeof why - size_t(n), ", the one before at %u,%u %u ms ago", unsigned(before.x),
                         unsigned(before.y), unsigned(now - before.last));
    if (n > 0 && size_t(n) + 1 < sizeof why) std::snprintf(why + n, sizeof why - size_t(n), ")");
    log.refuse(slot, claim_name(CLAIM_POWERUP), now, why);
  }
  return given;
}

uint16_t FairPlay::effective_flags(int slot, uint16_t flags, uint32_t now) {
  if (slot < 0 || slot >= FAIR_SLOTS || !heard_[slot]) return flags;
  Conduct &c = conduct_[slot];
  if (!(flags & TANK_ALIVE)) {
    c.effect = 0;
    c.effect_known = true;
    return flags;
  }
  const uint16_t e = flags & EFFECTS;
  if (e != c.effect || !c.effect_known) {
    c.effect = e;
    c.effect_since = c.effect_new_at = now;
    c.effect_good = true;
    // A tank that came into this copy's sight already holding an effect (a
    // newcomer's first look at the game) took it where nobody here saw: it
    // gets its 15 s from now.
    c.effect_earned = !c.effect_known && e != 0;
    c.effect_pending = e != 0 && !c.effect_earned;
    c.effect_known = true;
  }
  if (e == 0) return flags;
  // Taken from a power-up of its kind that it came near: its time runs
  // from when that power-up left the field (again, when it takes another).
  uint32_t taken = 0;
  const bool was_near = near_kind_[slot] == int16_t(e) && now - near_at_[slot] <= FAIR_NEAR_MEMORY_MS;
  if (was_near) taken = near_at_[slot];
  if (near_recent_powerup(slot, int16_t(e), now, false, &taken) || was_near) {
    c.effect_earned = true;
    c.effect_pending = false;
    if (int32_t(taken - c.effect_since) > 0) c.effect_since = taken;
  }
  if (c.effect_pending && now - c.effect_new_at > FAIR_EFFECT_WAIT_MS) {
    c.effect_pending = false;
    // Bulletproof with no power-up is a tank that came back: protection.
    if (e != TANK_BULLETPROOF) {
      c.effect_good = false;
      ++checked;
      log.refuse(slot, claim_name(CLAIM_POWERUP), now, "an effect with no power-up near");
    }
  }
  const uint32_t lasts = (c.effect_earned || e != TANK_BULLETPROOF) ? EFFECT_DURATION_MS : FAIR_PROTECTION_MS;
  if (c.effect_good && now - c.effect_since > lasts + FAIR_EFFECT_SLACK_MS) {
    c.effect_good = false;
    ++checked;
    log.refuse(slot, claim_name(CLAIM_POWERUP), now, "an effect past its time");
  }
  return c.effect_good ? flags : uint16_t(flags & ~e);
}
