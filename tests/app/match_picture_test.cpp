// SPDX-License-Identifier: GPL-2.0-or-later
// The results screen's picture: each start of the game numbers its
// matches from 1, and the pictures of an earlier start stay.
#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/frame_loop.h"
#include "game/game.h"
#include "tests/test_support.h"

namespace {

// The picture saved as name: its first pixel's red, which tells the
// saves apart.
int red_of(const char *name) {
  BITMAP *b = load_bitmap(name, nullptr);
  if (b == nullptr) return -1;
  const int red = getr(getpixel(b, 0, 0));
  destroy_bitmap(b);
  return red;
}

TEST(MatchPicture, AnEarlierStartsPicturesAreNotOverwritten) {
  ensure_headless_allegro(32);
  char here[1024];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  const std::string folder = scratch_path("match-pictures");
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  // Each start saves its match 1, then the third start its match 2.
  struct Save {
    unsigned match;
    const char *name;
  };
  const Save saves[] = {
      {1, "match0001.bmp"}, {1, "match0001-2.bmp"}, {1, "match0001-3.bmp"}, {2, "match0002.bmp"},
  };
  BITMAP *back = create_bitmap(32, 32);
  ASSERT_NE(back, nullptr);
  auto game = std::make_unique<Game>();
  int red = 10;
  for (const Save &s : saves) {
    clear_to_color(back, makecol(red, 0, 0));
    MatchRecord record;
    record.picture_due = true;
    game->match.number = uint16_t(s.match);
    record.save_picture(back, *game);
    EXPECT_FALSE(record.picture_due);
    EXPECT_EQ(red_of(s.name), red) << s.name;
    red += 10;
  }
  // Every picture is still the one first saved under its name.
  red = 10;
  for (const Save &s : saves) {
    EXPECT_EQ(red_of(s.name), red) << s.name;
    red += 10;
  }
  destroy_bitmap(back);
  ASSERT_EQ(chdir(here), 0);
}

}  // namespace
