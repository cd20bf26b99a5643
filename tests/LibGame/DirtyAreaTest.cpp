/*
 * Checks DirtyArea, which keeps the changed parts of a screen as a set of rectangles that do not
 * overlap. Rectangles go in through AddRect and come out through GetDirtyRects; between the two
 * they are clipped, joined or cut into horizontal bands. When the nodes run out or everything is
 * covered, the area turns whole and the list is empty, so IsWhole has to be asked before the list
 * is used. Fixed cases come first, then random ones compared with a bitmap.
 */
#include "LibGame/DirtyArea.h"

#include <gtest/gtest.h>

#include <vector>

#include "LibApp/Random.h"

namespace {

std::vector<Rect> Rects(const DirtyArea& area) {
  // GetDirtyRects is given no buffer size, so the buffer must be large enough beforehand. The
  // result is then cut to the returned count.
  std::vector<Rect> out(area.GetSetCapacity() + 64);
  out.resize(GetDirtyRects(out.data(), &area));
  return out;
}

bool operator==(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class DirtyAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(area.Init(40, 40));
    ASSERT_TRUE(area.SetSizeXY(800, 600));
    EXPECT_TRUE(area.IsWhole());  // a new size is all dirty
    // Without this Clear each test would start whole, and added rectangles would not show in the
    // list.
    area.Clear();
  }
  // AddRect also returns true for rectangles that are empty or outside and change nothing.
  void Add(Rect r) { ASSERT_TRUE(area.AddRect(&r)); }
  DirtyArea area;
};

TEST_F(DirtyAreaTest, SplitAndJoinCases) {
  struct Case {
    const char* what;
    std::vector<Rect> added;
    std::vector<Rect> expected;
  };
  // In the overlap case the edges at y 10 and 20 cut the two squares into three bands: only the
  // first square above, both joined to 0..30 in the middle, only the second below.
  const Case cases[] = {
      {"stacked rows join", {{0, 0, 100, 10}, {0, 10, 100, 20}}, {{0, 0, 100, 20}}},
      {"touching sideways join", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
      {"apart sideways stay", {{0, 0, 10, 10}, {20, 0, 30, 10}}, {{0, 0, 10, 10}, {20, 0, 30, 10}}},
      {"inside changes nothing", {{10, 10, 50, 50}, {20, 20, 30, 30}}, {{10, 10, 50, 50}}},
      {"containing replaces", {{20, 20, 30, 30}, {10, 10, 50, 50}}, {{10, 10, 50, 50}}},
      {"overlap cut into bands",
       {{0, 0, 20, 20}, {10, 10, 30, 30}},
       {{0, 0, 20, 10}, {0, 10, 30, 20}, {10, 20, 30, 30}}},
      {"outside and empty ignored", {{900, 0, 1000, 10}, {5, 5, 5, 50}, {-20, -20, 0, 10}}, {}},
      {"clipped to the area", {{-10, 590, 20, 700}}, {{0, 590, 20, 600}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    area.Clear();
    for (const Rect& r : c.added) Add(r);
    EXPECT_FALSE(area.IsWhole());
    std::vector<Rect> got = Rects(area);
    ASSERT_EQ(got.size(), c.expected.size());
    // The order counts too: bands come from top to bottom, and pieces in one band from left to
    // right.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == c.expected[i]) << i;
  }
}

TEST_F(DirtyAreaTest, BoundsWholeAndOverflow) {
  Add({50, 60, 70, 80});
  // The bounds always start at the origin; only right and bottom follow the rectangles.
  EXPECT_TRUE(area.GetBounds() == (Rect{0, 0, 70, 80}));

  area.Clear();
  Add({0, 0, 800, 600});
  EXPECT_TRUE(area.IsWhole());
  // Covering the full screen makes the area whole without running out of nodes.
  EXPECT_FALSE(area.IsOverflow());
  EXPECT_TRUE(Rects(area).empty());
  EXPECT_TRUE(area.GetBounds() == (Rect{0, 0, 800, 600}));

  area.Clear();
  // The 5 x 5 squares run down a diagonal, 20 and 15 apart, so none touch and each stays a
  // rectangle of its own.
  for (i32 i = 0; i < 39; ++i) Add({i * 20, i * 15, i * 20 + 5, i * 15 + 5});
  EXPECT_FALSE(area.IsWhole());
  EXPECT_EQ(Rects(area).size(), 39u);
  // The fortieth separate rectangle is more than the area set up with 40 can hold, so it falls
  // back to whole.
  Add({790, 590, 795, 595});
  EXPECT_TRUE(area.IsWhole());
  EXPECT_TRUE(area.IsOverflow());
  EXPECT_TRUE(area.GetBounds() == (Rect{0, 0, 800, 600}));
  area.Clear();
  EXPECT_FALSE(area.IsWhole());
  EXPECT_FALSE(area.IsOverflow());
  EXPECT_TRUE(Rects(area).empty());
}

TEST_F(DirtyAreaTest, PendingListIsSharedAndCounted) {
  // Other live objects, such as the fixture's area, count as users too, so only differences from
  // this value are checked.
  u32 users = DirtyArea::GetPendingUserCount();
  {
    DirtyArea other;
    ASSERT_TRUE(other.Init(8, 8));
    EXPECT_EQ(DirtyArea::GetPendingUserCount(), users + 1);
    ASSERT_TRUE(other.Init(8, 8));  // again: still one use
    EXPECT_EQ(DirtyArea::GetPendingUserCount(), users + 1);
  }
  EXPECT_EQ(DirtyArea::GetPendingUserCount(), users);
  Size bad{-1, 10};
  EXPECT_FALSE(area.SetSize(&bad));
  EXPECT_FALSE(area.SetSize(nullptr));
}

// Random rectangles against a bitmap of the union: the set must cover it
// exactly, without overlap, sorted by top; running out of nodes gives whole.
TEST_F(DirtyAreaTest, MatchesBitmapOracle) {
  constexpr i32 W = 64, H = 48;
  // A fixed seed gives the same rectangles on each run, so a reported round can be repeated.
  SeedEngineRandom(12345);
  DirtyArea small;
  ASSERT_TRUE(small.Init(40, 40));
  int wholeSeen = 0, exactSeen = 0;
  for (int round = 0; round < 400; ++round) {
    ASSERT_TRUE(small.SetSizeXY(W, H));
    small.Clear();
    std::vector<u8> oracle(W * H, 0);
    int count = 1 + static_cast<int>(EngineRandom() % 12);
    i32 maxRight = 0, maxBottom = 0;
    for (int i = 0; i < count; ++i) {
      // Left runs from -8 to 71 on an area 64 wide, so some rectangles are clipped and some lie
      // fully outside. Widths start at 0, so empty ones occur as well.
      i32 l = static_cast<i32>(EngineRandom() % (W + 16)) - 8;
      i32 t = static_cast<i32>(EngineRandom() % (H + 16)) - 8;
      Rect r{l, t, l + static_cast<i32>(EngineRandom() % 30), t + static_cast<i32>(EngineRandom() % 24)};
      ASSERT_TRUE(small.AddRect(&r));
      for (i32 y = std::max(r.top, 0); y < std::min(r.bottom, H); ++y)
        for (i32 x = std::max(r.left, 0); x < std::min(r.right, W); ++x) oracle[y * W + x] = 1;
      // Only rectangles with a visible part extend the expected bounds; if there are none, the
      // bounds stay {0, 0, 0, 0}.
      if (std::max(r.left, 0) < std::min(r.right, W) && std::max(r.top, 0) < std::min(r.bottom, H)) {
        maxRight = std::max(maxRight, std::min(r.right, W));
        maxBottom = std::max(maxBottom, std::min(r.bottom, H));
      }
    }
    // A whole area has no list to compare, so only its bounds are checked.
    if (small.IsWhole()) {
      ++wholeSeen;
      EXPECT_TRUE(small.GetBounds() == (Rect{0, 0, W, H}));
      continue;
    }
    ++exactSeen;
    std::vector<Rect> got = Rects(small);
    std::vector<u8> cover(W * H, 0);
    for (size_t i = 0; i < got.size(); ++i) {
      const Rect& r = got[i];
      ASSERT_LT(r.left, r.right);
      ASSERT_LT(r.top, r.bottom);
      ASSERT_GE(r.left, 0);
      ASSERT_GE(r.top, 0);
      ASSERT_LE(r.right, W);
      ASSERT_LE(r.bottom, H);
      if (i > 0) { EXPECT_LE(got[i - 1].top, r.top) << "round " << round; }
      for (i32 y = r.top; y < r.bottom; ++y)
        for (i32 x = r.left; x < r.right; ++x) {
          // Each pixel may be covered once; a second hit means that two rectangles of the set
          // overlap.
          ASSERT_EQ(cover[y * W + x], 0) << "overlap in round " << round;
          cover[y * W + x] = 1;
        }
    }
    ASSERT_EQ(cover, oracle) << "round " << round;
    EXPECT_TRUE(small.GetBounds() == (Rect{0, 0, maxRight, maxBottom})) << "round " << round;
  }
  // Guards the test itself: if most rounds ended whole, the exact comparison above would hardly
  // have run.
  EXPECT_GT(exactSeen, 300);

  // Many small scattered rectangles exhaust a budget of 40.
  small.Clear();
  // The loop ends as soon as the area turns whole; 200 is only the limit on attempts.
  for (int i = 0; i < 200 && !small.IsWhole(); ++i) {
    Rect r{static_cast<i32>(EngineRandom() % W), static_cast<i32>(EngineRandom() % H), 0, 0};
    r.right = r.left + 1;
    r.bottom = r.top + 1;
    ASSERT_TRUE(small.AddRect(&r));
  }
  EXPECT_TRUE(small.IsWhole());
  EXPECT_TRUE(small.IsOverflow());
}

}  // namespace
