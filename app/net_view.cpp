// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/net_view.h"

#include <cstdio>
#include <cstring>

#include "net/net_state.h"
#include "net/wire.h"

namespace {

// Packs what a game's frame reads from the network state into one fixed-size byte view, and
// unpacks such a view into a network state again. The offsets below are shared by both directions,
// so a field written in a capture function has to be read at the same place and width in its apply
// function. capture_net_view saves the old ban ends, lets capture_game_view clear and fill the
// front of the view, then lets capture_kick_view fill the rest. Reading back is split in two,
// apply_net_view for the front and apply_kick_view for the rest, so a caller can take the first
// without the second.
enum : uint32_t {
  SLOT_BYTES = 40,
  SLOTS_AT = 0,
  GAME_AT = SLOTS_AT + WIRE_SLOTS * SLOT_BYTES,  // 320
  OBSTACLES_AT = GAME_AT + 24,                    // 344
  MATCH_AT = OBSTACLES_AT + NET_OBSTACLES * 6,    // 434
  SENDERS_AT = MATCH_AT + 52,                     // 486
  LINES_AT = SENDERS_AT + NET_CHAT_LINES * 2,     // 506
  TEAMS_AT = LINES_AT + NET_CHAT_LINES * (WIRE_TEXT_WIDTH + 1),  // 1516, version 2 on
  HOLD_AT = TEAMS_AT + 16,                                       // 1532, version 3 on
  KICKS_AT = HOLD_AT + 12,                                       // 1544, version 4 on
  KICK_NEWS_BYTES = 28,
  KICK_NEWS_AT = KICKS_AT + 16,
  VOTES_AT = KICK_NEWS_AT + NetState::KICK_NEWS * KICK_NEWS_BYTES,  // 1784
  VOTE_BYTES = 3,
  BANS_AT = VOTES_AT + 8 + NetState::VOTES_HEARD * VOTE_BYTES,      // 1840
  BAN_BYTES = 24,
  VIEW_END = BANS_AT + BanList::ENTRIES * BAN_BYTES,  // 2224
};
// Each offset builds on the one before it, so a longer entry or a larger table anywhere moves
// everything behind it. This stops the build when the sum no longer meets the size that callers
// allocate.
static_assert(uint32_t(VIEW_END) == uint32_t(REPLAY_NET_VIEW_SIZE), "the network view's layout and its size differ");

// Writes and reads at fixed places, little-endian.
struct Cursor {
  uint8_t *p;
  void u8(uint32_t v) { *p++ = uint8_t(v); }
  void u16(uint32_t v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(uint32_t v) {
    u16(v);
    u16(v >> 16);
  }
  void bytes(const void *s, uint32_t n) {
    std::memcpy(p, s, n);
    p += n;
  }
};
// The mirror of Cursor, equally without a bounds check. Each read moves p on, so fields must be
// taken in the order they were written.
struct Reader {
  const uint8_t *p;
  uint8_t u8() { return *p++; }
  uint16_t u16() {
    const uint16_t v = uint16_t(p[0] | p[1] << 8);
    p += 2;
    return v;
  }
  uint32_t u32() {
    // The low half is read in a statement of its own because the operands of | may be evaluated in
    // either order, and each u16() moves p.
    const uint32_t lo = u16();
    return lo | uint32_t(u16()) << 16;
  }
  void bytes(void *d, uint32_t n) {
    std::memcpy(d, p, n);
    p += n;
  }
};

uint8_t state_code(SlotState s) { return static_cast<uint8_t>(s); }
// A byte that matches neither Remote nor Local counts as Free, so an unexpected value in a view
// can't produce a state outside the enum.
SlotState state_from(uint8_t c) {
  return c == static_cast<uint8_t>(SlotState::Remote) ? SlotState::Remote
         : c == static_cast<uint8_t>(SlotState::Local) ? SlotState::Local
                                                        : SlotState::Free;
}

// Versions 1 to 3: the slots, the game, the match, the chat, the teams, the hold.
void capture_game_view(const NetState &net, uint8_t *view) {
  // Clearing first gives the places skipped below a fixed value: slots past max_players, the two
  // spare bytes at the end of the game section, and the kick part's unused ban entries.
  std::memset(view, 0, REPLAY_NET_VIEW_SIZE);
  Cursor c{view};
  for (int k = 0; k < WIRE_SLOTS; ++k) {
    c.p = view + SLOTS_AT + k * SLOT_BYTES;
    if (k >= net.max_players) continue;
    const PlayerSlot &s = net.slots[k];
    // What moves every frame first, in one piece: one run of changes.
    c.u16(s.x);
    c.u16(s.y);
    c.u16(s.shot_x);
    c.u16(s.shot_y);
    c.u8(uint8_t(s.move_dir));
    c.u8(uint8_t(s.facing));
    c.u16(s.flags);
    c.u8(uint8_t(s.shot_dir));
    c.u8(s.shot_kind);
    c.u8(state_code(s.state));
    c.u8(net.slot_speaks_match(k) ? 1 : 0);
    c.bytes(s.name, 16);
    c.u16(s.shots);
    c.u16(s.hits);
    // Version 2: the further extensions its "ZRXTALK" named.
    uint32_t talks = 0;
    // One bit per kind of talk, so kinds 0 and 2 give 1 + 4 = 5. The set goes out as a single
    // byte, which has room for eight kinds.
    for (int i = 0; i < WIRE_TALK_KINDS; ++i)
      if (net.slot_talks(k, 1u << i)) talks |= 1u << i;
    c.u8(talks);
    // Version 3: its word on the match held (bit 0 said, bit 1 ready; the match).
    c.u8((net.ready_said[k] ? 1u : 0u) | (net.ready_heard[k].ready ? 2u : 0u));
    c.u16(net.ready_heard[k].number);
  }
  c.p = view + GAME_AT;
  c.u16(net.local_slot);
  c.u16(net.host_slot);
  c.u8(uint8_t(net.max_players));
  c.u8(net.hit_received);
  c.u8(net.powerup_taken);
  c.u8(net.arena_heard);
  c.u16(uint16_t(net.powerup_kind));
  c.u16(net.powerup_x);
  c.u16(net.powerup_y);
  c.u8(net.match_heard);
  c.u8(net.hit_from);
  c.u32(net.chat_heard);
  c.u16(net.arena_number);
  // The game section fills 22 of its 24 bytes, so the cursor is placed anew here. From here to the
  // hold the sections adjoin, and one run of writes covers them.
  c.p = view + OBSTACLES_AT;
  for (const NetObstacle &o : net.obstacles) {
    c.u8(o.present);
    c.u8(o.sprite);
    c.u16(o.x);
    c.u16(o.y);
  }
  const WireMatch &m = net.match;
  c.u16(m.number);
  c.u8(m.phase);
  c.u8(0);
  c.u16(m.score_limit);
  c.u16(m.time_limit);
  c.u32(m.time_left_ms);
  c.u32(m.played_ms);
  c.u32(m.ended_at);
  for (uint16_t h : m.hits) c.u16(h);
  for (uint16_t s : m.shots) c.u16(s);
  for (uint16_t sender : net.chat_senders) c.u16(sender);
  for (const char *line : net.chat_lines) {
    // The line is copied through a zeroed buffer so that whatever lies behind its terminator stays
    // out of the view; equal texts then give equal bytes.
    char text[WIRE_TEXT_WIDTH + 1] = {};
    std::strncpy(text, line, WIRE_TEXT_WIDTH);
    c.bytes(text, sizeof text);
  }
  // Version 2: the keeper's teams as last heard.
  const WireTeams &t = net.teams;
  c.u8(net.teams_heard);
  c.u8(t.mode);
  c.u8(t.flags);
  c.u8(0);
  c.u16(t.score[0]);
  c.u16(t.score[1]);
  c.bytes(t.team, WIRE_SLOTS);
  // Version 3: the keeper's hold as last heard.
  const WireHold &h = net.hold;
  c.u8(net.hold_heard);
  c.u8(h.mode);
  c.u8(h.phase);
  c.u8(h.players);
  c.u8(h.ready);
  c.u8(0);
  c.u16(h.number);
  c.u16(h.left_ms);
  c.u16(0);
}

}  // namespace

void apply_net_view(const uint8_t view[REPLAY_NET_VIEW_SIZE], NetState &net) {
  Reader r{view};
  // The state's own table size limits the loop: slots the view holds beyond it are passed over,
  // and the cursor is placed by offset for each slot and again for the game section.
  for (int k = 0; k < WIRE_SLOTS && k < net.max_players; ++k) {
    r.p = view + SLOTS_AT + k * SLOT_BYTES;
    PlayerSlot &s = net.slots[k];
    s.x = r.u16();
    s.y = r.u16();
    s.shot_x = r.u16();
    s.shot_y = r.u16();
    s.move_dir = static_cast<int8_t>(r.u8());
    s.facing = static_cast<int8_t>(r.u8());
    s.flags = r.u16();
    s.shot_dir = static_cast<int8_t>(r.u8());
    s.shot_kind = r.u8();
    s.state = state_from(r.u8());
    net.speaks_match_said[k] = static_cast<int8_t>(r.u8() != 0);
    r.bytes(s.name, 16);
    // The bytes come from outside, so the terminator is forced rather than expected; the chat
    // lines below get the same.
    s.name[15] = '\0';
    s.shots = r.u16();
    s.hits = r.u16();
    net.talks_said[k] = r.u8();
    const uint8_t word = r.u8();
    net.ready_said[k] = word & 1;
    net.ready_heard[k].ready = (word >> 1) & 1;
    net.ready_heard[k].number = r.u16();
  }
  r.p = view + GAME_AT;
  net.local_slot = r.u16();
  net.host_slot = r.u16();
  // Read and dropped to keep the cursor in step, as are the padding bytes further down.
  r.u8();  // the table's size is the state's own
  net.hit_received = r.u8();
  net.powerup_taken = r.u8();
  net.arena_heard = r.u8();
  net.powerup_kind = static_cast<int16_t>(r.u16());
  net.powerup_x = r.u16();
  net.powerup_y = r.u16();
  net.match_heard = r.u8();
  net.hit_from = r.u8();
  net.chat_heard = r.u32();
  net.arena_number = r.u16();
  r.p = view + OBSTACLES_AT;
  for (NetObstacle &o : net.obstacles) {
    o.present = r.u8();
    o.sprite = r.u8();
    o.x = r.u16();
    o.y = r.u16();
  }
  WireMatch &m = net.match;
  m.number = r.u16();
  m.phase = r.u8();
  r.u8();
  m.score_limit = r.u16();
  m.time_limit = r.u16();
  m.time_left_ms = r.u32();
  m.played_ms = r.u32();
  m.ended_at = r.u32();
  for (uint16_t &h : m.hits) h = r.u16();
  for (uint16_t &s : m.shots) s = r.u16();
  for (uint16_t &sender : net.chat_senders) sender = r.u16();
  for (char *line : net.chat_lines) {
    r.bytes(line, WIRE_TEXT_WIDTH + 1);
    line[WIRE_TEXT_WIDTH] = '\0';
  }
  WireTeams &t = net.teams;
  net.teams_heard = r.u8();
  t.mode = r.u8();
  t.flags = r.u8();
  r.u8();
  t.score[0] = r.u16();
  t.score[1] = r.u16();
  r.bytes(t.team, WIRE_SLOTS);
  WireHold &h = net.hold;
  net.hold_heard = r.u8();
  h.mode = r.u8();
  h.phase = r.u8();
  h.players = r.u8();
  h.ready = r.u8();
  r.u8();
  h.number = r.u16();
  h.left_ms = r.u16();
}

namespace {

// Version 4: what the kick extension told, up to where the feed has read
// it, this copy's own standing to remove players, and the bans in force.
struct BanEnd {
  uint32_t address, end;
};

// Relies on capture_game_view having cleared the view. The removals, votes and bans adjoin, so the
// cursor is placed once. before holds BanList::ENTRIES entries, read from the view before that
// clearing.
void capture_kick_view(const NetState &net, uint8_t *view, uint32_t now, const BanEnd *before) {
  Cursor c{view + KICKS_AT};
  // Only whether a password is set goes into the view, as bit 0; the key itself does not.
  c.u8((net.password.set ? 1u : 0u) | (net.joined_private ? 2u : 0u) | (net.removal_owed ? 4u : 0u));
  c.u8(uint8_t(net.removed_kind));
  c.u16(0);
  c.u32(net.removed_seconds);
  c.u32(net.kick_news_written);
  c.u32(net.kick_news_read);
  for (const NetState::KickNews &n : net.kick_news) {
    c.u8(uint8_t(n.kind));
    c.u8(n.slot);
    c.u8(n.by);
    c.u8(n.you);
    c.u32(n.address);
    c.u32(n.seconds);
    char name[16] = {};
    std::strncpy(name, n.name, sizeof name - 1);
    c.bytes(name, sizeof name);
  }
  c.u32(net.votes_heard_written);
  c.u32(net.votes_heard_read);
  for (const WireVote &v : net.votes_heard) {
    c.u8(v.voter);
    c.u8(v.target);
    c.u8(v.yes);
  }
  // The bans in the order /bans lists them, each with its end in this
  // copy's game time, which a replay's clock can count to. What the ends
  // were in the view before stands while they agree within a second: the
  // two clocks are read a few ms apart, which would change a ban's bytes
  // in every frame.
  const uint32_t clock = net.watch_clock();
  for (int i = 0; i < BanList::ENTRIES; ++i) {
    const BanEntry *e = net.bans.entry(i, clock);
    if (e == nullptr) break;
    // The time left is carried from one clock to the other: with clock at 50000, a ban until 80000
    // and now at 12000, the end becomes 42000.
    uint32_t end = now + (e->until - clock);
    for (int k = 0; k < BanList::ENTRIES; ++k) {
      const BanEnd &b = before[k];
      // Adding 999 turns a difference of -999 to 999 ms into 0 to 1998, so one unsigned comparison
      // tests both sides. A difference of -3 gives 996 and keeps the old end; -1000 wraps to a
      // huge number and takes the new one.
      if (b.address == e->address && uint32_t(b.end - end + 999u) < 1999u) end = b.end;
    }
    c.u32(e->address);
    c.u32(end);
    c.u8(e->kicked);
    char name[16] = {};
    std::snprintf(name, sizeof name, "%.15s", e->name);
    // Fifteen bytes go out without the terminator, which makes the entry 4 + 4 + 1 + 15 = 24
    // bytes. The reader's zeroed 16-byte buffer supplies the terminator.
    c.bytes(name, 15);
  }
}

}  // namespace

void capture_net_view(const NetState &net, uint8_t view[REPLAY_NET_VIEW_SIZE], uint32_t now) {
  // The old ends must be read before capture_game_view, which clears the whole view including the
  // bans.
  BanEnd before[BanList::ENTRIES];
  Reader r{view + BANS_AT};
  for (BanEnd &b : before) {
    b.address = r.u32();
    b.end = r.u32();
    // Skips the kicked flag and the name, 16 bytes, to reach the next entry.
    r.p += BAN_BYTES - 8;
  }
  capture_game_view(net, view);
  capture_kick_view(net, view, now, before);
}

void apply_kick_view(const uint8_t view[REPLAY_NET_VIEW_SIZE], NetState &net, uint32_t now) {
  Reader r{view + KICKS_AT};
  const uint8_t flags = r.u8();
  net.password.set = flags & 1;
  net.joined_private = (flags & 2) != 0;
  net.removal_owed = (flags & 4) != 0;
  net.removed_kind = static_cast<WireKickKind>(r.u8());
  r.u16();
  net.removed_seconds = r.u32();
  net.kick_news_written = r.u32();
  net.kick_news_read = r.u32();
  for (NetState::KickNews &n : net.kick_news) {
    n.kind = static_cast<WireKickKind>(r.u8());
    n.slot = r.u8();
    n.by = r.u8();
    n.you = r.u8();
    n.address = r.u32();
    n.seconds = r.u32();
    r.bytes(n.name, sizeof n.name);
    n.name[sizeof n.name - 1] = '\0';
  }
  net.votes_heard_written = r.u32();
  net.votes_heard_read = r.u32();
  for (WireVote &v : net.votes_heard) {
    v.voter = r.u8();
    v.target = r.u8();
    v.yes = r.u8();
  }
  // Each ban for what is left of it at the frame's time, to the second
  // above, as /bans counts.
  const uint32_t clock = net.watch_clock();
  // Starts from an empty list, so bans from an earlier frame that this view no longer holds are
  // gone.
  net.bans = BanList{};
  for (int i = 0; i < BanList::ENTRIES; ++i) {
    const uint32_t address = r.u32();
    // The signed difference tells a ban that has run out from one still in force. An unused,
    // zeroed entry read with now at 5000 gives -5000 and is not added.
    const int32_t left = static_cast<int32_t>(r.u32() - now);
    const bool kicked = r.u8() != 0;
    char name[16] = {};
    r.bytes(name, 15);
    // Rounded up to whole seconds: 1500 ms left becomes 2, and 1 ms becomes 1 rather than a ban of
    // no length.
    if (left > 0) net.bans.add(address, (uint32_t(left) + 999u) / 1000u, kicked, name, clock);
  }
}

void strip_kick_view(uint8_t view[REPLAY_NET_VIEW_SIZE]) {
  std::memset(view + KICKS_AT, 0, VIEW_END - KICKS_AT);
}
