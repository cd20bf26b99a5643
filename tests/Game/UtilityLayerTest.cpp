/*
 * Checks three small helpers against fixed expectations: cursor moves in a partly filled grid, the
 * face display that follows the save kind, and dimming and copying of surfaces. The grid moves are
 * fed from one table of cases. The face check reads shared state, so its test installs a provider
 * and takes it out again. The surface tests share a fixture that sets up the screen and display
 * format first, because pixels are compared in the display's own format.
 */
#include <gtest/gtest.h>

#include "Game/FaceDisplay.h"
#include "Game/GridCursor.h"
#include "Game/SurfaceUtility.h"
#include "Game/SystemOption/SystemInf.h"
#include "Platform/System.h"
#include "support/SurfacePixel.h"

namespace {

// Up and down stay in the column, left and right in the row, and a wrap lands on a cell that holds
// an item. With 13 items in rows of 5, column 4 ends at index 9, so up from 4 gives 9 and not 14;
// left from 10 gives 12, the end of the short row.
TEST(GridCursorTest, MovesWrapInsideRowsAndColumns) {
  enum Dir { L, R, U, D };
  struct Case {
    u32 count, cols, rows, index;
    Dir dir;
    u32 expected;
  };
  const Case cases[] = {
      // Full grid of 15 in 5 x 3.
      {15, 5, 3, 0, L, 4}, {15, 5, 3, 4, R, 0}, {15, 5, 3, 2, U, 12}, {15, 5, 3, 12, D, 2},
      {15, 5, 3, 7, L, 6}, {15, 5, 3, 7, R, 8}, {15, 5, 3, 7, U, 2}, {15, 5, 3, 7, D, 12},
      // 13 items: the last row holds 10, 11, 12.
      {13, 5, 3, 4, U, 9}, {13, 5, 3, 10, L, 12}, {13, 5, 3, 12, R, 10}, {13, 5, 3, 9, D, 4},
      {13, 5, 3, 2, U, 12}, {13, 5, 3, 12, D, 2}, {13, 5, 3, 3, U, 8},
      // No columns, rows or items: unchanged.
      {0, 5, 3, 7, L, 7}, {13, 0, 3, 7, R, 7}, {13, 0, 3, 7, U, 7}, {0, 5, 3, 7, D, 7}, {13, 5, 0, 7, D, 7},
      // One row and one column.
      {4, 4, 1, 0, U, 0}, {4, 4, 1, 3, D, 3}, {3, 1, 3, 0, U, 2}, {3, 1, 3, 2, D, 0}, {3, 1, 3, 1, L, 1},
  };
  for (const Case& c : cases) {
    u32 got = 0;
    switch (c.dir) {
      case L: got = GridMoveLeft(c.count, c.cols, c.rows, c.index); break;
      case R: got = GridMoveRight(c.count, c.cols, c.rows, c.index); break;
      case U: got = GridMoveUp(c.count, c.cols, c.rows, c.index); break;
      case D: got = GridMoveDown(c.count, c.cols, c.rows, c.index); break;
    }
    EXPECT_EQ(got, c.expected) << c.count << " items, " << c.cols << "x" << c.rows << ", from " << c.index
                               << " dir " << c.dir;
  }
}

class FixedSaveKind : public SaveKindProvider {
 public:
  i32 SaveKind() override { return kind; }
  i32 kind = -1;
};

TEST(FaceDisplayTest, FollowsTheBitOfTheSaveKind) {
  FixedSaveKind provider;
  GetFaceDisplayState().saveKind.Set(&provider);
  // 0x05 has bits 0 and 2 set, so kinds 0 and 2 show the face; -1 stands for no bit and gives
  // false.
  GetSystemInf().SetFaceShowFlags(0x05);
  const struct {
    i32 kind;
    bool shown;
  } cases[] = {{-1, false}, {0, true}, {1, false}, {2, true}, {3, false}};
  for (auto c : cases) {
    provider.kind = c.kind;
    EXPECT_EQ(IsFaceEnabledForCurrent(), c.shown) << c.kind;
  }
  // The provider is a local object and the state outlives this test, so the pointer must be taken
  // out here.
  GetFaceDisplayState().saveKind.Set(nullptr);
  EXPECT_FALSE(IsFaceEnabledForCurrent());  // no scene state yet
}

}  // namespace

namespace {

class SurfaceUtilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CDD::Init(nullptr));
    ASSERT_TRUE(screen.CreatePrimarySurface(0));
    ASSERT_TRUE(CDDS::SetupDisplayFormat());
  }
  void TearDown() override {
    a.Release();
    b.Release();
    screen.Release();
  }
  CDDS screen, a, b;
};

TEST_F(SurfaceUtilityTest, DimMultipliesByC8) {
  ASSERT_TRUE(a.CreateSurface(16, 8, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  // For the first channel 100 x 200 = 20000, and 20000 >> 8 = 78 with the remainder dropped.
  ASSERT_TRUE(a.ClsColor(RGB(100, 200, 50), nullptr));
  ASSERT_TRUE(DimSurface(&a));
  // (c * 200) >> 8 per channel.
  EXPECT_EQ(fixture::SurfacePixel(a, 0, 0), CDD::RgbToPixel(RGB(78, 156, 39)));
  EXPECT_EQ(fixture::SurfacePixel(a, 15, 7), CDD::RgbToPixel(RGB(78, 156, 39)));
}

TEST_F(SurfaceUtilityTest, CopyTakesPixelsAlphaAndMosaicAreas) {
  ASSERT_TRUE(a.CreateSurface(16, 8, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  ASSERT_TRUE(b.CreateSurface(16, 8, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  ASSERT_EQ(a.GetMosaicAreas().Create(4, 16, 8), MosaicAreaEs::kOk);
  ASSERT_EQ(b.GetMosaicAreas().Create(4, 16, 8), MosaicAreaEs::kOk);
  ASSERT_TRUE(a.CreateAlpha(4));
  ASSERT_TRUE(b.CreateAlpha(4));
  a.FillAlpha(0x33);
  b.FillAlpha(0);
  Rect left{0, 0, 8, 8};
  ASSERT_TRUE(a.ClsColor(RGB(1, 2, 3), nullptr));
  ASSERT_TRUE(a.ClsColor(RGB(9, 8, 7), &left));
  MosaicArea area{1, 2, 2, 4, 4};
  ASSERT_EQ(a.GetMosaicAreas().AddArea(&area), MosaicAreaEs::kOk);
  ASSERT_TRUE(CopySurface(&b, &a));
  EXPECT_EQ(fixture::SurfacePixel(b, 3, 3), CDD::RgbToPixel(RGB(9, 8, 7)));
  EXPECT_EQ(fixture::SurfacePixel(b, 12, 3), CDD::RgbToPixel(RGB(1, 2, 3)));
  // Row 7, column 15 is the far corner; rows are stepped by the alpha pitch, which need not equal
  // the width.
  EXPECT_EQ(b.GetAlpha()[7 * b.GetAlphaPitch() + 15], 0x33);
  EXPECT_EQ(b.GetMosaicAreas().GetCount(), 1u);
  // Copying a surface onto itself succeeds and neither drops nor doubles its mosaic area.
  EXPECT_TRUE(CopySurface(&a, &a));
  EXPECT_EQ(a.GetMosaicAreas().GetCount(), 1u);
}

}  // namespace
