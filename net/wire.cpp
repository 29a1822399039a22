// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/wire.h"

#include <cstdio>
#include <cstring>

#include "net/socket_layer.h"

void wire_put_u16(uint8_t *at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t wire_get_u16(const uint8_t *at) {
  return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

void wire_put_address(uint8_t *at, uint32_t address) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(address >> (8 * i));
}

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

void wire_put_text(uint8_t *at, const char *text, int width) {
  int i = 0;
  for (; i < width && text[i] != '\0'; ++i) at[i] = static_cast<uint8_t>(text[i]);
  for (; i < width; ++i) at[i] = 0;
}

void wire_get_text(char *out, const uint8_t *at, int width) {
  std::memcpy(out, at, static_cast<size_t>(width));
  out[width] = '\0';
}

bool wire_begins(const uint8_t *data, int n, const WireMessage &message) {
  return n >= message.tag_length &&
         std::memcmp(data, message.layout, static_cast<size_t>(message.tag_length)) == 0;
}

// Zero-filled message with its template letters in place.
static void start_message(uint8_t *out, const WireMessage &message) {
  std::memset(out, 0, static_cast<size_t>(message.length));
  std::memcpy(out, message.layout, std::strlen(message.layout));
}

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
  if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
  return static_cast<uint16_t>(static_cast<int32_t>(v));
}
