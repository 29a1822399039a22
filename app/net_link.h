// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Where the game record and the network state meet, so that neither reads
// the other: once a frame after receiving, what the network says goes into
// the game; once a frame before sending, what the game decided goes into
// the network. The rules' outcomes on the network go out through it too.
#include <cstdint>

#include "app/kick_link.h"
#include "fair/claims.h"
#include "fair/walls.h"
#include "game/outcomes.h"
#include "net/wire.h"

class Game;
class NetState;
struct SlotName;

// Two players of one name are told apart where they are shown: the
// second "Ann" by slot order is "Ann (2)", the third "Ann (3)". Every copy
// has the same slots and names, so every copy shows the same; the wire
// keeps the names as their players chose them.
void unique_names(SlotName *roster, int count);

class NetLink {
 public:
  // Offers the game's obstacle layout to joiners (a copy that hosts keeps
  // its own), and points the game's outcomes at the network: of a network
  // state of its own (an empty 8-slot one), or of one that stays the
  // caller's.
  explicit NetLink(Game &game);
  NetLink(Game &game, NetState &net);
  // Destroys its own network state, closing every connection.
  ~NetLink();
  NetLink(const NetLink &) = delete;
  NetLink &operator=(const NetLink &) = delete;

  NetState &net() const { return *net_; }
  // A network state as the game had before its search, with the game's own
  // arena, in place of one whose join failed (closing every connection that
  // join made), so that the next search and join start clean.
  void renew();

  // The connection step's share of the record: the player's name into the
  // local tank, the arena of the game joined (or hosted) from the network
  // state's obstacle table, and the slots as the join left them.
  void take_connection(const char *player_name);
  // After receiving, before the frame's first rules: the slots, this
  // frame's news (a hit taken, once the fair-play checks passed it; the
  // power-up taken) and the shared power-up. A game that fell apart
  // around this copy is told on its panel.
  void read_news(uint32_t now);
  // After the frame's first rules: every remote player's tank and shot,
  // moved on by dt where no news came, and each player's name and scores.
  void read_players(uint32_t dt);
  // Before sending: the local tank and, on the host, the power-up; then
  // the slots and the chat as the network now shows them.
  void publish();
  // The match: the host's word into the game (after receiving), the
  // host's match and new arena out to the copies that speak them (before
  // sending): at once when it changed, else every half second.
  void read_match(uint32_t now);
  void publish_match(uint32_t now);
  // Offers the game's obstacle table to joiners, as the network state's.
  void offer_layout();
  // Sends the line the game's chat editing handed out.
  void send_chat_line(const char *text);

  // This copy hosts because its search found nobody: the game's notice
  // lists this machine's addresses and the line others type to join it.
  void note_hosting_alone(uint32_t now);
  // The network picked a game for this copy, which hosts alone: moves
  // there (or, should that fail, hosts afresh) and takes the new arena and
  // slot into the game, the computer's tank moving with the player's. The
  // caller repaints the whole picture.
  void take_move(uint32_t now);

  // The network's outcomes: a hit told to the victim's copy, a pick-up to
  // the host.
  class Outcomes : public RuleOutcomes {
   public:
    explicit Outcomes(NetState *net) : net(net) {}
    void hit(Game &game, int shooter, int victim, uint32_t now) override;
    void powerup_taken(Game &game, int slot, uint32_t now) override;
    NetState *net;
    // Told of this copy's hits, to see that their victims die.
    FairPlay *fair = nullptr;
  };
  Outcomes outcomes;
  // What the other copies claim, checked (fair/claims.h).
  FairPlay fair;
  // The organiser's removals and the players' votes (app/kick_link.h).
  KickLink kicks;

 private:
  void read_slots();
  void observe_tanks(uint32_t now);
  // The network state asks before it keeps another player's chat line.
  void hook_network();
  static bool gate_chat(void *link, int slot);
  // Teams (game/teams.h): the keeper's word into the game, the keeper's
  // teams out (when they changed, or due), a hit from a teammate refused.
  void read_teams();
  void publish_teams(bool due);
  bool refuses_team_hit(int sender, uint32_t now);
  WireTeams sent_teams_{};
  // Ready mode (game/ready.h): what each other copy said into the
  // keeper's count, and the keeper's hold into the game elsewhere; this
  // copy's word and, on the keeper, its hold out.
  void read_ready(uint32_t now);
  void publish_ready(uint32_t now);
  WireReady sent_ready_{};
  uint32_t ready_sent_at_ = 0;
  WireHold sent_hold_{};
  uint32_t hold_sent_at_ = 0;
  // Each remote tank's reported place against the obstacles, once a report.
  WallTest walls_;
  // When each slot was first seen in play from elsewhere (0: not now).
  uint32_t remote_since_[8] = {};
  static constexpr uint32_t TEAM_TALK_WAIT_MS = 3000;
  uint32_t now_ = 0;
  uint16_t sent_number_ = 0;
  uint8_t sent_phase_ = 0xFF;
  uint32_t sent_at_ = 0;
  // The network's count of games lost around this copy, as last told.
  uint32_t drops_told_ = 0;
  Game &game_;
  NetState *net_;
  bool owned_;
};
