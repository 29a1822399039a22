// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/wire.h"

#include <cstdio>
#include <cstring>

#include "net/socket_layer.h"

// The low byte goes first whatever the machine's own order is: 0x1234 is written as 34 12. Writing
// single bytes also means at need not be aligned.
void wire_put_u16(uint8_t *at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// The inverse of wire_put_u16: bytes 34 12 give 0x1234.
uint16_t wire_get_u16(const uint8_t *at) {
  return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

void wire_put_address(uint8_t *at, uint32_t address) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(address >> (8 * i));
}

// Each byte is widened to uint32_t before its shift: a plain at[3] << 24 would be done in signed
// int and overflow for a byte of 128 or more.
uint32_t wire_get_address(const uint8_t *at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
         (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

uint32_t wire_address_from_text(const char *text) {
  return ntohl(inet_addr(text));
}

void wire_address_to_text(uint32_t address, char *out) {
  std::snprintf(out, 16, "%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu,
                (address >> 8) & 0xFFu, address & 0xFFu);
}

// Fills exactly width bytes. Longer text is cut, and text of width characters or more leaves no
// zero at the end, so the field must be read back by its width, as wire_get_text does.
void wire_put_text(uint8_t *at, const char *text, int width) {
  int i = 0;
  for (; i < width && text[i] != '\0'; ++i) at[i] = static_cast<uint8_t>(text[i]);
  for (; i < width; ++i) at[i] = 0;
}

// out needs width + 1 bytes. The added terminator is what ends a text that fills its whole field;
// a shorter one ends at the first of its padding zeros.
void wire_get_text(char *out, const uint8_t *at, int width) {
  std::memcpy(out, at, static_cast<size_t>(width));
  out[width] = '\0';
}

// The length is compared first, so memcmp does not read past a short message. Only the tag is
// checked: before reading fields a caller must also know that they arrived, as answer_watch_ask
// does by comparing n with WIRE_XWASK.length.
bool wire_begins(const uint8_t *data, int n, const WireMessage &message) {
  return n >= message.tag_length &&
         std::memcmp(data, message.layout, static_cast<size_t>(message.tag_length)) == 0;
}

// Zero-filled message with its template letters in place.
static void start_message(uint8_t *out, const WireMessage &message) {
  // The whole length is cleared first, so bytes that neither the template nor a field sets go out
  // as zero and not as whatever the buffer held. out must have room for message.length bytes.
  std::memset(out, 0, static_cast<size_t>(message.length));
  // The template's terminator is not copied. Builders write their fields after this call, over any
  // template letters in the same places; a field written before it would be lost.
  std::memcpy(out, message.layout, std::strlen(message.layout));
}

// For a message whose template is all it has to say. The length returned is the message's full
// length, not the tag's.
int wire_build_tag(uint8_t *out, const WireMessage &message) {
  start_message(out, message);
  return message.length;
}

int wire_build_msi(uint8_t *out, uint32_t host_address, uint16_t port, uint16_t host_slot) {
  start_message(out, WIRE_MSI);
  wire_put_address(out + WIRE_MSI_ADDRESS, host_address);
  wire_put_u16(out + WIRE_MSI_PORT, port);
  wire_put_u16(out + WIRE_MSI_SLOT, host_slot);
  return WIRE_MSI.length;
}

int wire_build_pn(uint8_t *out, const char *name) {
  start_message(out, WIRE_PN);
  wire_put_text(out + WIRE_PN_NAME, name, WIRE_NAME_WIDTH);
  return WIRE_PN.length;
}

// Slot k's address lies k * WIRE_CAN_STRIDE bytes after the first, so its position says whose it
// is and no entry may be skipped.
int wire_build_can(uint8_t *out, uint16_t slot, const uint32_t addresses[WIRE_SLOTS]) {
  start_message(out, WIRE_CAN);
  wire_put_u16(out + WIRE_CAN_SLOT, slot);
  for (int k = 0; k < WIRE_SLOTS; ++k)
    wire_put_address(out + WIRE_CAN_ADDRESS + k * WIRE_CAN_STRIDE, addresses[k]);
  return WIRE_CAN.length;
}

int wire_build_op(uint8_t *out, const NetObstacle obstacles[WIRE_OBSTACLES]) {
  start_message(out, WIRE_OP);
  for (int i = 0; i < WIRE_OBSTACLES; ++i) {
    // The stride is counted from the start of the message, so the WIRE_OP_ offsets already include
    // the bytes before the first entry. The WIRE_XARENA_ offsets differ: they count from the start
    // of an entry.
    uint8_t *entry = out + i * WIRE_OP_STRIDE;
    entry[WIRE_OP_PRESENT] = obstacles[i].present;
    entry[WIRE_OP_SPRITE] = obstacles[i].sprite;
    wire_put_u16(entry + WIRE_OP_X, obstacles[i].x);
    wire_put_u16(entry + WIRE_OP_Y, obstacles[i].y);
  }
  return WIRE_OP.length;
}

int wire_build_ncn(uint8_t *out, uint16_t slot, uint32_t address) {
  start_message(out, WIRE_NCN);
  wire_put_u16(out + WIRE_NCN_SLOT, slot);
  wire_put_address(out + WIRE_NCN_ADDRESS, address);
  return WIRE_NCN.length;
}

int wire_build_mn(uint8_t *out, uint16_t slot, uint32_t address) {
  start_message(out, WIRE_MN);
  wire_put_u16(out + WIRE_MN_SLOT, slot);
  wire_put_address(out + WIRE_MN_ADDRESS, address);
  return WIRE_MN.length;
}

// A name longer than WIRE_NAME_WIDTH is cut, so names that differ only beyond that width look the
// same to the receiver.
int wire_build_piu(uint8_t *out, const char *name, uint16_t shots, uint16_t hits) {
  start_message(out, WIRE_PIU);
  wire_put_text(out + WIRE_PIU_NAME, name, WIRE_NAME_WIDTH);
  wire_put_u16(out + WIRE_PIU_SHOTS, shots);
  wire_put_u16(out + WIRE_PIU_HITS, hits);
  return WIRE_PIU.length;
}

int wire_build_ppu(uint8_t *out, uint16_t x, uint16_t y, int8_t dir, uint8_t kind) {
  start_message(out, WIRE_PPU);
  wire_put_u16(out + WIRE_PPU_X, x);
  wire_put_u16(out + WIRE_PPU_Y, y);
  // A negative direction travels as its two's complement byte: -1 becomes 0xFF, and the receiver
  // has to turn it back into a signed value.
  out[WIRE_PPU_DIR] = static_cast<uint8_t>(dir);
  out[WIRE_PPU_KIND] = kind;
  return WIRE_PPU.length;
}

int wire_build_tiu(uint8_t *out, int8_t dir, int8_t facing, uint16_t flags) {
  start_message(out, WIRE_TIU);
  out[WIRE_TIU_DIR] = static_cast<uint8_t>(dir);
  out[WIRE_TIU_FACING] = static_cast<uint8_t>(facing);
  wire_put_u16(out + WIRE_TIU_FLAGS, flags);
  return WIRE_TIU.length;
}

int wire_build_tpu(uint8_t *out, uint16_t x, uint16_t y) {
  start_message(out, WIRE_TPU);
  wire_put_u16(out + WIRE_TPU_X, x);
  wire_put_u16(out + WIRE_TPU_Y, y);
  return WIRE_TPU.length;
}

int wire_build_puu(uint8_t *out, int16_t kind, uint16_t x, uint16_t y) {
  start_message(out, WIRE_PUU);
  // The sign is kept in the bit pattern: a kind of -1 is sent as FF FF.
  wire_put_u16(out + WIRE_PUU_KIND, static_cast<uint16_t>(kind));
  wire_put_u16(out + WIRE_PUU_X, x);
  wire_put_u16(out + WIRE_PUU_Y, y);
  return WIRE_PUU.length;
}

int wire_build_pm(uint8_t *out, uint16_t slot, const char *text) {
  start_message(out, WIRE_PM);
  wire_put_u16(out + WIRE_PM_SLOT, slot);
  wire_put_text(out + WIRE_PM_TEXT, text, WIRE_TEXT_WIDTH);
  return WIRE_PM.length;
}

// A shot that has ended keeps flying off the field, so values outside
// 0..65535 wrap like the 16-bit field they go into instead of being
// undefined.
uint16_t wire_coordinate(double v) {
  // The test is written as a negation so that NaN, which fails both comparisons, also gives 0.
  // What passes fits an int32_t, which keeps the cast below defined.
  if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
  // The fraction is dropped first, then the value wraps modulo 65536: 70000.0 becomes 4464, and
  // -5.7 becomes -5 and then 65531.
  return static_cast<uint16_t>(static_cast<int32_t>(v));
}

// Works from the last digit to the first, padding with leading zeros; no terminator is written.
// Digits that do not fit are lost from the top: 500 (0x1F4) gives "01F4" in four digits but "F4"
// in two, so a field's width must cover its value's range.
void wire_put_hex(uint8_t *at, uint32_t value, int digits) {
  static const char HEX[] = "0123456789ABCDEF";
  for (int i = digits - 1; i >= 0; --i) {
    at[i] = static_cast<uint8_t>(HEX[value & 0xFu]);
    value >>= 4;
  }
}

// Accepts exactly what wire_put_hex writes: "01F4" gives 500, while "01f4" fails because small
// letters are refused. value is set only once every digit has passed, so a failed read leaves it
// alone. Eight digits are the most a uint32_t can take.
bool wire_get_hex(const uint8_t *at, int digits, uint32_t &value) {
  uint32_t v = 0;
  for (int i = 0; i < digits; ++i) {
    const uint8_t c = at[i];
    uint32_t d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10u;
    } else {
      return false;
    }
    v = (v << 4) | d;
  }
  value = v;
  return true;
}

int wire_build_xv(uint8_t *out, bool staying) {
  start_message(out, WIRE_XV);
  wire_put_text(out + WIRE_XV_VERSION, WIRE_VERSION, WIRE_XV_VERSION_WIDTH);
  wire_put_text(out + WIRE_XV_EXTENSIONS, staying ? WIRE_EXTENSIONS_STAYING : WIRE_EXTENSIONS,
                WIRE_XV_EXTENSIONS_WIDTH);
  return WIRE_XV.length;
}

// Compares whole entries, so an extension is not found merely because its name begins a longer one
// in the list. Case and spaces count.
bool wire_xv_speaks(const uint8_t *in, const char *extension) {
  char list[WIRE_XV_EXTENSIONS_WIDTH + 1];
  wire_get_text(list, in + WIRE_XV_EXTENSIONS, WIRE_XV_EXTENSIONS_WIDTH);
  // A comma-separated list.
  const size_t n = std::strlen(extension);
  for (const char *at = list; *at != '\0';) {
    const char *end = std::strchr(at, ',');
    // The last entry has no comma after it and runs to the terminator that wire_get_text put
    // there, even when the list fills its field.
    const size_t len = end ? static_cast<size_t>(end - at) : std::strlen(at);
    if (len == n && std::strncmp(at, extension, n) == 0) return true;
    if (!end) break;
    at = end + 1;
  }
  return false;
}

// Bit i of talks stands for WIRE_TALK_NAMES[i], here and in wire_read_xtalk. The names are what
// travels, so the bit numbers need not agree between two programs.
int wire_build_xtalk(uint8_t *out, uint32_t talks) {
  start_message(out, WIRE_XTALK);
  char list[WIRE_XTALK_EXTENSIONS_WIDTH + 1] = {};
  size_t used = 0;
  for (int i = 0; i < WIRE_TALK_KINDS; ++i) {
    if ((talks & (1u << i)) == 0) continue;
    const size_t n = std::strlen(WIRE_TALK_NAMES[i]);
    // The comma counts for every name but the first: with 10 bytes used, a name of 5 needs 16 in
    // all. A name that does not fit ends the list, later and shorter ones included, so no name is
    // sent cut in half.
    if (used + n + (used ? 1 : 0) > WIRE_XTALK_EXTENSIONS_WIDTH) break;
    if (used) list[used++] = ',';
    std::memcpy(list + used, WIRE_TALK_NAMES[i], n);
    used += n;
  }
  wire_put_text(out + WIRE_XTALK_EXTENSIONS, list, WIRE_XTALK_EXTENSIONS_WIDTH);
  return WIRE_XTALK.length;
}

// The inverse of wire_build_xtalk. A name not in WIRE_TALK_NAMES sets no bit and is no error, so a
// sender may list talks this program does not know. A name given twice sets the same bit, and an
// empty list gives 0.
uint32_t wire_read_xtalk(const uint8_t *in) {
  char list[WIRE_XTALK_EXTENSIONS_WIDTH + 1];
  wire_get_text(list, in + WIRE_XTALK_EXTENSIONS, WIRE_XTALK_EXTENSIONS_WIDTH);
  uint32_t talks = 0;
  for (const char *at = list; *at != '\0';) {
    const char *end = std::strchr(at, ',');
    const size_t len = end ? static_cast<size_t>(end - at) : std::strlen(at);
    for (int i = 0; i < WIRE_TALK_KINDS; ++i)
      if (std::strlen(WIRE_TALK_NAMES[i]) == len && std::strncmp(at, WIRE_TALK_NAMES[i], len) == 0)
        talks |= 1u << i;
    if (!end) break;
    at = end + 1;
  }
  return talks;
}

// Numbers go out as hex digits of fixed width, so each field stays at its offset whatever its
// value. The widths here must match the digits table in wire_read_xmatch.
int wire_build_xmatch(uint8_t *out, const WireMatch &m) {
  start_message(out, WIRE_XMATCH);
  wire_put_hex(out + WIRE_XMATCH_NUMBER, m.number, 4);
  wire_put_hex(out + WIRE_XMATCH_PHASE, m.phase, 1);
  wire_put_hex(out + WIRE_XMATCH_SCORE_LIMIT, m.score_limit, 4);
  wire_put_hex(out + WIRE_XMATCH_TIME_LIMIT, m.time_limit, 4);
  wire_put_hex(out + WIRE_XMATCH_TIME_LEFT, m.time_left_ms, 8);
  wire_put_hex(out + WIRE_XMATCH_PLAYED, m.played_ms, 8);
  wire_put_hex(out + WIRE_XMATCH_ENDED_AT, m.ended_at, 8);
  for (int k = 0; k < WIRE_SLOTS; ++k) {
    wire_put_hex(out + WIRE_XMATCH_HITS + k * WIRE_XMATCH_STRIDE, m.hits[k], 4);
    wire_put_hex(out + WIRE_XMATCH_SHOTS + k * WIRE_XMATCH_STRIDE, m.shots[k], 4);
  }
  return WIRE_XMATCH.length;
}

bool wire_read_xmatch(const uint8_t *in, WireMatch &m) {
  uint32_t v[7];
  const int at[7] = {WIRE_XMATCH_NUMBER,    WIRE_XMATCH_PHASE,  WIRE_XMATCH_SCORE_LIMIT, WIRE_XMATCH_TIME_LIMIT,
                     WIRE_XMATCH_TIME_LEFT, WIRE_XMATCH_PLAYED, WIRE_XMATCH_ENDED_AT};
  // at, digits and v share one order: index 1 is the phase, one digit at WIRE_XMATCH_PHASE, and
  // lands in v[1]. A new field has to be added at the same index in all of them and to the loop's
  // count.
  const int digits[7] = {4, 1, 4, 4, 8, 8, 8};
  for (int i = 0; i < 7; ++i)
    if (!wire_get_hex(in + at[i], digits[i], v[i])) return false;
  WireMatch r{};
  r.number = static_cast<uint16_t>(v[0]);
  r.phase = static_cast<uint8_t>(v[1]);
  r.score_limit = static_cast<uint16_t>(v[2]);
  r.time_limit = static_cast<uint16_t>(v[3]);
  r.time_left_ms = v[4];
  r.played_ms = v[5];
  r.ended_at = v[6];
  for (int k = 0; k < WIRE_SLOTS; ++k) {
    uint32_t hits, shots;
    if (!wire_get_hex(in + WIRE_XMATCH_HITS + k * WIRE_XMATCH_STRIDE, 4, hits) ||
        !wire_get_hex(in + WIRE_XMATCH_SHOTS + k * WIRE_XMATCH_STRIDE, 4, shots))
      return false;
    r.hits[k] = static_cast<uint16_t>(hits);
    r.shots[k] = static_cast<uint16_t>(shots);
  }
  // m is assigned only after every slot's figures were read, so a message that turns out bad at
  // its last slot leaves the match as it was.
  m = r;
  return true;
}

int wire_build_xarena(uint8_t *out, uint16_t number, const NetObstacle obstacles[WIRE_OBSTACLES]) {
  start_message(out, WIRE_XARENA);
  wire_put_hex(out + WIRE_XARENA_NUMBER, number, 4);
  for (int i = 0; i < WIRE_OBSTACLES; ++i) {
    uint8_t *e = out + WIRE_XARENA_ENTRIES + i * WIRE_XARENA_STRIDE;
    // Only the lowest bit of present is sent, so the single digit is 0 or 1.
    wire_put_hex(e + WIRE_XARENA_PRESENT, obstacles[i].present & 1u, 1);
    wire_put_hex(e + WIRE_XARENA_SPRITE, obstacles[i].sprite, 2);
    wire_put_hex(e + WIRE_XARENA_X, obstacles[i].x, 4);
    wire_put_hex(e + WIRE_XARENA_Y, obstacles[i].y, 4);
  }
  return WIRE_XARENA.length;
}

// The obstacles are collected in a local array and copied after the last one parsed: a damaged
// message changes neither number nor a part of the arena.
bool wire_read_xarena(const uint8_t *in, uint16_t &number, NetObstacle obstacles[WIRE_OBSTACLES]) {
  uint32_t n;
  if (!wire_get_hex(in + WIRE_XARENA_NUMBER, 4, n)) return false;
  NetObstacle read[WIRE_OBSTACLES];
  for (int i = 0; i < WIRE_OBSTACLES; ++i) {
    const uint8_t *e = in + WIRE_XARENA_ENTRIES + i * WIRE_XARENA_STRIDE;
    uint32_t present, sprite, x, y;
    if (!wire_get_hex(e + WIRE_XARENA_PRESENT, 1, present) || !wire_get_hex(e + WIRE_XARENA_SPRITE, 2, sprite) ||
        !wire_get_hex(e + WIRE_XARENA_X, 4, x) || !wire_get_hex(e + WIRE_XARENA_Y, 4, y))
      return false;
    read[i] = NetObstacle{static_cast<uint8_t>(present), static_cast<uint8_t>(sprite), static_cast<uint16_t>(x),
                          static_cast<uint16_t>(y)};
  }
  number = static_cast<uint16_t>(n);
  for (int i = 0; i < WIRE_OBSTACLES; ++i) obstacles[i] = read[i];
  return true;
}

int wire_build_xgame(uint8_t *out, const WireRoom &room) {
  start_message(out, WIRE_XGAME);
  wire_put_hex(out + WIRE_XGAME_HOST, room.host, 8);
  wire_put_hex(out + WIRE_XGAME_PORT, room.port, 4);
  // One digit holds 0 to 15; a count of 16 would go out as "0". The flags and the host's slot have
  // the same limit.
  wire_put_hex(out + WIRE_XGAME_PLAYERS, room.players, 1);
  wire_put_hex(out + WIRE_XGAME_FLAGS, room.flags, 1);
  wire_put_hex(out + WIRE_XGAME_HOST_SLOT, room.host_slot, 1);
  return WIRE_XGAME.length;
}

bool wire_read_xgame(const uint8_t *in, WireRoom &room) {
  uint32_t host, port, players, flags, slot;
  if (!wire_get_hex(in + WIRE_XGAME_HOST, 8, host) || !wire_get_hex(in + WIRE_XGAME_PORT, 4, port) ||
      !wire_get_hex(in + WIRE_XGAME_PLAYERS, 1, players) || !wire_get_hex(in + WIRE_XGAME_FLAGS, 1, flags) ||
      !wire_get_hex(in + WIRE_XGAME_HOST_SLOT, 1, slot))
    return false;
  // The values are given in the order WireRoom declares its members, so reordering that struct
  // changes what is filled here. players, flags and slot come through as sent, anything from 0 to
  // 15.
  room = WireRoom{host, static_cast<uint16_t>(port), static_cast<uint8_t>(players), static_cast<uint8_t>(flags),
                  static_cast<uint8_t>(slot)};
  return true;
}

int wire_build_xmove(uint8_t *out, uint32_t host, uint16_t port, uint8_t host_slot) {
  start_message(out, WIRE_XMOVE);
  wire_put_hex(out + WIRE_XMOVE_HOST, host, 8);
  wire_put_hex(out + WIRE_XMOVE_PORT, port, 4);
  wire_put_hex(out + WIRE_XMOVE_HOST_SLOT, host_slot, 1);
  return WIRE_XMOVE.length;
}

// The fields are read into locals first, so a message that fails leaves host, port and host_slot
// untouched together.
bool wire_read_xmove(const uint8_t *in, uint32_t &host, uint16_t &port, uint8_t &host_slot) {
  uint32_t h, p, slot;
  if (!wire_get_hex(in + WIRE_XMOVE_HOST, 8, h) || !wire_get_hex(in + WIRE_XMOVE_PORT, 4, p) ||
      !wire_get_hex(in + WIRE_XMOVE_HOST_SLOT, 1, slot))
    return false;
  host = h;
  port = static_cast<uint16_t>(p);
  host_slot = static_cast<uint8_t>(slot);
  return true;
}

int wire_build_xwask(uint8_t *out, uint16_t answer_port) {
  start_message(out, WIRE_XWASK);
  wire_put_hex(out + WIRE_XWASK_PORT, answer_port, 4);
  return WIRE_XWASK.length;
}

// The port read is where NetState::answer_watch_ask sends its offer, at the address the question
// came from. The number is not judged here: "0000" reads as port 0 and succeeds.
bool wire_read_xwask(const uint8_t *in, uint16_t &answer_port) {
  uint32_t p;
  if (!wire_get_hex(in + WIRE_XWASK_PORT, 4, p)) return false;
  answer_port = static_cast<uint16_t>(p);
  return true;
}

int wire_build_xwho(uint8_t *out, const WireWatchOffer &offer) {
  start_message(out, WIRE_XWHO);
  wire_put_hex(out + WIRE_XWHO_HOST, offer.host, 8);
  wire_put_hex(out + WIRE_XWHO_GAME_PORT, offer.game_port, 4);
  wire_put_hex(out + WIRE_XWHO_WATCH_PORT, offer.watch_port, 4);
  wire_put_hex(out + WIRE_XWHO_PLAYERS, offer.players, 1);
  // Two digits hold up to 255, well above WATCH_SERVE_MAX: 16 watchers go out as "10".
  wire_put_hex(out + WIRE_XWHO_SERVED, offer.served, 2);
  wire_put_hex(out + WIRE_XWHO_FLAGS, offer.flags, 1);
  return WIRE_XWHO.length;
}

// n is the length received, and it decides only about the flags. The fields up to served are read
// without looking at n, so the caller must have made sure that they are there.
bool wire_read_xwho(const uint8_t *in, int n, WireWatchOffer &offer) {
  uint32_t host, game_port, watch_port, players, served, flags = 0;
  if (!wire_get_hex(in + WIRE_XWHO_HOST, 8, host) || !wire_get_hex(in + WIRE_XWHO_GAME_PORT, 4, game_port) ||
      !wire_get_hex(in + WIRE_XWHO_WATCH_PORT, 4, watch_port) || !wire_get_hex(in + WIRE_XWHO_PLAYERS, 1, players) ||
      !wire_get_hex(in + WIRE_XWHO_SERVED, 2, served))
    return false;
  // A shorter answer, without the flags digit, is still valid and its flags stay 0, so it does not
  // count as private. In a full-length answer the digit must be there and be hex.
  if (n >= WIRE_XWHO.length && !wire_get_hex(in + WIRE_XWHO_FLAGS, 1, flags)) return false;
  offer = WireWatchOffer{host,
                         static_cast<uint16_t>(game_port),
                         static_cast<uint16_t>(watch_port),
                         static_cast<uint8_t>(players),
                         static_cast<uint8_t>(served),
                         static_cast<uint8_t>(flags)};
  return true;
}

// Writes the header alone. length counts the bytes of changes that follow it, and its four digits
// cover the whole uint16_t range; the value returned does not include those bytes.
int wire_build_xfeed(uint8_t *out, uint16_t length, uint32_t time, uint8_t watching) {
  start_message(out, WIRE_XFEED);
  wire_put_hex(out + WIRE_XFEED_LENGTH, length, 4);
  wire_put_hex(out + WIRE_XFEED_TIME, time, 8);
  wire_put_hex(out + WIRE_XFEED_WATCHING, watching, 2);
  return WIRE_XFEED.length;
}

// Needs the whole header in memory. length is what the sender claims, up to 65535, and is not
// compared here with WIRE_XFEED_BODY_MAX or with any buffer.
bool wire_read_xfeed(const uint8_t *in, uint16_t &length, uint32_t &time, uint8_t &watching) {
  uint32_t n, t, w;
  if (!wire_get_hex(in + WIRE_XFEED_LENGTH, 4, n) || !wire_get_hex(in + WIRE_XFEED_TIME, 8, t) ||
      !wire_get_hex(in + WIRE_XFEED_WATCHING, 2, w))
    return false;
  length = static_cast<uint16_t>(n);
  time = t;
  watching = static_cast<uint8_t>(w);
  return true;
}

int wire_build_xwn(uint8_t *out, uint8_t served) {
  start_message(out, WIRE_XWN);
  wire_put_hex(out + WIRE_XWN_SERVED, served, 2);
  return WIRE_XWN.length;
}

bool wire_read_xwn(const uint8_t *in, uint8_t &served) {
  uint32_t n;
  if (!wire_get_hex(in + WIRE_XWN_SERVED, 2, n)) return false;
  served = static_cast<uint8_t>(n);
  return true;
}

namespace {

// Each byte becomes two digits, 0x0A being "0A", so n bytes take 2 * n places at the destination.
void put_hex_bytes(uint8_t *at, const uint8_t *bytes, int n) {
  for (int i = 0; i < n; ++i) wire_put_hex(at + 2 * i, bytes[i], 2);
}

// Stores each byte as it is read, unlike the readers that fill locals first: after false the first
// bytes may already be replaced, so the array is to be used only when this returned true.
bool get_hex_bytes(const uint8_t *at, uint8_t *bytes, int n) {
  for (int i = 0; i < n; ++i) {
    uint32_t b;
    if (!wire_get_hex(at + 2 * i, 2, b)) return false;
    bytes[i] = static_cast<uint8_t>(b);
  }
  return true;
}

}  // namespace

int wire_build_xpass(uint8_t *out, const uint8_t challenge[WIRE_PASS_CHALLENGE_BYTES]) {
  start_message(out, WIRE_XPASS);
  put_hex_bytes(out + WIRE_XPASS_CHALLENGE, challenge, WIRE_PASS_CHALLENGE_BYTES);
  return WIRE_XPASS.length;
}

// On false the challenge may be partly overwritten, as get_hex_bytes stores while it reads. The
// same holds for the answer in wire_read_xproof.
bool wire_read_xpass(const uint8_t *in, uint8_t challenge[WIRE_PASS_CHALLENGE_BYTES]) {
  return get_hex_bytes(in + WIRE_XPASS_CHALLENGE, challenge, WIRE_PASS_CHALLENGE_BYTES);
}

int wire_build_xproof(uint8_t *out, const uint8_t answer[WIRE_PASS_ANSWER_BYTES]) {
  start_message(out, WIRE_XPROOF);
  put_hex_bytes(out + WIRE_XPROOF_ANSWER, answer, WIRE_PASS_ANSWER_BYTES);
  return WIRE_XPROOF.length;
}

bool wire_read_xproof(const uint8_t *in, uint8_t answer[WIRE_PASS_ANSWER_BYTES]) {
  return get_hex_bytes(in + WIRE_XPROOF_ANSWER, answer, WIRE_PASS_ANSWER_BYTES);
}

int wire_build_xteam(uint8_t *out, const WireTeams &t) {
  start_message(out, WIRE_XTEAM);
  wire_put_hex(out + WIRE_XTEAM_MODE, t.mode, 1);
  wire_put_hex(out + WIRE_XTEAM_FLAGS, t.flags, 1);
  // One digit for each slot, side by side without a stride, while the scores below are four digits
  // each and so lie 4 bytes apart.
  for (int k = 0; k < WIRE_SLOTS; ++k) wire_put_hex(out + WIRE_XTEAM_SLOTS + k, t.team[k], 1);
  for (int i = 0; i < 2; ++i) wire_put_hex(out + WIRE_XTEAM_SCORES + 4 * i, t.score[i], 4);
  return WIRE_XTEAM.length;
}

bool wire_read_xteam(const uint8_t *in, WireTeams &t) {
  WireTeams r{};
  uint32_t v = 0;
  // A mode above 2 refuses the whole message, as does a team above 2 for any slot; the flags digit
  // may have any value. t is replaced only at the end, so a refusal leaves the teams as they were.
  if (!wire_get_hex(in + WIRE_XTEAM_MODE, 1, v) || v > 2) return false;
  r.mode = static_cast<uint8_t>(v);
  if (!wire_get_hex(in + WIRE_XTEAM_FLAGS, 1, v)) return false;
  r.flags = static_cast<uint8_t>(v);
  for (int k = 0; k < WIRE_SLOTS; ++k) {
    if (!wire_get_hex(in + WIRE_XTEAM_SLOTS + k, 1, v) || v > 2) return false;
    r.team[k] = static_cast<uint8_t>(v);
  }
  for (int i = 0; i < 2; ++i) {
    if (!wire_get_hex(in + WIRE_XTEAM_SCORES + 4 * i, 4, v)) return false;
    r.score[i] = static_cast<uint16_t>(v);
  }
  t = r;
  return true;
}

// Eight digits carry the full uint32_t, so the wait is not cut. A wait of 60000 ms is sent as
// "0000EA60".
int wire_build_xwq(uint8_t *out, uint32_t waited_ms) {
  start_message(out, WIRE_XWQ);
  wire_put_hex(out + WIRE_XWQ_WAITED, waited_ms, 8);
  return WIRE_XWQ.length;
}

bool wire_read_xwq(const uint8_t *in, uint32_t &waited_ms) {
  uint32_t w;
  if (!wire_get_hex(in + WIRE_XWQ_WAITED, 8, w)) return false;
  waited_ms = w;
  return true;
}

// Two digits cover the uint8_t. In the reading end's FeedReader a place of 0 means not in the
// line.
int wire_build_xwpl(uint8_t *out, uint8_t place) {
  start_message(out, WIRE_XWPL);
  wire_put_hex(out + WIRE_XWPL_PLACE, place, 2);
  return WIRE_XWPL.length;
}

bool wire_read_xwpl(const uint8_t *in, uint8_t &place) {
  uint32_t p;
  if (!wire_get_hex(in + WIRE_XWPL_PLACE, 2, p)) return false;
  place = static_cast<uint8_t>(p);
  return true;
}

int wire_build_xready(uint8_t *out, const WireReady &r) {
  start_message(out, WIRE_XREADY);
  wire_put_hex(out + WIRE_XREADY_NUMBER, r.number, 4);
  // Any nonzero value is sent as 1, because wire_read_xready refuses a digit above 1.
  wire_put_hex(out + WIRE_XREADY_READY, r.ready ? 1 : 0, 1);
  return WIRE_XREADY.length;
}

bool wire_read_xready(const uint8_t *in, WireReady &r) {
  uint32_t number = 0, ready = 0;
  if (!wire_get_hex(in + WIRE_XREADY_NUMBER, 4, number) || !wire_get_hex(in + WIRE_XREADY_READY, 1, ready) ||
      ready > 1)
    return false;
  r.number = static_cast<uint16_t>(number);
  r.ready = static_cast<uint8_t>(ready);
  return true;
}

int wire_build_xhold(uint8_t *out, const WireHold &h) {
  start_message(out, WIRE_XHOLD);
  wire_put_hex(out + WIRE_XHOLD_MODE, h.mode ? 1 : 0, 1);
  // A phase above 2 is sent as 0, since wire_read_xhold would refuse the entire message for it,
  // along with the fields that are fine.
  wire_put_hex(out + WIRE_XHOLD_PHASE, h.phase > 2 ? 0 : h.phase, 1);
  wire_put_hex(out + WIRE_XHOLD_NUMBER, h.number, 4);
  wire_put_hex(out + WIRE_XHOLD_PLAYERS, h.players, 2);
  wire_put_hex(out + WIRE_XHOLD_READY, h.ready, 2);
  wire_put_hex(out + WIRE_XHOLD_LEFT, h.left_ms, 4);
  return WIRE_XHOLD.length;
}

bool wire_read_xhold(const uint8_t *in, WireHold &h) {
  uint32_t mode = 0, phase = 0, number = 0, players = 0, ready = 0, left = 0;
  // The checks use the full values read, before they are narrowed, and h is written only after all
  // of them passed.
  if (!wire_get_hex(in + WIRE_XHOLD_MODE, 1, mode) || mode > 1) return false;
  if (!wire_get_hex(in + WIRE_XHOLD_PHASE, 1, phase) || phase > 2) return false;
  if (!wire_get_hex(in + WIRE_XHOLD_NUMBER, 4, number) || !wire_get_hex(in + WIRE_XHOLD_PLAYERS, 2, players) ||
      !wire_get_hex(in + WIRE_XHOLD_READY, 2, ready) ||
      !wire_get_hex(in + WIRE_XHOLD_LEFT, 4, left))
    return false;
  h.mode = static_cast<uint8_t>(mode);
  h.phase = static_cast<uint8_t>(phase);
  h.number = static_cast<uint16_t>(number);
  h.players = static_cast<uint8_t>(players);
  h.ready = static_cast<uint8_t>(ready);
  h.left_ms = static_cast<uint16_t>(left);
  return true;
}

int wire_build_xkick(uint8_t *out, const WireKick &kick) {
  start_message(out, WIRE_XKICK);
  wire_put_hex(out + WIRE_XKICK_KIND, static_cast<uint32_t>(kick.kind), 1);
  // F stands for no valid slot: whatever is not below WIRE_SLOTS is folded into it, and
  // wire_read_xkick accepts it as the one exception to the slot range.
  wire_put_hex(out + WIRE_XKICK_SLOT, kick.slot < WIRE_SLOTS ? kick.slot : 0xF, 1);
  wire_put_hex(out + WIRE_XKICK_ADDRESS, kick.address, 8);
  // Capped because six digits would drop the top of a larger number: 16777216 (0x1000000) would
  // arrive as 0, the longest time turned into none.
  wire_put_hex(out + WIRE_XKICK_SECONDS, kick.seconds < WIRE_XKICK_SECONDS_MAX ? kick.seconds : WIRE_XKICK_SECONDS_MAX,
               6);
  return WIRE_XKICK.length;
}

bool wire_read_xkick(const uint8_t *in, WireKick &kick) {
  uint32_t kind = 0, slot = 0, address = 0, seconds = 0;
  if (!wire_get_hex(in + WIRE_XKICK_KIND, 1, kind) || !wire_get_hex(in + WIRE_XKICK_SLOT, 1, slot) ||
      !wire_get_hex(in + WIRE_XKICK_ADDRESS, 8, address) || !wire_get_hex(in + WIRE_XKICK_SECONDS, 6, seconds))
    return false;
  // Voted is the upper bound for a kind, so one added after it in WireKickKind is refused until
  // this test is moved along. A slot that passes may still be 0xF, so it has to be checked before
  // it is used as an index.
  if (kind > static_cast<uint32_t>(WireKickKind::Voted) || (slot >= WIRE_SLOTS && slot != 0xF)) return false;
  kick.kind = static_cast<WireKickKind>(kind);
  kick.slot = static_cast<uint8_t>(slot);
  kick.address = address;
  kick.seconds = seconds;
  return true;
}

// Voter and target are sent as given, in one digit each, without the folding to F that a kick's
// slot gets; they should be real slots already.
int wire_build_xvote(uint8_t *out, const WireVote &vote) {
  start_message(out, WIRE_XVOTE);
  wire_put_hex(out + WIRE_XVOTE_VOTER, vote.voter, 1);
  wire_put_hex(out + WIRE_XVOTE_TARGET, vote.target, 1);
  wire_put_hex(out + WIRE_XVOTE_YES, vote.yes ? 1 : 0, 1);
  return WIRE_XVOTE.length;
}

bool wire_read_xvote(const uint8_t *in, WireVote &vote) {
  uint32_t voter = 0, target = 0, yes = 0;
  if (!wire_get_hex(in + WIRE_XVOTE_VOTER, 1, voter) || !wire_get_hex(in + WIRE_XVOTE_TARGET, 1, target) ||
      !wire_get_hex(in + WIRE_XVOTE_YES, 1, yes))
    return false;
  // Both must be real slots, with no exception for F, so a vote that was read can index arrays of
  // WIRE_SLOTS entries. vote is left unchanged on a refusal.
  if (voter >= WIRE_SLOTS || target >= WIRE_SLOTS || yes > 1) return false;
  vote = WireVote{static_cast<uint8_t>(voter), static_cast<uint8_t>(target), static_cast<uint8_t>(yes)};
  return true;
}
