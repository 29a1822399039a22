// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/dirty_rects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Feeds known and random rectangles to DirtyRects and compares the merged list with expected
// lists, with a pixel count and with a plain pair-by-pair version of the rules. Most tests go
// through a helper that adds the previous frame, calls end_frame to move it back, adds the current
// frame and merges. It copies the result out because the lists belong to the local object. Corners
// are inclusive throughout, and the order of the list counts as part of the result.
std::vector<DirtyRect> merged_of(const std::vector<DirtyRect> &previous,
                                 const std::vector<DirtyRect> &current) {
  DirtyRects d;
  for (const DirtyRect &r : previous) d.add_corners(r.x1, r.y1, r.x2, r.y2);
  d.end_frame();
  for (const DirtyRect &r : current) d.add_corners(r.x1, r.y1, r.x2, r.y2);
  d.merge();
  return std::vector<DirtyRect>(d.merged, d.merged + d.merged_count);
}

// Compares by position, so the same rectangles in another order are a failure. The size check
// comes first and keeps b[i] in range.
bool same(const std::vector<DirtyRect> &a, const std::vector<DirtyRect> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].x1 != b[i].x1 || a[i].y1 != b[i].y1 || a[i].x2 != b[i].x2 || a[i].y2 != b[i].y2)
      return false;
  }
  return true;
}

// The rectangles are given by inclusive corners: one ending at x 9 and one starting at x 10 touch
// but share no pixel.
struct MergeCase {
  const char *what;
  std::vector<DirtyRect> previous, current, expected;
};

TEST(DirtyRects, MergeCases) {
  // In the first case A is cut at y 5, then B below y 9. A's lower part 0..9 is next cut at x 5,
  // and its right piece is dropped because it lies inside B's upper part, which leaves four.
  const MergeCase cases[] = {
      {"overlapping pair is cut in four, in this order",
       {},
       {{0, 0, 9, 9}, {5, 5, 14, 14}},
       {{0, 0, 9, 4}, {5, 10, 14, 14}, {0, 5, 4, 9}, {5, 5, 14, 9}}},
      {"identical rectangles", {}, {{3, 3, 8, 8}, {3, 3, 8, 8}}, {{3, 3, 8, 8}}},
      {"inner after outer", {}, {{0, 0, 20, 20}, {5, 5, 6, 6}}, {{0, 0, 20, 20}}},
      {"inner before outer", {}, {{5, 5, 6, 6}, {0, 0, 20, 20}}, {{0, 0, 20, 20}}},
      {"touching stay apart", {}, {{0, 0, 9, 9}, {10, 0, 19, 9}}, {{0, 0, 9, 9}, {10, 0, 19, 9}}},
      {"previous frame first", {{50, 50, 60, 60}}, {{0, 0, 9, 9}}, {{50, 50, 60, 60}, {0, 0, 9, 9}}},
  };
  for (const MergeCase &c : cases) {
    EXPECT_TRUE(same(merged_of(c.previous, c.current), c.expected)) << c.what;
  }
}

// add_area takes a size while the list holds corners, so width 30 at x 10 is stored as 10 to 39
// and must come back as 30. Indexes outside the merged list give false.
TEST(DirtyRects, GetRectAndEndFrame) {
  DirtyRects d;
  d.add_area(10, 20, 30, 40);
  d.merge();
  int x = -1, y = -1, w = -1, h = -1;
  ASSERT_TRUE(d.get_rect(0, &x, &y, &w, &h));
  EXPECT_EQ(10, x);
  EXPECT_EQ(20, y);
  EXPECT_EQ(30, w);
  EXPECT_EQ(40, h);
  EXPECT_FALSE(d.get_rect(1, &x, &y, &w, &h));
  EXPECT_FALSE(d.get_rect(-1, &x, &y, &w, &h));
  d.end_frame();
  EXPECT_EQ(1, d.previous_count);
  EXPECT_EQ(0, d.current_count);
  EXPECT_EQ(0, d.merged_count);
}

TEST(DirtyRects, GrowsPastFiftyKeepingEverything) {
  DirtyRects d;
  EXPECT_EQ(0, d.capacity);
  for (int i = 0; i < 51; ++i) d.add_area(i * 10, 0, 5, 5);
  EXPECT_EQ(100, d.capacity);
  ASSERT_EQ(51, d.current_count);
  // Checks that the entries added before the list grew kept their values and places.
  for (int i = 0; i < 51; ++i) EXPECT_EQ(i * 10, d.current[i].x1);
  d.end_frame();
  for (int i = 0; i < 60; ++i) d.add_area(i * 10, 100, 5, 5);
  // The 51 areas of the ended frame and the 60 new ones go into one merged list, which no longer
  // fits in 100.
  d.merge();  // 111 rectangles, none overlapping
  EXPECT_EQ(200, d.capacity);
  EXPECT_EQ(111, d.merged_count);
}

// Random sets: the merged rectangles cover exactly the union of the input
// and no pixel twice.
TEST(DirtyRects, MergeCoversUnionExactlyOnce) {
  const int W = 64, H = 48;
  // A fixed seed makes a failing round repeatable.
  std::srand(12345);
  for (int round = 0; round < 300; ++round) {
    std::vector<DirtyRect> previous, current;
    int count = 1 + std::rand() % 12;
    std::vector<int> wanted(W * H, 0);
    for (int i = 0; i < count; ++i) {
      int x1 = std::rand() % W, y1 = std::rand() % H;
      // The remainder keeps x2 between x1 and W - 1, and y2 likewise, so the pixel loops stay
      // inside the grid.
      int x2 = x1 + std::rand() % (W - x1), y2 = y1 + std::rand() % (H - y1);
      (i % 3 == 0 ? previous : current).push_back({x1, y1, x2, y2});
      for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) wanted[y * W + x] = 1;
    }
    std::vector<int> covered(W * H, 0);
    for (const DirtyRect &r : merged_of(previous, current)) {
      for (int y = r.y1; y <= r.y2; ++y)
        for (int x = r.x1; x <= r.x2; ++x) ++covered[y * W + x];
    }
    // wanted holds 0 or 1 while covered counts, so this one comparison finds gaps (0 for 1),
    // double cover (2 for 1) and spill outside the input (1 for 0).
    ASSERT_EQ(wanted, covered) << "round " << round;
  }
}

// The cutting rules as first written, one pair at a time with nothing
// skipped: the list merge() gives must be this one, rectangle for
// rectangle, however it finds the pairs that share pixels.
std::vector<DirtyRect> reference_merge(std::vector<DirtyRect> m) {
  auto in = [](int v, int lo, int hi) { return lo <= v && v <= hi; };
  // Tests the ends both ways, so a range lying wholly inside the other is found too. The order of
  // the branches below decides which cut is made, and with it the resulting list.
  auto overlap = [&](int a1, int a2, int b1, int b2) {
    return in(a1, b1, b2) || in(a2, b1, b2) || in(b1, a1, a2) || in(b2, a1, a2);
  };
  bool changed = true;
  while (changed) {
    changed = false;
    for (size_t j = 0; j < m.size(); ++j) {
      for (size_t k = 0; k < m.size(); ++k) {
        // Dropping a rectangle shortens the list in the middle of this loop, so j may have fallen
        // off its end.
        if (k == j || j >= m.size()) continue;
        // Works on copies, since push_back may move the storage and the cuts change m[j].
        DirtyRect a = m[j];
        const DirtyRect b = m[k];
        const bool x_overlap = overlap(a.x1, a.x2, b.x1, b.x2);
        const bool y_overlap = overlap(a.y1, a.y2, b.y1, b.y2);
        if (a.x1 <= b.x1 && a.y1 <= b.y1 && a.x2 >= b.x2 && a.y2 >= b.y2) {
          // The last rectangle fills the hole, so it is passed over for this j; setting changed
          // brings another round that looks at it.
          m[k] = m.back();
          m.pop_back();
        } else if (a.y1 < b.y1 && b.y1 <= a.y2 && x_overlap) {
          // With a on rows 0 to 9 and b starting at row 5, rows 5 to 9 go to the end of the list
          // and a keeps 0 to 4. The other three cuts work alike for the left, bottom and right
          // edges of b.
          m.push_back({a.x1, b.y1, a.x2, a.y2});
          m[j].y2 = b.y1 - 1;
        } else if (a.x1 < b.x1 && b.x1 <= a.x2 && y_overlap) {
          m.push_back({b.x1, a.y1, a.x2, a.y2});
          m[j].x2 = b.x1 - 1;
        } else if (a.y1 <= b.y2 && b.y2 < a.y2 && x_overlap) {
          m.push_back({a.x1, a.y1, a.x2, b.y2});
          m[j].y1 = b.y2 + 1;
        } else if (a.x1 <= b.x2 && b.x2 < a.x2 && y_overlap) {
          m.push_back({a.x1, a.y1, b.x2, a.y2});
          m[j].x1 = b.x2 + 1;
        } else {
          continue;
        }
        changed = true;
      }
    }
  }
  return m;
}

// Frames' worth of sprite-sized areas, many overlapping, now and then one
// with its corners swapped: the same list as the pair-by-pair rules.
TEST(DirtyRects, MergeGivesTheListOfThePairByPairRules) {
  std::srand(777);
  for (int round = 0; round < 400; ++round) {
    std::vector<DirtyRect> previous, current, all;
    const int count = 1 + std::rand() % 70;
    for (int i = 0; i < count; ++i) {
      const int x = std::rand() % 780, y = std::rand() % 580;
      DirtyRect r{x, y, x + 8 + std::rand() % 40, y + 8 + std::rand() % 40};
      // About one in 25 gets x1 greater than x2, so both versions must also agree on ranges that
      // run backwards.
      if (std::rand() % 25 == 0) std::swap(r.x1, r.x2);
      (i < count / 2 ? previous : current).push_back(r);
    }
    // The previous frame comes first, as in merged_of; another order would give a different list.
    all = previous;
    all.insert(all.end(), current.begin(), current.end());
    ASSERT_TRUE(same(merged_of(previous, current), reference_merge(all))) << "round " << round;
  }
}

}  // namespace
