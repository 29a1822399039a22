// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Keys typed faster than frames come: a burst waits in the queue all at
// once, and each frame takes what it takes, as from the keyboard.
#include <cstddef>
#include <vector>

#include "app/frame_loop.h"

class ScriptedKeys : public KeyQueue {
 public:
  bool waiting() override { return next < keys.size(); }
  int read() override { return keys[next++]; }
  std::vector<int> keys;
  size_t next = 0;
};
