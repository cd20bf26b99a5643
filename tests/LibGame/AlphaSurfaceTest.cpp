/*
 * Checks the alpha plane of AlphaSurface: how alignment sets the pitch, what a refused Create
 * leaves behind, and how rows are addressed when the plane is stored bottom-up.
 */
#include <gtest/gtest.h>

#include "LibGame/AlphaSurface.h"

namespace {

TEST(AlphaSurfaceTest, EmptyPlaneRefusesFillAndClear) {
  AlphaSurface a;
  EXPECT_FALSE(a.Fill(1));
  EXPECT_FALSE(a.Clear());
  EXPECT_FALSE(a.Create(0, 4, 1, false));
  EXPECT_FALSE(a.Create(4, 0, 1, false));
  EXPECT_EQ(a.GetPlane(), nullptr);
}

TEST(AlphaSurfaceTest, BadAlignmentKeepsTheOldPlane) {
  AlphaSurface a;
  ASSERT_TRUE(a.Create(5, 2, 4, false));
  u8* plane = a.GetPlane();
  EXPECT_EQ(a.GetPitch(), 8);
  EXPECT_FALSE(a.Create(7, 7, 3, false));
  EXPECT_EQ(a.GetPlane(), plane);
  EXPECT_EQ(a.GetWidth(), 5u);
  EXPECT_EQ(a.GetPitch(), 8);
  // Alignment 0 means no padding, so the pitch is the width, while alignment 4 rounded 5 up to 8.
  ASSERT_TRUE(a.Create(5, 2, 0, false));
  EXPECT_EQ(a.GetPitch(), 5);
}

TEST(AlphaSurfaceTest, BottomUpRowsRunBackwardsFromTheLastRow) {
  AlphaSurface a;
  ASSERT_TRUE(a.Create(3, 4, 4, true));
  EXPECT_EQ(a.GetPitch(), -4);
  ASSERT_TRUE(a.Clear());
  // The top row starts at plane - (height - 1) * pitch.
  EXPECT_EQ(a.GetTopRow(), a.GetPlane() + 12);
  ASSERT_TRUE(a.Fill(0x1AB));
  // Fill keeps the low byte of 0x1AB and skips the padding: each fourth byte still holds the 0
  // from Clear.
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(a.GetPlane()[i], (i % 4) < 3 ? 0xAB : 0) << i;
  a.GetRow(0)[0] = 1;  // top row
  a.GetRow(3)[0] = 4;  // bottom row
  EXPECT_EQ(a.GetPlane()[12], 1);
  EXPECT_EQ(a.GetPlane()[0], 4);
  a.Release();
  EXPECT_EQ(a.GetPitch(), 0);
  EXPECT_EQ(a.GetHeight(), 0u);
}

}  // namespace
