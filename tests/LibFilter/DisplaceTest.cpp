// Raster scroll, the sine table, map-driven displacement and the ripple.
#include "LibFilter/RasterScroll.h"
#include "LibFilter/Replace.h"
#include "LibFilter/SineTable.h"
#include "LibFilter/Zigzag.h"
#include "LibFilter/FilterTestKit.h"
#include "support/TraceCapture.h"

using namespace filter_test;

namespace {

class DisplaceTest : public FilterTest {
 protected:
  // Each pixel's colour names its position: (x * 16, y * 16, 40).
  static void Positions(CDDS& s) {
    for (i32 y = 0; y < s.GetHeight(); ++y)
      for (i32 x = 0; x < s.GetWidth(); ++x) Put(s, x, y, Rgb{x * 16, y * 16, 40});
  }
  static Rgb At(CDDS& s, i32 x, i32 y) { return Stored(s, Rgb{x * 16, y * 16, 40}); }
};

TEST(SineTableTest, QuarterTurnsAndEighth) {
  EXPECT_EQ(SineTable[0], 0);
  EXPECT_EQ(SineTable[256], 1 << 30);
  EXPECT_EQ(SineTable[512], 0);
  EXPECT_EQ(SineTable[768], -(1 << 30));
  EXPECT_EQ(SineTable[128], 759250124);  // 2^30 / sqrt(2), truncated
  EXPECT_EQ(SineTable[896], -759250124);
}

TEST(RasterOffsetsTest, SineOffsetsAndRefusals) {
  i32 out[6];
  ASSERT_TRUE(MakeRasterScrollOffsets(out, 6, 0, 16384, 10));
  const i32 want[] = {0, 10, 0, -10, 0, 10};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], want[i]) << i;
  EXPECT_TRUE(MakeRasterScrollOffsets(out, 0, 0, 1, 1));
  fixture::TraceCapture trace;
  EXPECT_FALSE(MakeRasterScrollOffsets(nullptr, 3, 0, 1, 1));
  EXPECT_FALSE(MakeRasterScrollOffsets(out, -1, 0, 1, 1));
  EXPECT_TRUE(trace.Contains(u8"error."));
}

TEST_F(DisplaceTest, RasterScrollMovesRowsAndFillsWithTheEdgePixel) {
  for (auto layout : kLayouts) {
    SCOPED_TRACE(LayoutName(layout));
    Use(layout);
    CDDS s, d;
    Make(s, 5, 6);
    Make(d, 5, 6);
    Positions(s);
    // Indexed by the source row: the rectangle starts at row 1.
    const i32 offsets[6] = {99, -3, 2, 0, 5, -40};
    const Rect r{0, 1, 5, 6};
    const i32 want[5][5] = {{3, 4, 4, 4, 4}, {0, 0, 0, 1, 2}, {0, 1, 2, 3, 4}, {0, 0, 0, 0, 0}, {4, 4, 4, 4, 4}};
    for (bool inPlace : {false, true}) {
      Positions(s);
      ASSERT_TRUE(FilterRasterScroll(inPlace ? nullptr : &d, nullptr, &s, &r, offsets));
      CDDS& o = inPlace ? s : d;
      for (i32 j = 0; j < 5; ++j)
        for (i32 x = 0; x < 5; ++x)
          EXPECT_EQ(Get(o, x, inPlace ? j + 1 : j), At(s, want[j][x], j + 1)) << inPlace << " " << x << "," << j;
    }
    fixture::TraceCapture trace;
    EXPECT_FALSE(FilterRasterScroll(nullptr, nullptr, &s, nullptr, nullptr));
  }
}

TEST_F(DisplaceTest, ReplaceDisplacesByTheMappedPhase) {
  for (auto layout : kLayouts) {
    SCOPED_TRACE(LayoutName(layout));
    Use(layout);
    CDDS s, d;
    Make(s, 6, 4);
    Make(d, 6, 4);
    Positions(s);
    const std::vector<u32> before = Colours(s);
    u8 map[4 * 8] = {};  // pitch 8
    ASSERT_TRUE(FilterReplace(nullptr, nullptr, &s, nullptr, map, 8, nullptr, 3 << 16, 3 << 16, 0));
    EXPECT_EQ(Colours(s), before);  // map of zeros
    for (u8& m : map) m = 64;
    ASSERT_TRUE(FilterReplace(nullptr, nullptr, &s, nullptr, map, 8, nullptr, 0, 0, 0));
    EXPECT_EQ(Colours(s), before);  // amplitudes 0

    // Value 64 is a quarter turn: the sine is 1.0, so x moves by 2 and y by -1;
    // outside the image each axis falls back on its own.
    map[8 * 1 + 1] = 0;  // this pixel stays
    ASSERT_TRUE(FilterReplace(&d, nullptr, &s, nullptr, map, 8, nullptr, 2 << 16, -(1 << 16), 0));
    for (i32 y = 0; y < 4; ++y)
      for (i32 x = 0; x < 6; ++x) {
        i32 sx = x + 2, sy = y - 1;
        if (sx >= 6) sx = x;
        if (sy < 0) sy = y;
        if (x == 1 && y == 1) sx = 1, sy = 1;
        EXPECT_EQ(Get(d, x, y), At(s, sx, sy)) << x << "," << y;
      }
    // A phase table and the phase: table value 0 for map value 64, phase a quarter turn.
    u8 table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<u8>(i);
    table[64] = 0;
    const Rect r{1, 1, 6, 4};  // the map is addressed from the rectangle
    map[8 * 1 + 1] = 64;
    ASSERT_TRUE(FilterReplace(nullptr, nullptr, &s, &r, map, 8, table, 1 << 16, 0, 16384));
    for (i32 y = 1; y < 4; ++y)
      for (i32 x = 1; x < 6; ++x) EXPECT_EQ(Get(s, x, y), At(s, x + 1 < 6 ? x + 1 : x, y)) << x << "," << y;

    fixture::TraceCapture trace;
    EXPECT_FALSE(FilterReplace(nullptr, nullptr, &s, nullptr, nullptr, 8, nullptr, 1, 1, 0));
    EXPECT_TRUE(trace.Contains(u8"Replace.cpp"));
  }
}

TEST_F(DisplaceTest, DirectionalReplaceFollowsTheDirectionMap) {
  for (auto layout : kLayouts) {
    SCOPED_TRACE(LayoutName(layout));
    Use(layout);
    CDDS s;
    Make(s, 5, 5);
    Positions(s);
    u8 map[5 * 5];
    for (u8& m : map) m = 64;  // sine 1.0 at phase 0
    i8 dirs[5 * 10];
    ASSERT_TRUE(MakeRadialDirectionMap(dirs, 10, 5, 5, 2, 2));
    // d = amplitude; displacement hi(dx x 1024 x d) = dx / 64 x amplitude / 65536 pixels.
    ASSERT_TRUE(FilterReplaceDirectional(nullptr, nullptr, &s, nullptr, map, 5, dirs, 10, 2 << 16, 0));
    // Right of the centre (64, 0): reads 2 further right, which is outside, so stays.
    EXPECT_EQ(Get(s, 3, 2), At(s, 3, 2));
    EXPECT_EQ(Get(s, 2, 2), At(s, 2, 2));  // the centre has no direction
    EXPECT_EQ(Get(s, 2, 1), At(s, 2, 1));  // (0, -64): reads row -1, outside
    EXPECT_EQ(Get(s, 1, 2), At(s, 1, 2));
    Positions(s);
    ASSERT_TRUE(FilterReplaceDirectional(nullptr, nullptr, &s, nullptr, map, 5, dirs, 10, 1 << 16, 0));
    EXPECT_EQ(Get(s, 3, 2), At(s, 4, 2));
    EXPECT_EQ(Get(s, 1, 2), At(s, 0, 2));
    EXPECT_EQ(Get(s, 2, 3), At(s, 2, 4));
    // (45, 45): 45 x 1024 x 65536 >> 32 = 0.
    EXPECT_EQ(Get(s, 3, 3), At(s, 3, 3));
    fixture::TraceCapture trace;
    EXPECT_FALSE(FilterReplaceDirectional(nullptr, nullptr, &s, nullptr, nullptr, 5, dirs, 10, 1, 0));
    EXPECT_FALSE(FilterReplaceDirectional(nullptr, nullptr, &s, nullptr, map, 5, nullptr, 10, 1, 0));
  }
}

TEST(RadialMapTest, UnitVectorsTimes64) {
  i8 m[5 * 12];
  ASSERT_TRUE(MakeRadialDirectionMap(m, 12, 5, 5, 2, 2));
  auto at = [&](int x, int y) { return std::pair<int, int>{m[y * 12 + 2 * x], m[y * 12 + 2 * x + 1]}; };
  EXPECT_EQ(at(4, 2), (std::pair{64, 0}));
  EXPECT_EQ(at(2, 0), (std::pair{0, -64}));
  EXPECT_EQ(at(3, 3), (std::pair{45, 45}));
  EXPECT_EQ(at(1, 1), (std::pair{-45, -45}));
  EXPECT_EQ(at(2, 2), (std::pair{0, 0}));
  fixture::TraceCapture trace;
  EXPECT_FALSE(MakeRadialDirectionMap(nullptr, 12, 5, 5, 0, 0));
  EXPECT_FALSE(MakeRadialDirectionMap(m, 12, 0, 5, 0, 0));
}

TEST_F(DisplaceTest, ZigzagRipplesWithDistance) {
  for (auto layout : kLayouts) {
    SCOPED_TRACE(LayoutName(layout));
    Use(layout);
    CDDS s, d;
    Make(s, 3, 6);
    Make(d, 3, 6);
    Positions(s);
    const std::vector<u32> before = Colours(s);
    ASSERT_TRUE(FilterZigzag(nullptr, nullptr, &s, nullptr, 1, 1, 0, 0, 12345, 999));
    EXPECT_EQ(Colours(s), before);
    // Centre (0, 0); frequency 2^22 puts distance 4 at a quarter turn (sine 1.0)
    // and distance 0 at 0; distance 2 at step 128 (sine 0.707).
    ASSERT_TRUE(FilterZigzag(&d, nullptr, &s, nullptr, 0, 0, 1 << 16, 2 << 16, 1 << 22, 0));
    EXPECT_EQ(Get(d, 0, 4), At(s, 1, 4));  // + (1, 2): row 6 is outside, so only x moves
    EXPECT_EQ(Get(d, 0, 0), At(s, 0, 0));
    EXPECT_EQ(Get(d, 0, 2), At(s, 0, 3));   // + (hi(65536 x 46340), hi(131072 x 46340)) = (0, 1)
  }
}

}  // namespace
