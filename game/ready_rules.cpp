// SPDX-License-Identifier: GPL-2.0-or-later
// Ready mode's rules on the game record (game/ready.h).
#include <cstring>

#include "game/controls.h"
#include "game/game.h"
#include "game/key_bindings.h"

// ready_pressed holds a match number rather than a flag, so a press for one match does not count
// for the next one held.
bool Game::local_ready() const {
  const bool computer_driven = local_slot < GAME_PLAYERS && computer[local_slot];
  return computer_driven || (ready.held() && ready_pressed == ready.number);
}

bool Game::take_ready_key(int key) {
  // Chat mode's R never types: the line is closed.
  if (key == CHAT_KEY_READY) {
    if (ready.held() && !watcher) ready_pressed = ready.number;
    return true;
  }
  const int c = key & 0xff;
  // An R inside a chat line already begun stays a letter.
  if (!ready.held() || watcher || chat_line[0] != '\0' || (c != 'r' && c != 'R')) return false;
  // Once ready, an R types again, as it does between matches.
  if (ready_pressed == ready.number) return false;
  ready_pressed = ready.number;
  return true;
}

// A slot in play whose stored voice is Absent has not been heard from yet; it counts as NotYet, so
// the hold waits for it instead of leaving it out.
void Game::tend_ready(uint32_t now, uint32_t dt) {
  ReadyVoice voices[READY_SLOTS];
  for (int s = 0; s < READY_SLOTS; ++s) {
    if (!slot_in_play(s))
      voices[s] = ReadyVoice::Absent;
    else if (computer[s])
      voices[s] = ReadyVoice::Always;
    else if (s == local_slot)
      voices[s] = local_ready() ? ReadyVoice::Ready : ReadyVoice::NotYet;
    else
      voices[s] = ready_voice[s] == ReadyVoice::Absent ? ReadyVoice::NotYet : ready_voice[s];
  }
  if (ready.step(voices, dt) == ReadyEvent::MatchBegins) begin_held_match(now);
}

void Game::follow_ready(const ReadyStart &keeper, uint32_t now) {
  // Read before the keeper's state is copied over it: the change from held to not held is what
  // begins the match on this copy.
  const bool was_held = ready.held() && ready.number == match.number;
  ready.wanted = keeper.wanted;
  ready.phase = keeper.phase;
  ready.number = keeper.number;
  ready.ready = keeper.ready;
  ready.players = keeper.players;
  ready.left_ms = keeper.left_ms;
  if (was_held && !ready.held() && keeper.number == match.number && match.phase == MatchPhase::Playing)
    begin_held_match(now);
}

bool Game::ask_start() {
  if (!keeps_match() || ready.phase != ReadyPhase::Waiting || match.phase != MatchPhase::Playing) return false;
  // The request is only noted here; the next step turns it into the countdown.
  ready.start_asked = true;
  return true;
}

void Game::hold_fire(TankInput *inputs) const {
  if (!ready.held() || match.phase != MatchPhase::Playing) return;
  for (int s = 0; s < GAME_PLAYERS; ++s) inputs[s].fire = false;
}

// Reached from tend_ready on the keeper and from follow_ready elsewhere. The match keeps its
// number, since it already had it while held.
void Game::begin_held_match(uint32_t now) {
  match.begin(match.number);
  teams.new_match();
  restart_tanks(now);
}
