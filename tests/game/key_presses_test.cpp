// SPDX-License-Identifier: GPL-2.0-or-later
// Keys as the frame sees them: held in key[], or pressed on the keyboard's
// thread since the frame before and perhaps let go already.
#include <allegro.h>
#include <gtest/gtest.h>

#include "game/controls.h"
#include "tests/test_support.h"

namespace {

const int kRelease = 0x80;

class KeyPressesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_headless_allegro(32);
    for (int k = 0; k < KEY_MAX; ++k) key[k] = 0;
  }
  void TearDown() override {
    for (int k = 0; k < KEY_MAX; ++k) key[k] = 0;
  }
  // What the keyboard's thread does for a press or a release.
  void press(int k) {
    key[k] = 1;
    presses.key_event(k);
  }
  void release(int k) {
    key[k] = 0;
    presses.key_event(k | kRelease);
  }
  // One frame's reading of the key.
  bool frame_sees(int k) { return key_down(k, presses.take()); }

  KeyPresses presses;
};

// Every key the frame reads: fire, stop, the directions, Print Screen and
// Escape. Pressed and let go between two frames, each counts in the next
// frame and only in that one, however often it went down meanwhile.
TEST_F(KeyPressesTest, TapBetweenTwoFramesCountsOnce) {
  const int keys[] = {KEY_LCONTROL, KEY_RCONTROL, KEY_LSHIFT, KEY_RSHIFT, KEY_UP,
                      KEY_RIGHT,    KEY_DOWN,     KEY_LEFT,   KEY_PRTSCR, KEY_ESC};
  for (int k : keys) {
    EXPECT_FALSE(frame_sees(k)) << k;
    press(k);
    release(k);
    EXPECT_TRUE(frame_sees(k)) << "a tap of " << k;
    EXPECT_FALSE(frame_sees(k)) << "the frame after a tap of " << k;
    press(k);
    release(k);
    press(k);
    release(k);
    EXPECT_TRUE(frame_sees(k)) << "two taps of " << k;
    EXPECT_FALSE(frame_sees(k)) << "the frame after two taps of " << k;
  }
}

// The frame's own readers take taps: a direction tapped drives, a tap of
// Ctrl fires, a tap of Shift stops.
TEST_F(KeyPressesTest, InputReadersCountTaps) {
  press(KEY_LEFT);
  release(KEY_LEFT);
  press(KEY_RCONTROL);
  release(KEY_RCONTROL);
  KeySet taps = presses.take();
  const MoveInput move = read_move_input(taps);
  EXPECT_TRUE(move.left);
  EXPECT_FALSE(move.up || move.right || move.down || move.stop);
  EXPECT_TRUE(read_fire_input(taps));
  press(KEY_LSHIFT);
  release(KEY_LSHIFT);
  taps = presses.take();
  EXPECT_TRUE(read_move_input(taps).stop);
  EXPECT_FALSE(read_fire_input(taps));
}

// A key held over several frames is down in each of them and up in the
// first frame after it is let go, as key[] alone says; the repeats the
// keyboard sends while it is held are no presses that could outlast it.
TEST_F(KeyPressesTest, HeldKeyIsDownWhileHeldAndUpOnceLetGo) {
  press(KEY_LCONTROL);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_TRUE(frame_sees(KEY_LCONTROL)) << frame;
    presses.key_event(KEY_LCONTROL);  // a repeat
  }
  release(KEY_LCONTROL);
  EXPECT_FALSE(frame_sees(KEY_LCONTROL));
  // Let go and pressed again between frames: a new press, and still held.
  press(KEY_UP);
  EXPECT_TRUE(frame_sees(KEY_UP));
  release(KEY_UP);
  press(KEY_UP);
  EXPECT_TRUE(frame_sees(KEY_UP));
  EXPECT_TRUE(frame_sees(KEY_UP));
  release(KEY_UP);
  EXPECT_FALSE(frame_sees(KEY_UP));
}

}  // namespace
