#include "Platform/FrameMapping.h"

#include <gtest/gtest.h>

#include "Platform/GamePad.h"

TEST(FrameMapping, WindowToFrame) {
  struct Case {
    int32_t areaW, areaH;
    bool full;
    int32_t x, y;
    int32_t fx, fy;
  } cases[] = {
      {800, 600, false, 0, 0, 0, 0},
      {800, 600, false, 799, 599, 799, 599},
      {800, 600, false, -3, 650, -3, 650},       // windowed: one to one, also outside
      {1024, 768, false, 10, 10, 10, 10},       // a larger drawing area, windowed: no scaling
      {1600, 1200, true, 1599, 1199, 799, 599},  // 2x, no bars
      {1600, 1200, true, 1, 1, 0, 0},
      {1920, 1080, true, 240, 0, 0, 0},          // 1440x1080 centred: bars of 240 left and right
      {1920, 1080, true, 1679, 1079, 799, 599},
      {1920, 1080, true, 239, 540, -1, 300},     // on the left bar
      {1920, 1080, true, 1680, 540, 800, 300},   // on the right bar
      {1280, 1024, true, 0, 32, 0, 0},           // 5:4: 1280x960 with bars of 32 above and below
      {1280, 1024, true, 640, 31, 400, -1},
      {1280, 1024, true, 1279, 991, 799, 599},
  };
  for (const Case& c : cases) {
    const plat::FrameViewport v = plat::ComputeFrameViewport(c.areaW, c.areaH, 800, 600, c.full);
    int32_t fx = 0, fy = 0;
    plat::MapWindowToFrame(v, c.x, c.y, &fx, &fy);
    EXPECT_EQ(fx, c.fx) << c.areaW << "x" << c.areaH << " at " << c.x << "," << c.y;
    EXPECT_EQ(fy, c.fy) << c.areaW << "x" << c.areaH << " at " << c.x << "," << c.y;
  }
  // A degenerate area falls back to one to one.
  const plat::FrameViewport tiny = plat::ComputeFrameViewport(0, 0, 800, 600, true);
  int32_t fx = 0, fy = 0;
  plat::MapWindowToFrame(tiny, 5, 6, &fx, &fy);
  EXPECT_EQ(fx, 5);
  EXPECT_EQ(fy, 6);
}

TEST(GamePad, AxisScaling) {
  struct Case {
    int32_t raw, scaled;
  } cases[] = {{0, 0}, {32767, 255}, {-32768, -256}, {16384, 128}, {16511, 128}, {16512, 129}, {-16512, -129}, {-16511, -128}};
  for (const Case& c : cases) EXPECT_EQ(plat::ScalePadAxis(c.raw), c.scaled) << c.raw;
}
