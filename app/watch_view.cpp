// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/watch_view.h"

#include "app/net_view.h"
#include "game/game.h"
#include "net/net_state.h"

namespace {

bool same_hold(const WireHold &a, const WireHold &b) {
  return a.mode == b.mode && a.phase == b.phase && a.number == b.number && a.players == b.players &&
         a.ready == b.ready && a.left_ms == b.left_ms;
}

}  // namespace

void WatchView::reset() { fed_ = false; }

void WatchView::take(const uint8_t view[REPLAY_NET_VIEW_SIZE], uint8_t watching, NetState &net) {
  apply_net_view(view, net);
  // The member's slot becomes a remote one here: this copy has no tank,
  // and shows the member's as every other player sees it (an invisible
  // tank stays hidden).
  const int member = net.local_slot;
  if (member >= 0 && member < net.max_players && net.slots[member].state == SlotState::Local) {
    net.slots[member].state = SlotState::Remote;
    // The member is a copy of this game: it speaks the match, and a member
    // that keeps it feeds the match, the hold and the teams it sent (an
    // older one without ready mode or teams feeds none of them, which
    // reads as no hold and a free-for-all).
    net.speaks_match_said[member] = 1;
    if (net.talks_said[member] >= 0) net.talks_said[member] |= TALK_READY | TALK_TEAM;
  }
  net.local_slot = static_cast<uint16_t>(GAME_PLAYERS + 1);
  // The match and the teams as last heard (or kept) are the member's whole
  // word on them, the match's clock included: taken at every frame of the
  // feed, as a player takes the keeper's twice a second (a new match here
  // sets the teams' scores back until the keeper's word comes again).
  net.match_heard = 1;
  net.teams_heard = 1;
  net.arena_heard = net.arena_number != arena_ ? 1 : 0;
  arena_ = net.arena_number;
  // The hold only when it differs from the last taken: the countdown runs
  // on here between the keeper's words, and the same word again would set
  // it back.
  net.hold_heard = !fed_ || !same_hold(net.hold, hold_) ? 1 : 0;
  hold_ = net.hold;
  fed_ = true;
  // The view's one-frame news is the member's, not this copy's.
  net.hit_received = 0;
  net.hit_from = 0;
  net.powerup_taken = 0;
  net.watch_served = watching;
}

void WatchView::quiet(NetState &net) const {
  net.match_heard = 0;
  net.arena_heard = 0;
  net.hold_heard = 0;
  net.teams_heard = 0;
}
