// SPDX-License-Identifier: GPL-2.0-or-later
#include "bots/bot_level.h"

#include <gtest/gtest.h>

#include <cstring>

// Round-trips the level names through the parser, pins their exact spelling, then checks that bad
// names are refused and leave the output alone.
TEST(BotLevel, NamesParseBackAndNothingElseParses) {
  for (BotLevel level : {BotLevel::Easy, BotLevel::Normal, BotLevel::Hard}) {
    // Starts at a level other than the expected one, so a parser that returns true without writing
    // fails below.
    BotLevel parsed = level == BotLevel::Easy ? BotLevel::Hard : BotLevel::Easy;
    ASSERT_TRUE(parse_bot_level(bot_level_name(level), parsed)) << bot_level_name(level);
    EXPECT_EQ(level, parsed);
  }
  EXPECT_STREQ("easy", bot_level_name(BotLevel::Easy));
  EXPECT_STREQ("normal", bot_level_name(BotLevel::Normal));
  EXPECT_STREQ("hard", bot_level_name(BotLevel::Hard));
  BotLevel untouched = BotLevel::Normal;
  for (const char *bad : {"Easy", "hard ", "", "medium", static_cast<const char *>(nullptr)}) {
    EXPECT_FALSE(parse_bot_level(bad, untouched));
    EXPECT_EQ(BotLevel::Normal, untouched);
  }
}
