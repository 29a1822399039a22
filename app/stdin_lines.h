// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Lines typed into a computer player's standard input, one a frame, run
// as if typed into its chat line: an operator (or a test) types "/vote
// kick 3" into a --bot's terminal or pipe. Only with ARMORLINK_BOT_STDIN=1
// in the environment, since a copy in the background of a terminal must
// not read it. Reading never waits; a line is cut at the chat line's
// length, and the input's end stops the reading.
class StdinLines {
 public:
  // Whether the environment asks for it.
  static bool wanted();
  // The next whole line (without its end), or null when none has come.
  const char *next();

 private:
  char buffer_[256] = {};
  int have_ = 0;
  char line_[80] = {};
  bool ended_ = false;
};
