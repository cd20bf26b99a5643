/*
 * Exercises the linked list of mosaic areas: which calls it refuses, which areas it keeps for its
 * size, and how copying, translating and swapping treat content and order. A list has to be
 * created with a size before it takes areas. The order tests add areas to one list, derive others
 * from it, and read the nodes back as a plain vector to compare positions.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LibDx/MosaicAreaEs.h"

namespace {

// Copies the areas out in list order. The walk stops at null or at the End node, which carries no
// area of its own.
std::vector<MosaicArea> Areas(const MosaicAreaEs& list) {
  std::vector<MosaicArea> out;
  for (const MosaicAreaNode* n = list.First(); n && n != list.End(); n = n->next) out.push_back(n->area);
  return out;
}

TEST(MosaicAreaEsTest, NotCreatedListRefusesAndCounts) {
  MosaicAreaEs list;
  MosaicArea a{1, 0, 0, 4, 4};
  EXPECT_EQ(list.AddArea(&a), MosaicAreaEs::kNotCreated);
  EXPECT_EQ(list.GetCount(), 0u);
  // Clearing a list that was never created must do no harm; Create still works after it.
  list.Clear();
  EXPECT_EQ(list.Create(0, -1, 5), MosaicAreaEs::kBadArgument);
  ASSERT_EQ(list.Create(0, 10, 10), MosaicAreaEs::kOk);
  EXPECT_EQ(list.AddArea(nullptr), MosaicAreaEs::kBadArgument);
  EXPECT_EQ(list.SetSize(-1, 0), MosaicAreaEs::kBadArgument);
  EXPECT_EQ(list.GetSize(nullptr, nullptr), MosaicAreaEs::kBadArgument);
}

// Kind 0 is a centre with half extents, kind 1 a top left corner with a size. An area is skipped
// when its right or bottom edge is at 0 or below, or its left or top lies past the size. AddArea
// reports kOk either way, so the count is what tells them apart.
TEST(MosaicAreaEsTest, AreasOutsideTheSizeAreSkipped) {
  MosaicAreaEs list;
  ASSERT_EQ(list.Create(0, 100, 50), MosaicAreaEs::kOk);
  const struct {
    MosaicArea area;
    bool kept;
  } cases[] = {
      {{0, -5, -5, 4, 4}, false},   // right -1
      {{0, -5, 10, 5, 4}, false},   // right 0
      {{0, -5, 10, 6, 4}, true},    // right 1
      {{1, 100, 10, 5, 5}, true},   // left equals the width: still kept
      {{1, 101, 10, 5, 5}, false},  // left past the width
      {{1, 0, 51, 5, 5}, false},
      {{1, 0, -5, 5, 5}, false},  // bottom 0
      {{2, 10, 10, 5, 5}, false},  // other kinds have no extent
      {{7, 10, 10, 5, 5}, false},
  };
  for (const auto& c : cases) {
    const u32 before = list.GetCount();
    EXPECT_EQ(list.AddArea(&c.area), MosaicAreaEs::kOk);
    EXPECT_EQ(list.GetCount(), before + (c.kept ? 1 : 0)) << int(c.area.kind) << " " << c.area.a << "," << c.area.b;
  }
  // A clip whose right edge equals an area's left rejects it.
  MosaicArea edge{1, 100, 10, 5, 5};
  Rect clip{0, 0, 100, 50};
  // The clip test is stricter than the size test: left 100 against a right edge of 100 is outside
  // here, yet kept above.
  EXPECT_TRUE(IsMosaicAreaOutside(&edge, &clip));
  EXPECT_FALSE(IsMosaicAreaOutside(&edge, nullptr));
}

TEST(MosaicAreaEsTest, CopySwapTranslateKeepOrder) {
  MosaicAreaEs a, b;
  ASSERT_EQ(a.Create(2, 800, 600), MosaicAreaEs::kOk);
  ASSERT_EQ(b.Create(0, 800, 600), MosaicAreaEs::kOk);
  const MosaicArea first{0, 100, 100, 10, 10}, second{1, 200, 200, 20, 20}, third{0, 700, 500, 5, 5};
  for (const MosaicArea* m : {&first, &second, &third}) ASSERT_EQ(a.AddArea(m), MosaicAreaEs::kOk);
  EXPECT_EQ(a.Copy(&a, nullptr), MosaicAreaEs::kBadArgument);
  EXPECT_EQ(a.GetCount(), 3u);

  Rect clip{0, 0, 400, 300};
  // The third area, around 700,500, lies beyond the clip and is left behind.
  ASSERT_EQ(b.Copy(&a, &clip), MosaicAreaEs::kOk);
  auto copied = Areas(b);
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_EQ(copied[0].a, 100);
  EXPECT_EQ(copied[1].kind, 1);

  // Removing into the pool and adding again reuses nodes; the order is kept.
  a.RemoveNode(a.First());
  EXPECT_EQ(a.GetCount(), 2u);
  // The area comes back at the tail, so the order is now second, third, first.
  ASSERT_EQ(a.AddArea(&first), MosaicAreaEs::kOk);
  auto reordered = Areas(a);
  ASSERT_EQ(reordered.size(), 3u);
  EXPECT_EQ(reordered[0].a, 200);
  EXPECT_EQ(reordered[2].a, 100);

  MosaicAreaEs moved;
  ASSERT_EQ(moved.Create(0, 800, 600), MosaicAreaEs::kOk);
  // Offsets are added to the centre while the extents stay: 700,500 becomes 710,480, and 100
  // becomes 110.
  ASSERT_TRUE(MosaicAreaEs::AddTranslated(&moved, &a, nullptr, 10, -20));
  auto translated = Areas(moved);
  ASSERT_EQ(translated.size(), 2u);  // the kind-1 area is not carried over
  EXPECT_EQ(translated[0].a, 710);
  EXPECT_EQ(translated[0].b, 480);
  EXPECT_EQ(translated[1].a, 110);
  EXPECT_EQ(translated[1].c, 10);

  ASSERT_TRUE(moved.Swap(&b));
  EXPECT_EQ(moved.GetCount(), 2u);
  EXPECT_EQ(Areas(b)[0].a, 710);
  EXPECT_FALSE(b.Swap(nullptr));

  MosaicAreaEs empty;
  // The source was never created, so the copy fails, and the target still loses its former areas.
  EXPECT_EQ(b.Copy(&empty, nullptr), MosaicAreaEs::kNotCreated);
  EXPECT_EQ(b.GetCount(), 0u);
}

}  // namespace
