// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/kick_link.h"

#include <cstdio>
#include <cstring>

#include "fair/claims.h"
#include "game/chat_command.h"
#include "game/game.h"
#include "game/news_watch.h"
#include "net/net_state.h"
#include "support/event_log.h"

namespace {

// Rounds up, so a ban with any time left never reads as 0 minutes: 61 seconds give (61 + 59) / 60
// = 2, 60 give 1, and only 0 gives 0.
uint32_t minutes_of(uint32_t seconds) { return (seconds + 59) / 60; }

// "3 Bob": a slot as the panel numbers it and the name it had.
void removed_label(int slot, const char *name, char *out, size_t size) {
  char safe[16];
  // Works on a copy cut to 15 characters, because show_safe() edits its argument in place and the
  // caller's name is const. Slot 2 with "Bob" gives "3 Bob"; a slot of GAME_PLAYERS or more has no
  // panel number, so the name stands alone.
  std::snprintf(safe, sizeof safe, "%.15s", name);
  show_safe(safe);
  if (slot < GAME_PLAYERS)
    std::snprintf(out, size, "%d %s", slot + 1, safe);
  else
    std::snprintf(out, size, "%s", safe);
}

// What the removed copy is told, in its feed and on standard error.
void removal_said(WireKickKind kind, uint32_t seconds, char *out, size_t size) {
  if (kind == WireKickKind::Ban)
    std::snprintf(out, size, "banned from this game for %u minutes", unsigned(minutes_of(seconds)));
  else if (kind == WireKickKind::Voted)
    std::snprintf(out, size, "%s", "removed from the game by a vote");
  else
    std::snprintf(out, size, "%s", "removed from the game by the organiser");
}

}  // namespace

// Runs in a fixed order: the line owed from an earlier call, the check for a new network state,
// the kick news, the votes heard, then settling. The names are refreshed last, so while the news
// is worded names_ still holds the players as the previous call saw them.
void KickLink::read(Game &game, NetState &net, uint32_t now) {
  if (net.removal_owed) {
    char said[64];
    removal_said(net.removed_kind, net.removed_seconds, said, sizeof said);
    game.news.add(now, "%s", said);
    net.removal_owed = false;
  }
  // The address alone does not prove it is the same state, since a new one may be built where the
  // old one stood. Written counters that went backwards give that away.
  if (&net != seen_ || net.kick_news_written < news_seen_ || net.votes_heard_written < votes_seen_) {
    // Another network state (a new join): another game's votes.
    seen_ = &net;
    tally.clear();
  }
  // Lines beyond the ring's reach (many in one frame) are lost.
  if (net.kick_news_written - net.kick_news_read > NetState::KICK_NEWS)
    net.kick_news_read = net.kick_news_written - NetState::KICK_NEWS;
  // The counters run on and only the index is reduced to the ring's size. With a ring of 8, 20
  // written and 5 read, the step above moves the reader to 12, the oldest entry not yet
  // overwritten.
  for (; net.kick_news_read != net.kick_news_written; ++net.kick_news_read) {
    const NetState::KickNews &n = net.kick_news[net.kick_news_read % NetState::KICK_NEWS];
    char by[24], who[24], where[16];
    news_label(game, n.by, by, sizeof by);
    // A copy that left before the word came has no name here any more.
    removed_label(n.slot, n.name[0] != '\0' || n.slot >= GAME_PLAYERS ? n.name : names_[n.slot], who, sizeof who);
    wire_address_to_text(n.address, where);
    const bool you = n.you != 0;
    if (n.kind == WireKickKind::Unban) {
      if (n.address == 0)
        game.news.add(now, "%s lifted every ban", by);
      else
        game.news.add(now, "%s lifted the ban on %s", by, where);
    } else if (you) {
      // The organiser's word, where the player looks and where a log keeps it.
      char said[64];
      removal_said(n.kind, n.seconds, said, sizeof said);
      // The feed of the game left ends with this frame (the frame loop
      // begins the new game's afresh): the line goes into the next one.
      net.removed_kind = n.kind;
      net.removed_seconds = n.seconds;
      net.removal_owed = true;
      std::fprintf(stderr, "armorlink: %s\n", said);
      // Starting from zero replaces whatever notice stood there; the two lines added below are
      // then the whole notice.
      game.notice_count = 0;
      std::snprintf(game.notice[game.notice_count++], sizeof game.notice[0], "%s",
                    n.kind == WireKickKind::Ban ? "Banned from the game" : "Removed from the game");
      if (n.kind == WireKickKind::Ban)
        std::snprintf(game.notice[game.notice_count++], sizeof game.notice[0], "for %u minutes",
                      unsigned(minutes_of(n.seconds)));
      else
        std::snprintf(game.notice[game.notice_count++], sizeof game.notice[0], "%s",
                      n.kind == WireKickKind::Voted ? "by a vote" : "by the organiser");
      game.notice_until = now + Game::NOTICE_MS;
      game.notice_alone_only = false;
    } else if (n.kind == WireKickKind::Voted) {
      // The host's count decided, whatever this copy's own has heard yet.
      if (!(tally.open() && tally.target() == n.slot) && passed_told_ == n.slot) {
        passed_told_ = -1;
      } else {
        if (tally.open() && tally.target() == n.slot) tally.clear_open();
        game.news.add(now, "vote to kick %s passed", who);
      }
      game.news.add(now, "%s removed %s", by, who);
    } else if (n.kind == WireKickKind::Ban) {
      game.news.add(now, "%s banned %s for %u min", by, who, unsigned(minutes_of(n.seconds)));
    } else {
      game.news.add(now, "%s removed %s", by, who);
    }
  }
  // Comes after the news loop, which may still need the open vote to word a voted removal, and
  // before the votes are counted.
  if (net.removed) {
    // This copy hosts a game of its own now: its old game's vote is not its.
    net.removed = false;
    tally.clear();
  }
  if (net.votes_heard_written - net.votes_heard_read > NetState::VOTES_HEARD)
    net.votes_heard_read = net.votes_heard_written - NetState::VOTES_HEARD;
  for (; net.votes_heard_read != net.votes_heard_written; ++net.votes_heard_read) {
    const WireVote &v = net.votes_heard[net.votes_heard_read % NetState::VOTES_HEARD];
    // A vote naming a slot that is empty here is dropped without a line, which also keeps
    // tell_vote() from labelling a player who is not there.
    if (!game.slot_in_play(v.voter) || !game.slot_in_play(v.target)) continue;
    const VoteTally::Cast cast = tally.cast(v.voter, v.target, v.yes != 0, now);
    if (cast == VoteTally::Cast::Started || cast == VoteTally::Cast::Counted) tell_vote(game, v.voter, v.target, v.yes, now);
  }
  // Kept for the check at the top of the next call, so they must be taken after both loops have
  // caught up.
  news_seen_ = net.kick_news_written;
  votes_seen_ = net.votes_heard_written;
  settle(game, net, now);
  for (int s = 0; s < GAME_PLAYERS; ++s)
    if (game.slot_in_play(s)) std::snprintf(names_[s], sizeof names_[s], "%.15s", game.tank(s).name);
}

// Call it after tally.cast() has accepted the vote, so that the count in the line includes it, and
// before settle(), which names the target from the target_name_ stored here.
void KickLink::tell_vote(Game &game, int voter, int target, bool yes, uint32_t now) {
  char who[24], whom[24];
  news_label(game, voter, who, sizeof who);
  news_label(game, target, whom, sizeof whom);
  std::snprintf(target_name_, sizeof target_name_, "%.15s", whom);
  bool in_play[VoteTally::SLOTS];
  for (int s = 0; s < VoteTally::SLOTS; ++s) in_play[s] = game.slot_in_play(s);
  const char *votes = voter == game.local_slot ? "vote" : "votes";
  if (yes)
    game.news.add(now, "%s %s to kick %s (%d of %d)", who, votes, whom, tally.yes(), VoteTally::needed(in_play, target));
  else
    game.news.add(now, "%s %s not to kick %s", who, votes, whom);
}

// Every copy counts and tells the outcome, but only the host orders the removal. The target and
// the number needed are taken before tally.settle() decides, so the lines below speak of the vote
// that was open on entry.
void KickLink::settle(Game &game, NetState &net, uint32_t now) {
  if (!tally.open()) return;
  const int target = tally.target();
  bool in_play[VoteTally::SLOTS];
  for (int s = 0; s < VoteTally::SLOTS; ++s) in_play[s] = game.slot_in_play(s);
  const int need = VoteTally::needed(in_play, target);
  switch (tally.settle(in_play, now)) {
    case VoteTally::Outcome::Passed:
      game.news.add(now, "vote to kick %s passed (%d of %d)", target_name_, tally.yes(), need);
      // Remembered so that read() does not announce the same vote as passed again when the removal
      // arrives as kick news.
      passed_told_ = target;
      // The host carries it out, as /kick does.
      if (net.local_slot == net.host_slot) net.order_voted_kick(target);
      break;
    case VoteTally::Outcome::Failed:
      game.news.add(now, "vote to kick %s failed (%d of %d)", target_name_, tally.yes(), need);
      break;
    case VoteTally::Outcome::TargetLeft:
      game.news.add(now, "vote to kick %s ended: it left", target_name_);
      break;
    default:
      break;
  }
}

// A "no" carries no target of its own: it goes against whatever vote is open, and a negative
// target means there is none. The slot checks come after that test because they need a real slot
// number.
void KickLink::vote(Game &game, NetState &net, int target, bool yes, uint32_t now) {
  const int me = net.local_slot;
  if (!yes) target = tally.target();
  if (target < 0) {
    game.news.add(now, "%s", "no vote is open");
    return;
  }
  if (!game.slot_in_play(target)) {
    game.news.add(now, "nobody plays in slot %d", target + 1);
    return;
  }
  if (target == me) {
    game.news.add(now, "%s", "you cannot vote yourself out");
    return;
  }
  if (target == net.host_slot) {
    game.news.add(now, "%s", "the host cannot be voted out");
    return;
  }
  // Another copy has to carry out the removal, so a host that does not speak TALK_KICK would leave
  // a passed vote without effect.
  if (me != net.host_slot && !net.slot_talks(net.host_slot, TALK_KICK)) {
    game.news.add(now, "%s", "the host cannot remove players");
    return;
  }
  // The local tally judges first and only an accepted vote is sent, so a repeated or early one
  // never reaches the network. Settling at once matters when this vote is the deciding one.
  switch (tally.cast(me, target, yes, now)) {
    case VoteTally::Cast::Started:
    case VoteTally::Cast::Counted:
      net.send_vote(WireVote{static_cast<uint8_t>(me), static_cast<uint8_t>(target), static_cast<uint8_t>(yes)});
      tell_vote(game, me, target, yes, now);
      settle(game, net, now);
      break;
    case VoteTally::Cast::Again:
      game.news.add(now, "%s", "you voted already");
      break;
    case VoteTally::Cast::Cooldown:
      // Milliseconds rounded up to whole seconds: 1001 left reads as 2 s, and the wait is never
      // shown as 0 while some of it remains.
      game.news.add(now, "you may start another vote in %u s", unsigned((tally.cooldown_left(me, now) + 999) / 1000));
      break;
    case VoteTally::Cast::Busy: {
      char whom[24];
      news_label(game, tally.target(), whom, sizeof whom);
      game.news.add(now, "a vote to kick %s is open", whom);
      break;
    }
    case VoteTally::Cast::Refused:
      game.news.add(now, "%s", "no such vote");
      break;
  }
}

void KickLink::list_bans(Game &game, NetState &net, uint32_t now, bool quiet) {
  // Bans run on the network's watch clock, while now only stamps the feed lines; the two must not
  // be swapped.
  const uint32_t clock = net.watch_clock();
  if (net.bans.count(clock) == 0) {
    if (!quiet) game.news.add(now, "%s", "no bans");
    return;
  }
  for (int i = 0; i < BanList::ENTRIES; ++i) {
    const BanEntry *e = net.bans.entry(i, clock);
    // The first null ends the list. The number printed is the index plus one, the same index
    // /unban looks up through entry().
    if (e == nullptr) break;
    char where[16], name[16];
    wire_address_to_text(e->address, where);
    std::snprintf(name, sizeof name, "%s", e->name);
    show_safe(name);
    game.news.add(now, "ban %d: %s %s, %u s left%s", i + 1, where, name, unsigned(net.bans.seconds_left(e->address, clock)),
                  e->kicked ? " (kick)" : "");
  }
}

// Votes and the ban list are handled before the permission check, so players who may not order
// kicks can still use them.
void KickLink::run(Game &game, NetState &net, const ChatCommand &c, uint32_t now) {
  if (game.offline) {
    game.news.add(now, "%s", "nobody to remove in practice");
    return;
  }
  if (c.kind == COMMAND_VOTE) {
    vote(game, net, c.a, c.b != 0, now);
    return;
  }
  if (c.kind == COMMAND_BANS) {
    list_bans(game, net, now, false);
    return;
  }
  if (!net.may_order_kicks()) {
    game.news.add(now, "%s", net.password.set ? "only the host runs commands" : "only the host runs commands (or /vote kick N)");
    return;
  }
  const uint32_t clock = net.watch_clock();
  switch (c.kind) {
    case COMMAND_KICK:
    case COMMAND_BAN:
      if (c.a == net.local_slot) {
        game.news.add(now, "%s", "you cannot remove yourself");
        return;
      }
      if (!net.is_remote_slot(c.a)) {
        game.news.add(now, "nobody plays in slot %d", c.a + 1);
        return;
      }
      if (c.kind == COMMAND_BAN)
        log_event("command: /ban %d %d", c.a + 1, c.b);
      else
        log_event("command: /kick %d", c.a + 1);
      // The command gives minutes and the order takes seconds: a ban of 10 becomes 600. A kick has
      // a length too, BAN_KICK_SECONDS, and the last argument tells the two apart.
      net.order_kick(c.a, c.kind == COMMAND_BAN ? uint32_t(c.b) * 60u : BAN_KICK_SECONDS, c.kind == COMMAND_BAN);
      return;
    case COMMAND_UNBAN: {
      // Three forms end in one address: a given one is used as it is, a ban number is looked up in
      // the list, and with neither it stays 0, which stands for every ban.
      uint32_t address = c.address;
      if (address == 0 && c.a >= 0) {
        const BanEntry *e = net.bans.entry(c.a, clock);
        if (e == nullptr) {
          game.news.add(now, "no ban %d (/bans)", c.a + 1);
          return;
        }
        address = e->address;
      }
      // Lifting every ban needs at least one in force; lifting a single one needs that very
      // address to be banned.
      if (address == 0 ? net.bans.count(clock) == 0 : !net.bans.banned(address, clock)) {
        char where[16];
        wire_address_to_text(address, where);
        if (address == 0)
          game.news.add(now, "%s", "no bans");
        else
          game.news.add(now, "no ban on %s", where);
        return;
      }
      char where[16] = "";
      if (address != 0) wire_address_to_text(address, where);
      log_event("command: /unban%s%s", where[0] != '\0' ? " " : "", where);
      net.order_unban(address);
      return;
    }
    default:
      return;
  }
}
