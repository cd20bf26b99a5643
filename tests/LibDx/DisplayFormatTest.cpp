/*
 * Checks how the display's pixel layout shapes colour conversion and new surfaces, and how the
 * users of the shared device keep it alive. The parameterised test walks a table of layouts: it
 * drops the device, selects a layout, then compares the derived channel data, converted colours
 * and a cleared surface with the table. The device tests set up their own starting point by
 * releasing or creating the device, since it is state shared through static calls.
 */
#include <gtest/gtest.h>

#include "SurfaceFixture.h"

namespace {

// `expected` runs in the order positions, maxima, reductions. A reduction is the number of low
// bits an 8-bit channel loses: 3 for a 5-bit channel, 2 for a 6-bit one, 0 at 24 and 32 bits.
struct FormatCase {
  plat::PixelLayout layout;
  u32 bits;
  DisplayFormatInfo expected;
  u32 white, red, green, blue, odd;  // odd: RGB(0x17, 0x2B, 0x0E), low bits dropped
};

const FormatCase kFormats[] = {
    {plat::PixelLayout::Rgb565, 16, {11, 5, 0, 31, 63, 31, 3, 2, 3}, 65535, 63488, 0x07E0, 0x001F,
     (0x17u >> 3) << 11 | (0x2Bu >> 2) << 5 | (0x0Eu >> 3)},
    {plat::PixelLayout::Rgb555, 16, {10, 5, 0, 31, 31, 31, 3, 3, 3}, 32767, 0x7C00, 0x03E0, 0x001F,
     (0x17u >> 3) << 10 | (0x2Bu >> 3) << 5 | (0x0Eu >> 3)},
    {plat::PixelLayout::Bgr24, 24, {16, 8, 0, 255, 255, 255, 0, 0, 0}, 16777215, 0xFF0000, 0x00FF00, 0x0000FF, 0x172B0E},
    {plat::PixelLayout::Bgrx32, 32, {16, 8, 0, 255, 255, 255, 0, 0, 0}, 16777215, 0xFF0000, 0x00FF00, 0x0000FF, 0x172B0E},
};

class DisplayFormatTest : public SurfaceTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(DisplayFormatTest, FormatAndColourConversion) {
  const FormatCase& c = GetParam();
  CDD::ReleaseDevice();
  // Blanked first, so that values left by the previous layout cannot satisfy the checks below.
  DisplayFormat() = {};
  UseLayout(c.layout);
  const DisplayFormatInfo& f = DisplayFormat();
  EXPECT_EQ(f.redPos, c.expected.redPos);
  EXPECT_EQ(f.greenPos, c.expected.greenPos);
  EXPECT_EQ(f.bluePos, c.expected.bluePos);
  EXPECT_EQ(f.redMax, c.expected.redMax);
  EXPECT_EQ(f.greenMax, c.expected.greenMax);
  EXPECT_EQ(f.blueMax, c.expected.blueMax);
  EXPECT_EQ(f.redReduce, c.expected.redReduce);
  EXPECT_EQ(f.greenReduce, c.expected.greenReduce);
  EXPECT_EQ(f.blueReduce, c.expected.blueReduce);

  EXPECT_EQ(CDD::RgbToPixel(RGB(255, 255, 255)), c.white);
  EXPECT_EQ(CDD::RgbToPixel(RGB(255, 0, 0)), c.red);
  EXPECT_EQ(CDD::RgbToPixel(RGB(0, 255, 0)), c.green);
  EXPECT_EQ(CDD::RgbToPixel(RGB(0, 0, 255)), c.blue);
  // In 5-6-5 this is 2 << 11 | 10 << 5 | 1 = 0x1141; in 5-5-5 green drops to 5 and gives 0x08A1.
  EXPECT_EQ(CDD::RgbToPixel(RGB(0x17, 0x2B, 0x0E)), c.odd);
  // Truncation, never rounding: 7 is below one step of a 5-bit channel.
  if (c.bits == 16) {
    EXPECT_EQ(CDD::RgbToPixel(RGB(7, 3, 7)), 0u);
  }

  // Surfaces take the display's format, and ClsColor stores the converted pixel.
  CDDS s;
  ASSERT_TRUE(s.CreateSurface(3, 2, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  DDPixelFormat pf{};
  ASSERT_TRUE(s.GetPixelFormat(&pf));
  EXPECT_EQ(pf.rgbBitCount, c.bits);
  ASSERT_TRUE(s.ClsColor(RGB(0x17, 0x2B, 0x0E), nullptr));
  // The last pixel of the 3 by 2 surface, so the clear has to reach the far corner.
  EXPECT_EQ(PixelAt(s, 2, 1), c.odd);
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, DisplayFormatTest, ::testing::ValuesIn(kFormats));

TEST(DisplayDeviceTest, FlipGdiAndMessageBoxWithoutDevice) {
  CDD::ReleaseDevice();
  EXPECT_TRUE(CDD::FlipGDI());
  EXPECT_EQ(CDD::MsgBox(nullptr, plat::MB_OK, "caption", "value %d", 5), plat::IDOK);
}

TEST(DisplayDeviceTest, LastUserReleasesDeviceOnce) {
  ASSERT_TRUE(CDD::Init(nullptr));
  const u32 before = CDD::GetUserCount();
  {
    CDDS a;
    {
      CDDS b;
      EXPECT_EQ(CDD::GetUserCount(), before + 2);
    }
    EXPECT_EQ(CDD::GetUserCount(), before + 1);
    EXPECT_NE(CDD::HasDevice(), false);
  }
  EXPECT_EQ(CDD::GetUserCount(), before);
  // Users that existed before this test keep the device, so its release can be checked only when
  // there were none.
  if (before == 0) {
    EXPECT_EQ(CDD::HasDevice(), false);
  }
  // Releasing again (shut-down after the last user went) is harmless.
  CDD::ReleaseDevice();
  CDD::ReleaseDevice();
  EXPECT_EQ(CDD::HasDevice(), false);
  // A surface object without a device fails to create, it does not crash.
  CDDS c;
  EXPECT_FALSE(c.CreateSurface(4, 4, 0, kNoColorKey));
}

}  // namespace
