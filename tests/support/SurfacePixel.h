// Reads one pixel of a surface in a test: the low three bytes at (x, y),
// little-endian, through a one-pixel lock.
#pragma once
#include <gtest/gtest.h>

#include "LibApp/Types.h"
#include "LibDx/DDS.h"

namespace fixture {

inline u32 SurfacePixel(CDDS& s, i32 x, i32 y) {
  u8* bits;
  i32 pitch;
  Rect r{x, y, x + 1, y + 1};
  EXPECT_TRUE(s.Lock(&bits, &pitch, &r));
  u32 v = bits[0] | bits[1] << 8 | bits[2] << 16;
  s.Unlock(&r);
  return v;
}

}  // namespace fixture
