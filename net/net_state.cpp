// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/net_state.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "support/timer.h"

// Holds one copy's picture of the game: the player slots, power-up, obstacles, chat and match
// state. The game writes its own player through the set_local methods, which raise a changed mark
// only when a value differs, while parse_chunk writes what peers send. A peer's bytes reach the
// slot bound to their connection, so that binding, with host_slot and match_keeper, decides who
// may change what. Both local_slot and host_slot start at max_players + 1, outside the table, and
// the set_local methods do nothing until host_new_game or a join gives this copy a place.
NetState::NetState(int max_players)
    : slots(nullptr),
      powerup_kind(NET_POWERUP_NONE),
      powerup_x(0),
      powerup_y(0),
      powerup_changed(0),
      powerup_taken(0),
      powerup_from(0),
      chat_gate(nullptr),
      chat_gate_owner(nullptr),
      chat_heard(0),
      hit_received(0),
      hit_from(0),
      match(),
      match_heard(0),
      arena_number(0),
      arena_heard(0),
      max_players(max_players > 0 ? max_players : 1),
      host_slot(static_cast<uint16_t>(this->max_players + 1)),
      local_slot(static_cast<uint16_t>(this->max_players + 1)),
      game_port(0),
      net(new NetSystem()),
      discovery_sender_index(-1),
      discovery_receiver_index(-1),
      broadcast_port(0),
      game_server_index(-1),
      scratch(nullptr),
      quiet_limit_ms(NET_QUIET_LIMIT_MS),
      joining_limit_ms(NET_JOINING_LIMIT_MS),
      welcome_delay_ms(NET_WELCOME_DELAY_MS),
      watch_clock(timeGetTime),
      query_arrived_on(0),
      peer_count(0),
      searcher_count(0),
      heard_game_count(0),
      lone_query_at(0),
      asks_when_alone(false),
      lone_replies_until(0),
      move_choice(-1),
      refused_host(0),
      refused_until(0),
      moves(0),
      random_state(0),
      own_address_count(0),
      pending(nullptr),
      pending_length(nullptr),
      watch(nullptr),
      parse_buffer(nullptr) {
  discovery_sender_index = net->add_endpoint(NET_DATAGRAM);
  discovery_receiver_index = net->add_endpoint(NET_DATAGRAM);
  // The parameter hides the member of the same name, so this->max_players is needed to get the
  // value raised to at least 1. With an argument of 0 the server and the tables below still have
  // one entry.
  game_server_index = net->add_server(this->max_players, 0, NET_STREAM);
  // One work buffer shared by many methods: messages are built in it, and close_quietly and
  // take_barred read into it. Don't expect its contents to survive a call to another method.
  scratch = new uint8_t[NET_CHUNK + 1];
  std::memset(scratch, 0, NET_CHUNK + 1);
  slots = new PlayerSlot[this->max_players];
  for (int i = 0; i < this->max_players; ++i) {
    std::memset(&slots[i], 0, sizeof slots[i]);
    // Connection 0 is a real one, so the zero left by the memset would bind every slot to it; -1
    // means no connection.
    slots[i].connection = -1;
    slots[i].state = SlotState::Free;
    reset_slot(i);
  }
  for (int i = 0; i < NET_CHAT_LINES; ++i) {
    // The lines are pointers into chat_storage, which lets push_chat_line reorder them without
    // moving text. The sender max_players + 1 belongs to no slot.
    chat_lines[i] = chat_storage[i];
    chat_lines[i][0] = '\0';
    chat_senders[i] = static_cast<uint16_t>(this->max_players + 1);
  }
  std::memset(obstacles, 0, sizeof obstacles);
  std::memset(speaks_match_said, -1, sizeof speaks_match_said);
  std::memset(door_notices, 0, sizeof door_notices);
  std::memset(answers, 0, sizeof answers);
  answer_count = 0;
  // One row for each connection, for the start of a message whose end has not arrived.
  pending = new uint8_t[this->max_players][WIRE_LONGEST];
  pending_length = new int[this->max_players];
  watch = new ConnectionWatch[this->max_players];
  // Has to follow the three allocations above: new leaves the lengths unset, and parse_chunk would
  // copy that many bytes from pending.
  for (int i = 0; i < this->max_players; ++i) clear_pending(i);
  // Room for the longest kept tail followed by one full chunk, the most that parse_chunk joins in
  // one pass.
  parse_buffer = new uint8_t[WIRE_LONGEST + NET_CHUNK];
  server_address[0] = '\0';
  own_address[0] = '\0';
  query_source[0] = '\0';
  std::memset(peers, 0, sizeof peers);
  std::memset(searchers, 0, sizeof searchers);
  std::memset(heard_games, 0, sizeof heard_games);
  std::memset(own_addresses, 0, sizeof own_addresses);
  moved_to[0] = '\0';
  init_room();
  // Must come before the seeding below, which reads own_address.
  resolve_own_address();
  // Copies started in the same second must not draw the same numbers.
  random_state = wire_address_from_text(own_address) ^ (static_cast<uint32_t>(getpid()) << 16) ^
                 static_cast<uint32_t>(time(nullptr)) ^ timeGetTime();
  // The mixed values can cancel out to 0, and the state is not allowed to start there.
  if (random_state == 0) random_state = 0x9E3779B9u;
}

// The chat lines are not freed, as they point into chat_storage, and chat_gate_owner is only
// borrowed.
NetState::~NetState() {
  delete net;
  delete[] slots;
  delete[] scratch;
  delete[] pending;
  delete[] pending_length;
  delete[] watch;
  delete[] parse_buffer;
}

NetEndpoint *NetState::discovery_sender() { return net->endpoint(discovery_sender_index); }
NetEndpoint *NetState::discovery_receiver() { return net->endpoint(discovery_receiver_index); }
NetServer *NetState::game_server() { return net->server(game_server_index); }

// The address goes out in discovery replies, so it must be one that other
// machines can reach. Debian resolves the host name to 127.0.1.1; then the
// first interface that is up and not loopback gives the address instead.
void NetState::resolve_own_address() {
  uint32_t resolved = 0;  // host order, 0 for none
  char name[1024];
  // A name that had to be cut may come back without its end mark, so one byte is held back and set
  // to zero by hand.
  if (gethostname(name, sizeof name - 1) == 0) {
    name[sizeof name - 1] = '\0';
    hostent *h = gethostbyname(name);
    if (h && h->h_addrtype == AF_INET && h->h_length == 4 && h->h_addr_list && h->h_addr_list[0]) {
      in_addr a;
      std::memcpy(&a, h->h_addr_list[0], sizeof a);
      resolved = ntohl(a.s_addr);
    }
  }
  // No address at all is treated like loopback, so both cases go on to the interface list.
  bool loopback = resolved == 0 || (resolved >> 24) == 127;
  if (loopback) {
    NetInterface list[NET_INTERFACES];
    const int count = net_local_interfaces(list, NET_INTERFACES);
    for (int i = 0; i < count; ++i) {
      if (!list[i].up || list[i].loopback) continue;
      resolved = list[i].address;
      loopback = false;
      break;
    }
  }
  if (resolved == 0) resolved = 0x7F000001u;  // nothing else: this machine alone
  wire_address_to_text(resolved, own_address);
}

// Takes slot 0 as both host and local player; local_slot == host_slot is how the other methods
// know that this copy is the host. It neither closes connections nor frees other slots, so a copy
// coming out of another game calls leave_game first.
void NetState::host_new_game(uint16_t port) {
  std::snprintf(server_address, sizeof server_address, "%.49s", own_address);
  host_slot = 0;
  local_slot = 0;
  game_port = port;
  slots[0].state = SlotState::Local;
}

// Puts the player's data back to its defaults but leaves state and connection alone; the callers
// set those. The changed marks go up, not down, so that the fresh values count as news.
void NetState::reset_slot(int slot) {
  if (slot < 0 || slot >= max_players) return;
  PlayerSlot &p = slots[slot];
  std::memset(p.name, 0, sizeof p.name);
  p.shots = 0;
  p.hits = 0;
  p.info_changed = 1;
  p.x = 0;
  p.y = 0;
  p.position_changed = 1;
  p.move_dir = 0;
  p.facing = 1;
  p.flags = 0;
  p.tank_info_changed = 1;
  p.last_update_time = 0;
  p.shot_x = 0;
  p.shot_y = 0;
  p.shot_dir = 0;
  p.shot_kind = 0;
  p.shot_changed = 1;
  // The ready tables have WIRE_SLOTS entries, while max_players comes from the caller and may be
  // larger.
  if (slot < WIRE_SLOTS) {
    ready_said[slot] = 0;
    ready_heard[slot] = WireReady{};
  }
}

// The slot is unsigned, so one comparison is enough. With 8 players the unplaced value is 9, which
// fails it.
bool NetState::local_slot_valid() const { return local_slot < max_players; }

// Calling this every frame with an unmoved tank raises no mark. The mark is only raised here, not
// lowered.
void NetState::set_local_position(uint16_t x, uint16_t y) {
  if (!local_slot_valid()) return;
  PlayerSlot &p = slots[local_slot];
  if (p.x == x && p.y == y) return;
  p.x = x;
  p.y = y;
  p.position_changed = 1;
}

// The three values travel in one message, so a change in one marks them together.
void NetState::set_local_tank_info(int8_t direction, int8_t facing, uint16_t flags) {
  if (!local_slot_valid()) return;
  PlayerSlot &p = slots[local_slot];
  if (p.move_dir == direction && p.facing == facing && p.flags == flags) return;
  p.move_dir = direction;
  p.facing = facing;
  p.flags = flags;
  p.tank_info_changed = 1;
}

// Only a difference counts: a shot with the same place, direction and kind as the stored one
// raises no mark.
void NetState::set_local_projectile(uint16_t x, uint16_t y, int8_t direction, uint8_t kind) {
  if (!local_slot_valid()) return;
  PlayerSlot &p = slots[local_slot];
  if (p.shot_x == x && p.shot_y == y && p.shot_dir == direction && p.shot_kind == kind) return;
  p.shot_x = x;
  p.shot_y = y;
  p.shot_dir = direction;
  p.shot_kind = kind;
  p.shot_changed = 1;
}

void NetState::set_local_info(const char *name, uint16_t shots, uint16_t hits) {
  if (!local_slot_valid()) return;
  PlayerSlot &p = slots[local_slot];
  // Only the first WIRE_NAME_WIDTH characters are compared, since no more are stored; otherwise a
  // longer name would look changed on every call.
  if (p.shots == shots && p.hits == hits && std::strncmp(p.name, name, WIRE_NAME_WIDTH) == 0)
    return;
  std::strncpy(p.name, name, WIRE_NAME_WIDTH);
  // strncpy writes no end mark when the name fills the whole width.
  p.name[WIRE_NAME_WIDTH] = '\0';
  p.shots = shots;
  p.hits = hits;
  p.info_changed = 1;
}

// Marks everything as changed without touching the values. A join needs this: its new peers know
// nothing yet, and the setters stay silent about values that have not moved.
void NetState::mark_local_changed() {
  if (!local_slot_valid()) return;
  PlayerSlot &p = slots[local_slot];
  p.position_changed = 1;
  p.tank_info_changed = 1;
  p.shot_changed = 1;
  p.info_changed = 1;
}

void NetState::set_powerup(int16_t kind, uint16_t x, uint16_t y) {
  if (local_slot != host_slot) return;
  // Compared before the new values are stored below. An earlier mark is kept when nothing differs,
  // so repeated calls do not lose a change.
  if (kind != powerup_kind || x != powerup_x || y != powerup_y) powerup_changed = 1;
  powerup_kind = kind;
  powerup_x = x;
  powerup_y = y;
}

// Has no failure case; with no power-up about, kind is NET_POWERUP_NONE.
bool NetState::get_powerup(int16_t &kind, uint16_t &x, uint16_t &y) const {
  kind = powerup_kind;
  x = powerup_x;
  y = powerup_y;
  return true;
}

void NetState::set_obstacle(int i, uint8_t present, uint8_t sprite, uint16_t x, uint16_t y) {
  if (i < 0 || i >= NET_OBSTACLES) return;
  obstacles[i] = NetObstacle{present, sprite, x, y};
}

bool NetState::get_obstacle(int i, uint8_t &present, uint8_t &sprite, uint16_t &x,
                            uint16_t &y) const {
  // On a false return the caller's variables are left as they were.
  if (i < 0 || i >= NET_OBSTACLES) return false;
  present = obstacles[i].present;
  sprite = obstacles[i].sprite;
  x = obstacles[i].x;
  y = obstacles[i].y;
  return true;
}

// Unlike the tank and projectile getters below, this one also answers for the local player. The
// caller's name buffer needs WIRE_NAME_WIDTH + 1 bytes.
bool NetState::get_player_info(int slot, char *name, uint16_t &shots, uint16_t &hits) const {
  const PlayerSlot *p = player_slot(slot);
  if (!p) return false;
  std::memcpy(name, p->name, WIRE_NAME_WIDTH);
  name[WIRE_NAME_WIDTH] = '\0';
  shots = p->shots;
  hits = p->hits;
  return true;
}

bool NetState::get_tank_position(int slot, uint16_t &x, uint16_t &y) const {
  // False for the local player as well as for a free slot: these values are what a peer reported.
  if (!is_remote_slot(slot)) return false;
  x = slots[slot].x;
  y = slots[slot].y;
  return true;
}

bool NetState::get_tank_info(int slot, int8_t &direction, int8_t &facing, uint16_t &flags) const {
  if (!is_remote_slot(slot)) return false;
  direction = slots[slot].move_dir;
  facing = slots[slot].facing;
  flags = slots[slot].flags;
  return true;
}

bool NetState::get_projectile(int slot, uint16_t &x, uint16_t &y, int8_t &direction,
                              uint8_t &kind) const {
  if (!is_remote_slot(slot)) return false;
  const PlayerSlot &p = slots[slot];
  x = p.shot_x;
  y = p.shot_y;
  direction = p.shot_dir;
  kind = p.shot_kind;
  return true;
}

// Index 0 is the newest line. A bad index gives empty text and a sender that is no player; text
// needs WIRE_TEXT_WIDTH + 1 bytes.
void NetState::get_chat_line(int index, uint16_t &sender, char *text) const {
  if (index < 0 || index >= NET_CHAT_LINES) {
    text[0] = '\0';
    sender = static_cast<uint16_t>(max_players + 1);
    return;
  }
  std::memcpy(text, chat_lines[index], WIRE_TEXT_WIDTH);
  text[WIRE_TEXT_WIDTH] = '\0';
  sender = chat_senders[index];
}

const PlayerSlot *NetState::player_slot(int slot) const {
  if (slot < 0 || slot >= max_players || slots[slot].state == SlotState::Free) return nullptr;
  return &slots[slot];
}

bool NetState::is_remote_slot(int slot) const {
  return slot >= 0 && slot < max_players && slots[slot].state == SlotState::Remote;
}

// Counts the local player too, so a copy on its own gets 1, which lone_host relies on.
int NetState::used_slot_count() const {
  int n = 0;
  for (int i = 0; i < max_players; ++i)
    if (slots[i].state != SlotState::Free) ++n;
  return n;
}

int NetState::first_free_slot() const {
  for (int i = 0; i < max_players; ++i)
    if (slots[i].state == SlotState::Free) return i;
  return -1;
}

int NetState::first_used_slot() const {
  for (int i = 0; i < max_players; ++i)
    if (slots[i].state != SlotState::Free) return i;
  return -1;
}

int NetState::slot_of_connection(int c) const {
  // Local and free slots hold -1 as their connection, so a search for -1 would wrongly find the
  // first of them.
  if (c < 0) return -1;
  for (int i = 0; i < max_players; ++i)
    if (slots[i].connection == c) return i;
  return -1;
}

int NetState::slot_connection(int slot) const {
  if (slot < 0 || slot >= max_players) return -1;
  return slots[slot].connection;
}

void NetState::push_chat_line(const char *text, uint16_t sender) {
  // The oldest line's buffer becomes the newest line.
  char *oldest = chat_lines[NET_CHAT_LINES - 1];
  // Runs from the end down so that each pointer is copied before it is overwritten. Lines A, B, C
  // become C, A, B, and the new text then replaces C.
  for (int i = NET_CHAT_LINES - 1; i > 0; --i) {
    chat_lines[i] = chat_lines[i - 1];
    chat_senders[i] = chat_senders[i - 1];
  }
  chat_lines[0] = oldest;
  std::strncpy(oldest, text, WIRE_TEXT_WIDTH);
  oldest[WIRE_TEXT_WIDTH] = '\0';
  chat_senders[0] = sender;
  // This copy's own lines do not count as heard.
  if (sender != local_slot) ++chat_heard;
}

// Makes a connection's records fit for a new peer. A tail left from the previous one would be
// joined to the newcomer's first bytes and spoil its first message; its extension flags and barred
// state would be inherited too.
void NetState::clear_pending(int c) {
  if (c < 0 || c >= max_players) return;
  pending_length[c] = 0;
  watch[c] = ConnectionWatch{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}};
  if (c < WIRE_SLOTS) merge_flags[c] = 0;
  if (c < WIRE_SLOTS) watch_heard[c] = 0;
  if (c < WIRE_SLOTS) barred_[c] = 0;
}

namespace {

// The messages the per-frame parser knows, for recognising an unfinished one.
const WireMessage *const PARSED[] = {&WIRE_TPU, &WIRE_TIU,     &WIRE_PPU, &WIRE_PN, &WIRE_PIU,   &WIRE_HIT,
                                     &WIRE_PUU, &WIRE_PUTAKEN, &WIRE_PM,  &WIRE_XV, &WIRE_XMATCH, &WIRE_XARENA,
                                     &WIRE_XMOVE, &WIRE_XTALK, &WIRE_XWN,   &WIRE_NCN,  &WIRE_XTEAM,
                                     &WIRE_XPASS, &WIRE_XPROOF, &WIRE_XREADY, &WIRE_XHOLD, &WIRE_XKICK,
                                     &WIRE_XVOTE};

// Tells whether the n bytes could be the start of a known message that is still incomplete. The
// bytes "ZRP" match "ZRPN", for one; once the tag is complete, the rest is not checked. A message
// added to parse_chunk must also be added to PARSED, or it is lost whenever a chunk boundary
// splits it. Callers pass at least one byte, as zero bytes would match.
bool begins_unfinished(const uint8_t *data, int n) {
  for (const WireMessage *m : PARSED) {
    // A message of this length would be complete, and parse_chunk has already tried it.
    if (n >= m->length) continue;
    int letters = n < m->tag_length ? n : m->tag_length;
    if (std::memcmp(data, m->layout, static_cast<size_t>(letters)) == 0) return true;
  }
  return false;
}

}  // namespace

// Joins the connection's kept tail to the new bytes and walks through them message by message. A
// message that its sender has no right to send is still stepped over at full length, so its
// contents are not searched for tags. A connection number outside the table is parsed without a
// tail and without a slot.
void NetState::parse_chunk(int c, const uint8_t *data, int n) {
  // Longer input (the join hands over what followed the host's answers)
  // goes through in chunk-sized pieces, each continuing the previous one.
  while (n > NET_CHUNK) {
    parse_chunk(c, data, NET_CHUNK);
    data += NET_CHUNK;
    n -= NET_CHUNK;
  }
  if (n <= 0) return;
  bool keeps_tail = c >= 0 && c < max_players;
  int total = 0;
  if (keeps_tail) {
    total = pending_length[c];
    std::memcpy(parse_buffer, pending[c], static_cast<size_t>(total));
    // The tail now lives in parse_buffer. Its length is cleared so that it is not used twice;
    // whatever is unfinished at the end is stored afresh.
    pending_length[c] = 0;
  }
  std::memcpy(parse_buffer + total, data, static_cast<size_t>(n));
  total += n;

  // A connection may have no slot yet. Its messages are then walked through without changing any
  // player, but its announcement and extensions are still noted, as those are kept by connection.
  int s = slot_of_connection(c);
  PlayerSlot *slot = s >= 0 && s < max_players ? &slots[s] : nullptr;
  bool update_seen = false;  // a part of the peer's state update
  int at = 0;
  while (at < total) {
    const uint8_t *p = parse_buffer + at;
    int left = total - at;
    if (p[0] != 'Z') {  // every tag begins "ZR": garbage goes by quickly
      ++at;
      continue;
    }
    if (left >= WIRE_TPU.length && wire_begins(p, left, WIRE_TPU)) {
      if (slot) {
        slot->x = wire_get_u16(p + WIRE_TPU_X);
        slot->y = wire_get_u16(p + WIRE_TPU_Y);
      }
      update_seen = true;
      at += WIRE_TPU.length;
    } else if (left >= WIRE_TIU.length && wire_begins(p, left, WIRE_TIU)) {
      if (slot) {
        // The wire byte is read as signed, so 0xFF becomes -1.
        slot->move_dir = static_cast<int8_t>(p[WIRE_TIU_DIR]);
        slot->facing = static_cast<int8_t>(p[WIRE_TIU_FACING]);
        slot->flags = wire_get_u16(p + WIRE_TIU_FLAGS);
      }
      update_seen = true;
      at += WIRE_TIU.length;
    } else if (left >= WIRE_PPU.length && wire_begins(p, left, WIRE_PPU)) {
      if (slot) {
        slot->shot_x = wire_get_u16(p + WIRE_PPU_X);
        slot->shot_y = wire_get_u16(p + WIRE_PPU_Y);
        slot->shot_dir = static_cast<int8_t>(p[WIRE_PPU_DIR]);
        slot->shot_kind = p[WIRE_PPU_KIND];
      }
      update_seen = true;
      at += WIRE_PPU.length;
    } else if (left >= WIRE_PN.length && wire_begins(p, left, WIRE_PN)) {
      // A name alone does not set update_seen: it is sent while joining, before the peer plays.
      if (slot) wire_get_text(slot->name, p + WIRE_PN_NAME, WIRE_NAME_WIDTH);
      at += WIRE_PN.length;
    } else if (left >= WIRE_PIU.length && wire_begins(p, left, WIRE_PIU)) {
      if (slot) {
        wire_get_text(slot->name, p + WIRE_PIU_NAME, WIRE_NAME_WIDTH);
        slot->shots = wire_get_u16(p + WIRE_PIU_SHOTS);
        slot->hits = wire_get_u16(p + WIRE_PIU_HITS);
      }
      update_seen = true;
      at += WIRE_PIU.length;
    } else if (left >= WIRE_HIT.length && wire_begins(p, left, WIRE_HIT)) {
      // Only a player in the game can have shot this copy's tank.
      if (slot) {
        hit_received = 1;
        // The top bit tells a hit from slot 0, stored as 0x80, from no hit at all; slot 3 gives
        // 0x83. A later hit replaces an earlier one.
        hit_from = static_cast<uint8_t>(0x80 | s);
      }
      at += WIRE_HIT.length;
    } else if (left >= WIRE_PUU.length && wire_begins(p, left, WIRE_PUU)) {
      // Only the host decides the power-up.
      if (slot && s == host_slot) {
        powerup_kind = static_cast<int16_t>(wire_get_u16(p + WIRE_PUU_KIND));
        powerup_x = wire_get_u16(p + WIRE_PUU_X);
        powerup_y = wire_get_u16(p + WIRE_PUU_Y);
      }
      update_seen = true;
      at += WIRE_PUU.length;
    } else if (left >= WIRE_PUTAKEN.length && wire_begins(p, left, WIRE_PUTAKEN)) {
      if (slot) {
        powerup_taken = 1;
        // One bit for each slot, so takers in the same frame add up: slots 0 and 2 give 5. A slot
        // from 8 up does not fit in the byte and sets only powerup_taken.
        if (s < 8) powerup_from = static_cast<uint8_t>(powerup_from | (1u << s));
      }
      at += WIRE_PUTAKEN.length;
    } else if (left >= WIRE_PM.length && wire_begins(p, left, WIRE_PM)) {
      // The speaker is whoever is bound to this connection, whatever slot
      // the message names: nobody can talk in another player's name.
      if (slot && (chat_gate == nullptr || chat_gate(chat_gate_owner, s))) {
        char text[WIRE_TEXT_WIDTH + 1];
        wire_get_text(text, p + WIRE_PM_TEXT, WIRE_TEXT_WIDTH);
        push_chat_line(text, static_cast<uint16_t>(s));
      }
      at += WIRE_PM.length;
    } else if (left >= WIRE_NCN.length && wire_begins(p, left, WIRE_NCN)) {
      // Only the host gives slots: its word is what a member admits by.
      if (slot && s == host_slot)
        note_newcomer_announced(wire_get_u16(p + WIRE_NCN_SLOT), wire_get_address(p + WIRE_NCN_ADDRESS));
      at += WIRE_NCN.length;
    } else if (left >= WIRE_XV.length && wire_begins(p, left, WIRE_XV)) {
      // Noted by connection rather than by slot, because the announcement can come before the
      // connection has a slot.
      if (keeps_tail && wire_xv_speaks(p, "match")) watch[c].speaks_match = 1;
      if (keeps_tail && c < WIRE_SLOTS) merge_flags[c] = room_flags_of(p);
      if (keeps_tail) watch[c].talk_owed = 1;
      at += WIRE_XV.length;
    } else if (left >= WIRE_XTALK.length && wire_begins(p, left, WIRE_XTALK)) {
      if (keeps_tail) watch[c].talks = wire_read_xtalk(p);
      at += WIRE_XTALK.length;
    } else if (left >= WIRE_XPASS.length && wire_begins(p, left, WIRE_XPASS)) {
      // The password's messages belong to the door (host.cpp, join.cpp):
      // one that comes in play is passed over whole.
      at += WIRE_XPASS.length;
    } else if (left >= WIRE_XPROOF.length && wire_begins(p, left, WIRE_XPROOF)) {
      at += WIRE_XPROOF.length;
    } else if (left >= WIRE_XKICK.length && wire_begins(p, left, WIRE_XKICK)) {
      if (slot) take_kick(s, p);
      at += WIRE_XKICK.length;
      // A removal closes connections, maybe this one: nothing after it
      // on this connection counts.
      if (slot && (removal_due || slot_of_connection(c) != s)) break;
    } else if (left >= WIRE_XVOTE.length && wire_begins(p, left, WIRE_XVOTE)) {
      if (slot) take_vote(s, p);
      at += WIRE_XVOTE.length;
    } else if (left >= WIRE_XWN.length && wire_begins(p, left, WIRE_XWN)) {
      uint8_t served = 0;
      if (slot && c < WIRE_SLOTS && wire_read_xwn(p, served)) watch_heard[c] = served;
      at += WIRE_XWN.length;
    } else if (left >= WIRE_XMOVE.length && wire_begins(p, left, WIRE_XMOVE)) {
      if (slot) take_move_order(s, p);
      at += WIRE_XMOVE.length;
    } else if (left >= WIRE_XMATCH.length && wire_begins(p, left, WIRE_XMATCH)) {
      // Only the copy that keeps the match decides it: the host, or
      // after a host of the original protocol took over, the lowest slot
      // that speaks the match.
      WireMatch heard;
      // Read into a local first, so a message that fails to read leaves the current match
      // untouched. The teams, ready and hold messages below work the same way.
      if (slot && s == match_keeper() && wire_read_xmatch(p, heard)) {
        match = heard;
        match_heard = 1;
      }
      at += WIRE_XMATCH.length;
    } else if (left >= WIRE_XTEAM.length && wire_begins(p, left, WIRE_XTEAM)) {
      // Only the match's keeper decides the teams.
      WireTeams heard;
      if (slot && s == match_keeper() && wire_read_xteam(p, heard)) {
        teams = heard;
        teams_heard = 1;
      }
      at += WIRE_XTEAM.length;
    } else if (left >= WIRE_XREADY.length && wire_begins(p, left, WIRE_XREADY)) {
      // A copy speaks for its own player only: the slot bound here.
      WireReady heard;
      if (slot && s < WIRE_SLOTS && wire_read_xready(p, heard)) {
        ready_heard[s] = heard;
        ready_said[s] = 1;
      }
      at += WIRE_XREADY.length;
    } else if (left >= WIRE_XHOLD.length && wire_begins(p, left, WIRE_XHOLD)) {
      // Only the match's keeper holds the match.
      WireHold heard;
      if (slot && s == match_keeper() && wire_read_xhold(p, heard)) {
        hold = heard;
        hold_heard = 1;
      }
      at += WIRE_XHOLD.length;
    } else if (left >= WIRE_XARENA.length && wire_begins(p, left, WIRE_XARENA)) {
      NetObstacle arena[NET_OBSTACLES];
      uint16_t number = 0;
      // The whole arena is read before any obstacle is replaced, so a bad message cannot leave a
      // mixture of two arenas.
      if (slot && s == host_slot && wire_read_xarena(p, number, arena)) {
        for (int i = 0; i < NET_OBSTACLES; ++i) obstacles[i] = arena[i];
        arena_number = number;
        arena_heard = 1;
      }
      at += WIRE_XARENA.length;
    } else if (keeps_tail && begins_unfinished(p, left)) {
      // The rest of this message comes with the next chunk.
      std::memcpy(pending[c], p, static_cast<size_t>(left));
      // The tail fits its row because it is shorter than the message it begins. If "ZRP" ends this
      // chunk, three bytes are kept, and the next chunk continues right behind them.
      pending_length[c] = left;
      break;
    } else {
      // Moves on a single byte, so after damage or an unknown message the search picks up again at
      // the next known tag.
      ++at;  // no message starts here
    }
  }
  if (update_seen && slot && keeps_tail && !watch[c].updated) {
    // The peer plays now: from here on its silence and a backlog it does
    // not take count against it.
    watch[c].updated = 1;
    // Joining and meeting a listed player turn stall watching off, since the peer may be busy
    // then. The updated mark makes this happen once for each connection, at the first state
    // update.
    NetEndpoint *e = game_server()->connection(c);
    if (e) e->watch_stalls();
  }
}
