// A drawing device in a chosen display layout with its display format set up,
// released again after the test.
#pragma once
#include <gtest/gtest.h>

#include "LibDx/DDS.h"
#include "Platform/System.h"

class SurfaceTest : public ::testing::Test {
 protected:
  void UseLayout(plat::PixelLayout layout) {
    plat::Sys().SetDisplayLayout(layout);
    ASSERT_TRUE(CDD::Init(nullptr));
    ASSERT_TRUE(screen_.CreatePrimarySurface(0));
    ASSERT_TRUE(CDDS::SetupDisplayFormat());
    screen_.Release();
  }
  void SetUp() override { UseLayout(plat::PixelLayout::Bgrx32); }
  void TearDown() override {
    screen_.Release();
    CDD::ReleaseDevice();
    plat::Sys().SetDisplayLayout(plat::PixelLayout::Bgrx32);
    plat::Sys().SetPitchPadding(0);
    plat::Sys().SetRestoreFailure(false);
  }
  // Also keeps the device's user count above 0 as the program's own screen
  // surfaces do: the last surface object to go releases the device.
  CDDS screen_;

  // Pixel value at (x, y) read through a lock.
  static u32 PixelAt(CDDS& s, i32 x, i32 y) {
    u8* bits;
    i32 pitch;
    u32 bpp;
    Rect r{x, y, x + 1, y + 1};
    EXPECT_TRUE(s.LockAndGetBitCount(&bits, &pitch, &bpp, &r));
    u32 v = 0;
    for (u32 i = 0; i < bpp / 8; ++i) v |= static_cast<u32>(bits[i]) << (8 * i);
    s.Unlock(&r);
    return v;
  }
};
