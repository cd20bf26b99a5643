// Save thumbnails: box-filtered shrinks of an 800x600 frame against averages
// worked by hand, the 16-bit format, the mosaic circles and the refusals.
#include <gtest/gtest.h>

#include "Game/SaveControl/CreateTumb.h"
#include "LibDx/DD.h"
#include "LibDx/MosaicAreaEs.h"
#include "StageFixture.h"

namespace {

class ThumbnailTest : public StageTest {
 protected:
  // Red x % 200, green y % 150, blue 17, in the 32-bit display format.
  void FillFrame(CDDS* frame) {
    ASSERT_TRUE(frame->CreateSurface(800, 600, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
    u8* bits;
    i32 pitch;
    ASSERT_TRUE(frame->Lock(&bits, &pitch, nullptr));
    for (i32 y = 0; y < 600; ++y)
      for (i32 x = 0; x < 800; ++x) {
        u8* p = bits + y * pitch + x * 4;
        p[0] = 17;
        p[1] = static_cast<u8>(y % 150);
        p[2] = static_cast<u8>(x % 200);
        p[3] = 0;
      }
    frame->Unlock(nullptr);
  }
  static u32 Rgb(u32 r, u32 g, u32 b) { return r << 16 | g << 8 | b; }
  u32 At(CDDS& s, i32 x, i32 y) { return PixelAt(s, x, y) & 0xFFFFFF; }
};

TEST_F(ThumbnailTest, BothThumbnailsAreBoxAveragesOfTheFrame) {
  CDDS frame, large, small;
  FillFrame(&frame);
  ASSERT_TRUE(CaptureThumbnails(&frame, &large, &small));
  ASSERT_EQ(large.GetWidth(), 400);
  ASSERT_EQ(large.GetHeight(), 300);
  ASSERT_EQ(small.GetWidth(), 100);
  ASSERT_EQ(small.GetHeight(), 75);
  // (20 + 21 + 20 + 21) / 4 = 20.5, truncated; green likewise.
  EXPECT_EQ(At(large, 10, 5), Rgb(20, 10, 17));
  // Red 198 and 199: 198; the next block wraps to 0 and 1: 0.
  EXPECT_EQ(At(large, 99, 0), Rgb(198, 0, 17));
  EXPECT_EQ(At(large, 100, 74), Rgb(0, 148, 17));
  EXPECT_EQ(At(large, 399, 299), Rgb(198, 148, 17));
  // The small one averages 4 x 4 of the large: red 80, 82, 84, 86 -> 83.
  EXPECT_EQ(At(small, 10, 5), Rgb(83, 43, 17));
  // Large red 192, 194, 196, 198: 195; green 144, 146, 148, 0: 109.
  EXPECT_EQ(At(small, 24, 18), Rgb(195, 109, 17));
  EXPECT_EQ(large.GetMosaicAreas().GetCount(), 0u);
}

TEST_F(ThumbnailTest, SixteenBitChannelsAverageTheirEightBitExpansions) {
  Start(plat::PixelLayout::Rgb565);
  CDDS src, dst;
  ASSERT_TRUE(src.CreateSurface(4, 2, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  ASSERT_TRUE(dst.CreateSurface(2, 1, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  u8* bits;
  i32 pitch;
  ASSERT_TRUE(src.Lock(&bits, &pitch, nullptr));
  // Left block: red 31, 30, 31, 30 (248, 240, 248, 240: 244, packed 30);
  // green 63 and 62 (252, 248: 250, packed 62); blue 1 and 0 (8, 0: 4, packed 0).
  const u16 left[4] = {u16(31 << 11 | 63 << 5 | 1), u16(30 << 11 | 62 << 5 | 0), u16(31 << 11 | 63 << 5 | 1),
                       u16(30 << 11 | 62 << 5 | 0)};
  for (int i = 0; i < 4; ++i) {
    u8* p = bits + (i / 2) * pitch + (i % 2) * 2;
    p[0] = static_cast<u8>(left[i]);
    p[1] = static_cast<u8>(left[i] >> 8);
    u8* q = p + 4;  // right block: all white
    q[0] = 0xFF;
    q[1] = 0xFF;
  }
  src.Unlock(nullptr);
  ASSERT_TRUE(ShrinkSurface(&dst, &src, 2));
  EXPECT_EQ(PixelAt(dst, 0, 0), static_cast<u32>(30 << 11 | 62 << 5 | 0));
  EXPECT_EQ(PixelAt(dst, 1, 0), 0xFFFFu);
}

TEST_F(ThumbnailTest, MosaicCirclesStayMosaicsAndMoveWithTheShrink) {
  CDDS frame, plain, large;
  FillFrame(&frame);
  ASSERT_TRUE(CreateTumb(&plain, 400, 300, &frame, nullptr, 10));
  MosaicArea area{0, 301, 201, 25, 25};
  ASSERT_EQ(frame.GetMosaicAreas().AddArea(&area), 0u);
  ASSERT_TRUE(CreateTumb(&large, 400, 300, &frame, &frame.GetMosaicAreas(), 10));
  // Outside the circle the plain shrink shows; inside, the 10 x 10 block
  // that holds (150, 100) is one colour.
  EXPECT_EQ(At(large, 10, 10), At(plain, 10, 10));
  EXPECT_EQ(At(large, 200, 150), At(plain, 200, 150));
  EXPECT_EQ(At(large, 150, 100), At(large, 152, 103));
  EXPECT_NE(At(large, 152, 103), At(plain, 152, 103));
  // Radius 12 at (150, 100): (150, 113) lies outside and keeps its pixel.
  EXPECT_EQ(At(large, 150, 113), At(plain, 150, 113));
  ASSERT_EQ(large.GetMosaicAreas().GetCount(), 1u);
  const MosaicArea& moved = large.GetMosaicAreas().First()->area;
  EXPECT_NEAR(moved.a, 150, 1);
  EXPECT_NEAR(moved.b, 100, 1);
}

TEST_F(ThumbnailTest, FactorZeroAndTooSmallSourcesLeaveTheThumbnailCleared) {
  CDDS src, dst;
  ASSERT_TRUE(src.CreateSurface(300, 200, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  src.Cls(0xFFFFFF, nullptr);
  ASSERT_TRUE(dst.CreateSurface(400, 300, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  EXPECT_FALSE(ShrinkSurface(&dst, &src, 0));
  // A source smaller than the thumbnail gives factor 0: cleared, refused.
  EXPECT_FALSE(CreateTumb(&dst, 400, 300, &src, nullptr, 10));
  EXPECT_EQ(At(dst, 0, 0), 0u);
  // 799 x 599 gives factor 1; the shrink is refused and the picture stays 0.
  CDDS odd;
  ASSERT_TRUE(odd.CreateSurface(799, 599, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  odd.Cls(0xFFFFFF, nullptr);
  CreateTumb(&dst, 400, 300, &odd, nullptr, 10);
  EXPECT_EQ(At(dst, 0, 0), 0u);
  EXPECT_EQ(At(dst, 399, 299), 0u);
  ShrinkParams none{};
  EXPECT_FALSE(ShrinkPixels(&none));
}

}  // namespace
