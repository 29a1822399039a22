// SPDX-License-Identifier: GPL-2.0-or-later
// "ZRXPASS" and "ZRXPROOF" there and back: every byte as two hex digits,
// nothing inside that reads as a tag, a digit that is not hex refused.
#include <gtest/gtest.h>

#include <cstring>

#include "net/wire.h"

namespace {

bool all_hex(const uint8_t *b, int from, int to) {
  for (int at = from; at < to; ++at)
    if (!((b[at] >= '0' && b[at] <= '9') || (b[at] >= 'A' && b[at] <= 'F'))) return false;
  return true;
}

TEST(PassWire, ChallengeAndProofGoOutAndComeBack) {
  uint8_t challenge[WIRE_PASS_CHALLENGE_BYTES], answer[WIRE_PASS_ANSWER_BYTES];
  for (int i = 0; i < WIRE_PASS_CHALLENGE_BYTES; ++i) challenge[i] = static_cast<uint8_t>(0x5A + 17 * i);
  for (int i = 0; i < WIRE_PASS_ANSWER_BYTES; ++i) answer[i] = static_cast<uint8_t>(255 - 7 * i);

  uint8_t pass[WIRE_XPASS.length];
  ASSERT_EQ(wire_build_xpass(pass, challenge), WIRE_XPASS.length);
  EXPECT_EQ(std::memcmp(pass, "ZRXPASS", 7), 0);
  EXPECT_TRUE(all_hex(pass, WIRE_XPASS_CHALLENGE, WIRE_XPASS.length));
  uint8_t back[WIRE_PASS_ANSWER_BYTES] = {};
  ASSERT_TRUE(wire_read_xpass(pass, back));
  EXPECT_EQ(std::memcmp(back, challenge, sizeof challenge), 0);

  uint8_t proof[WIRE_XPROOF.length];
  ASSERT_EQ(wire_build_xproof(proof, answer), WIRE_XPROOF.length);
  EXPECT_EQ(std::memcmp(proof, "ZRXPROOF", 8), 0);
  EXPECT_TRUE(all_hex(proof, WIRE_XPROOF_ANSWER, WIRE_XPROOF.length));
  ASSERT_TRUE(wire_read_xproof(proof, back));
  EXPECT_EQ(std::memcmp(back, answer, sizeof answer), 0);

  const int bad[] = {WIRE_XPASS_CHALLENGE, WIRE_XPASS.length - 1};
  for (int at : bad) {
    uint8_t b[WIRE_XPASS.length];
    std::memcpy(b, pass, sizeof b);
    b[at] = 'a';  // lower case is not the wire's
    EXPECT_FALSE(wire_read_xpass(b, back)) << at;
  }
  proof[WIRE_XPROOF.length - 1] = 'Z';
  EXPECT_FALSE(wire_read_xproof(proof, back));
  EXPECT_TRUE(WIRE_TALKS & TALK_PASS) << "this copy says it answers passwords";
}

}  // namespace
