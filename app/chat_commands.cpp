// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/chat_commands.h"

#include <cstdio>
#include <cstring>

#include "app/frame_loop.h"
#include "app/net_link.h"
#include "game/chat_command.h"
#include "game/game.h"
#include "support/event_log.h"

namespace {

// The players in play, four to a feed line, as the panel numbers them.
void list_players(Game &game, uint32_t now) {
  // Holds one feed line in the making. The slots are walked in order and empty ones skipped, so
  // six players in play give one line of four and one of two.
  char line[64] = "";
  int on_line = 0;
  for (int s = 0; s < GAME_PLAYERS; ++s) {
    if (!game.slot_in_play(s)) continue;
    const size_t used = std::strlen(line);
    // Appends behind what is already there: the size passed shrinks by the used part, so snprintf
    // cuts a long text instead of writing past the buffer.
    std::snprintf(line + used, sizeof line - used, "%s%d %.13s", on_line ? ", " : "", s + 1, game.tank(s).name);
    if (++on_line == 4) {
      game.news.add(now, "%s", line);
      line[0] = '\0';
      on_line = 0;
    }
  }
  // The last group may hold fewer than four; with nobody in play nothing is added at all.
  if (on_line > 0) game.news.add(now, "%s", line);
}

// What the team commands say when the teams are not this copy's to change.
void teams_refused(Game &game, uint32_t now) {
  // Keeping the match is the first condition: a copy that keeps it can only have been refused
  // because teams are off.
  game.news.add(now, "%s", game.keeps_match() ? "teams are not on (/teams 2)" : "the teams are the keeper's");
}

}  // namespace

bool run_chat_command(Game &game, const char *line, uint32_t now, NetLink *link) {
  const ChatCommand c = parse_chat_command(line);
  if (c.kind == COMMAND_NONE) return false;
  // A malformed command still returns true, so that the caller does not send it as chat.
  if (c.kind == COMMAND_BAD) {
    game.news.add(now, "%s", c.error);
    return true;
  }
  if (c.kind == COMMAND_HELP) {
    game.news.add(now, "%s", "/players /limits HITS MIN /restart /help");
    game.news.add(now, "%s", "/teams 2|0 /shuffle /swap A B /lock /start");
    game.news.add(now, "%s", "/kick N /ban N MIN /unban [N|ADDR] /bans /vote kick N");
    return true;
  }
  // Members of a private game remove players too, and everyone votes.
  const bool kicks = c.kind == COMMAND_KICK || c.kind == COMMAND_BAN || c.kind == COMMAND_UNBAN ||
                     c.kind == COMMAND_BANS || c.kind == COMMAND_VOTE;
  // This stands before the host check, so members reach it too. Without a link a host falls
  // through to the default case below, and any other copy gets the host refusal.
  if (kicks && link != nullptr) {
    link->kicks.run(game, link->net(), c, now);
    return true;
  }
  if (!game.hosting()) {
    game.news.add(now, "%s", "only the host runs commands");
    return true;
  }
  // What the organiser did belongs in the evening's record.
  if (!game.offline) log_event("command: %.60s", line);
  switch (c.kind) {
    case COMMAND_PLAYERS:
      list_players(game, now);
      if (link != nullptr && !game.offline) link->kicks.list_bans(game, link->net(), now, true);
      break;
    case COMMAND_LIMITS:
      if (!game.keeps_match()) {
        game.news.add(now, "%s", "the match is the keeper's");
        break;
      }
      // With c.b = 5 the cap is 300000 ms: a clock at 420000 drops to it, one at 180000 stays, and
      // c.b = 0 leaves the clock alone.
      set_match_limits(game, c.a, c.b);
      // The match being played counts down from the new limit at most.
      if (game.match.phase == MatchPhase::Playing && c.b > 0 && game.match.time_left_ms > uint32_t(c.b) * 60000u)
        game.match.time_left_ms = uint32_t(c.b) * 60000u;
      game.news.add(now, "limits: %d hits, %d minutes (0: none)", c.a, c.b);
      break;
    case COMMAND_RESTART:
      if (!game.keeps_match()) {
        game.news.add(now, "%s", "the match is the keeper's");
        break;
      }
      // The cast keeps the number in 16 bits, so 65535 is followed by 0.
      game.start_match(static_cast<uint16_t>(game.match.number + 1), now);
      break;
    case COMMAND_TEAMS:
      // Only the wish is recorded here; no team is dealt in this branch.
      game.teams.wanted = c.a == 2;
      game.news.add(now, "%s", c.a == 2 ? "teams asked for" : "no teams asked for");
      break;
    case COMMAND_SHUFFLE:
      if (!game.shuffle_teams(now)) teams_refused(game, now);
      break;
    case COMMAND_SWAP:
      // Slots in c count from 0, and the message adds 1 to match the numbers /players shows. The
      // pair itself is blamed only when the match is kept here and teams are on.
      if (!game.swap_teams(c.a, c.b)) {
        if (game.keeps_match() && game.teams.on())
          game.news.add(now, "cannot swap %d and %d", c.a + 1, c.b + 1);
        else
          teams_refused(game, now);
      }
      break;
    case COMMAND_LOCK:
      // One command both locks and unlocks; the message reads the flag after the call and so names
      // the new state.
      if (game.lock_teams(!game.teams.locked))
        game.news.add(now, "%s", game.teams.locked ? "teams locked" : "teams unlocked");
      else
        teams_refused(game, now);
      break;
    case COMMAND_START:
      if (!game.ask_start())
        game.news.add(now, "%s", game.keeps_match() ? "no match waits for its players" : "the match is the keeper's");
      break;
    default:
      // Removing a player needs the network's part (app/kick_link.h).
      game.news.add(now, "%s", "no network here to remove players");
      break;
  }
  return true;
}
