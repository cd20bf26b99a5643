// The calling frame (clipping, in place and separate destination, area lists)
// through the two simplest filters, at every display layout.
#include <functional>

#include "LibDx/BlendRows.h"
#include "LibFilter/Brightness.h"
#include "LibFilter/BrightnessInvert.h"
#include "LibFilter/GrayScale.h"
#include "LibFilter/HueSaturation.h"
#include "LibFilter/Monotone.h"
#include "LibFilter/Negative.h"
#include "LibFilter/RandomNoise.h"
#include "LibFilter/FilterTestKit.h"
#include "support/TraceCapture.h"

using namespace filter_test;

namespace {

// Runs the filters on small surfaces and compares the pixels read back with values worked out
// beforehand, mostly through the negative, whose result is easy to predict. Where a test picks a
// layout, Use() comes before Make(), because it releases the device and switches the layout the
// surfaces are created in. Expected colours mostly pass through Stored(), which cuts the low bits
// a 16-bit surface cannot hold, so one check serves every layout.
class FrameTest : public FilterTest {};

// Works on the 8-bit scale, so a 16-bit caller still has to cut the result: a stored red of 200
// gives 55, which Stored() turns into 48, the flipped 5-bit value 6 (31 - 25).
Rgb Neg(Rgb c) { return Rgb{255 - c.r, 255 - c.g, 255 - c.b}; }

TEST_F(FrameTest, NegativeTwiceRestoresEveryPixelAndByteThree) {
  for (auto layout : kLayouts) {
    SCOPED_TRACE(LayoutName(layout));
    Use(layout);
    CDDS s;
    Make(s, 7, 5);
    Pattern(s);
    const std::vector<u32> before = Snapshot(s);
    // Read before the filter runs, since the first call already overwrites s.
    const Rgb c0 = Get(s, 3, 2);
    ASSERT_TRUE(FilterNegative(nullptr, nullptr, &s, nullptr, nullptr));
    // 16-bit: the channel's bits flip, which is 255 - v on the expanded value minus the cut bits.
    EXPECT_EQ(Get(s, 3, 2), Stored(s, Neg(c0)));
    // Snapshot() goes row by row, so pixel (3, 2) of a surface 7 wide is entry 2 * 7 + 3.
    if (Bytes(s) == 4) { EXPECT_EQ(GetRaw(s, 3, 2) >> 24, before[2 * 7 + 3] >> 24); }
    ASSERT_TRUE(FilterNegative(&s, nullptr, &s, nullptr, nullptr));  // dst == src: in place
    // Raw values are compared, so bits outside the colour channels, such as bit 15 in 5-5-5, must
    // come back as well.
    EXPECT_EQ(Snapshot(s), before);
  }
}

TEST_F(FrameTest, SourceRectangleIsCutAndReported) {
  for (auto layout : kLayouts) {
    SCOPED_TRACE(LayoutName(layout));
    Use(layout);
    CDDS s;
    Make(s, 6, 4);
    Fill(s, Rgb{0, 0, 0});
    // No valid cut gives -9, so a field the filter fails to write shows up.
    Rect out{-9, -9, -9, -9};
    // Reaches past the 6 x 4 surface: right 10 is cut to 6 and bottom 10 to 4, which leaves 2 x 2
    // pixels to invert.
    const Rect part{4, 2, 10, 10};
    ASSERT_TRUE(FilterNegative(nullptr, &out, &s, &part, nullptr));
    EXPECT_EQ(out.left, 4);
    EXPECT_EQ(out.top, 2);
    EXPECT_EQ(out.right, 6);
    EXPECT_EQ(out.bottom, 4);
    for (i32 y = 0; y < 4; ++y)
      for (i32 x = 0; x < 6; ++x)
        EXPECT_EQ(Get(s, x, y), Stored(s, x >= 4 && y >= 2 ? Rgb{255, 255, 255} : Rgb{0, 0, 0})) << x << "," << y;

    const std::vector<u32> before = Snapshot(s);
    Rect untouched{-9, -9, -9, -9};
    // Right and bottom edges are exclusive, so a left edge of 6 on a surface 6 wide leaves
    // nothing. That counts as success, not failure.
    const Rect outside{6, 0, 9, 3};
    EXPECT_TRUE(FilterNegative(nullptr, &untouched, &s, &outside, nullptr));
    EXPECT_EQ(untouched.left, -9);  // not written for an empty rectangle
    EXPECT_EQ(Snapshot(s), before);
  }
}

TEST_F(FrameTest, SeparateDestinationReceivesTheCutRectangleAtItsTopLeft) {
  for (auto layout : kLayouts) {
    SCOPED_TRACE(LayoutName(layout));
    Use(layout);
    CDDS s, d;
    Make(s, 100, 100);
    Make(d, 50, 50);
    Pattern(s);
    Fill(d, Rgb{0, 0, 0});
    const std::vector<u32> srcBefore = Snapshot(s);
    Rect out{};
    // The destination's size also cuts the rectangle, in source coordinates: right becomes
    // min(100, 50) = 50, not 10 + 50. The result is 40 x 40 pixels.
    const Rect r{10, 10, 100, 100};
    ASSERT_TRUE(FilterNegative(&d, &out, &s, &r, nullptr));
    EXPECT_EQ(out.left, 10);
    EXPECT_EQ(out.top, 10);
    EXPECT_EQ(out.right, 50);
    EXPECT_EQ(out.bottom, 50);
    EXPECT_EQ(Snapshot(s), srcBefore);
    // The steps sample both sides of the cut: x = 39 is the last column written, while x = 42 and
    // y = 42 must still be black.
    for (i32 y = 0; y < 50; y += 7)
      for (i32 x = 0; x < 50; x += 3) {
        const Rgb want = x < 40 && y < 40 ? Stored(s, Neg(Get(s, 10 + x, 10 + y))) : Rgb{0, 0, 0};
        EXPECT_EQ(Get(d, x, y), want) << x << "," << y;
      }

    const std::vector<u32> dstBefore = Snapshot(d);
    // Lies inside the source but starts beyond the destination's 50 x 50, so the cut leaves it
    // empty and d stays as it was.
    const Rect beyond{60, 60, 90, 90};
    EXPECT_TRUE(FilterNegative(&d, nullptr, &s, &beyond, nullptr));
    EXPECT_EQ(Snapshot(d), dstBefore);
  }
}

TEST_F(FrameTest, AreaListLimitsTheWorkInPlaceAndToADestination) {
  for (auto layout : kLayouts) {
    SCOPED_TRACE(LayoutName(layout));
    Use(layout);
    CDDS s, d;
    Make(s, 8, 6);
    Make(d, 8, 6);
    Rect rects[2] = {{0, 0, 3, 2}, {5, 3, 20, 20}};
    const AreaList areas{2, {0, 0, 8, 6}, rects};
    const Rect r{1, 1, 8, 6};  // the processed rectangle; areas are in source coordinates
    // The pixels expected to change: the first area cut by r leaves x 1 to 2 at y 1, the second
    // leaves x 5 to 7 and y 3 to 5, 11 pixels in all.
    auto inArea = [&](i32 x, i32 y) {
      return x >= 1 && y >= 1 && x < 8 && y < 6 && ((x < 3 && y < 2) || (x >= 5 && y >= 3));
    };

    Fill(s, Rgb{0, 0, 0});
    ASSERT_TRUE(FilterNegative(nullptr, nullptr, &s, &r, &areas));
    for (i32 y = 0; y < 6; ++y)
      for (i32 x = 0; x < 8; ++x)
        EXPECT_EQ(Get(s, x, y), Stored(s, inArea(x, y) ? Rgb{255, 255, 255} : Rgb{0, 0, 0})) << x << "," << y;

    Fill(s, Rgb{0, 0, 0});
    // Differs from the black source, so a filter that copied pixels outside the areas would be
    // caught. The value 8 fits every layout without loss.
    Fill(d, Rgb{8, 8, 8});
    ASSERT_TRUE(FilterNegative(&d, nullptr, &s, &r, &areas));
    // The processed rectangle is 7 x 5, so the last column and row of d keep their fill: they
    // would map to source x = 8 or y = 6, which inArea rejects.
    for (i32 y = 0; y < 6; ++y)
      for (i32 x = 0; x < 8; ++x) {
        // Destination (i, j) holds the result for source (1 + i, 1 + j).
        const bool hit = inArea(x + 1, y + 1);
        EXPECT_EQ(Get(d, x, y), Stored(d, hit ? Rgb{255, 255, 255} : Rgb{8, 8, 8})) << x << "," << y;
      }

    // Covers column 0 only, while r starts at column 1, so the two never meet.
    Rect away[1] = {{0, 0, 1, 6}};
    const AreaList missing{1, {0, 0, 1, 6}, away};
    // A list with no areas means no work, unlike a null list pointer, which sets no limit.
    const AreaList none{0, {0, 0, 0, 0}, nullptr};
    const std::vector<u32> before = Snapshot(s);
    EXPECT_TRUE(FilterNegative(nullptr, nullptr, &s, &r, &missing));
    EXPECT_TRUE(FilterNegative(nullptr, nullptr, &s, &r, &none));
    EXPECT_EQ(Snapshot(s), before);
  }
}

TEST_F(FrameTest, NullSourceAndFailedLockAreTracedFailures) {
  CDDS s;
  Make(s, 4, 4);
  {
    fixture::TraceCapture trace;
    EXPECT_FALSE(FilterNegative(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(trace.Contains(u8"Negative.cpp"));
    EXPECT_TRUE(trace.Contains(u8"error."));
  }
  // The arguments are valid here, so the failure comes from the lock and not from the null check.
  s.GetSurface()->SetLost(true);
  {
    fixture::TraceCapture trace;
    EXPECT_FALSE(FilterBrightness(nullptr, nullptr, &s, nullptr, nullptr, 10));
    EXPECT_TRUE(trace.Contains(u8"Brightness.cpp"));
  }
  s.GetSurface()->SetLost(false);
}

struct BrightnessCase {
  plat::PixelLayout layout;
  // On the 8-bit scale, and may exceed a channel's range, as -300 does.
  i32 offset;
  Rgb in;
  Rgb want;  // 8-bit values with the channel's low bits zero
};

TEST_F(FrameTest, BrightnessAddsTheOffsetPerChannelWidth) {
  // The offset is cut to each channel's width before it is added: 4 is 0 for a 5-bit channel but 1
  // for 6-bit green, which reads back as 4. Sums stop at both ends, so green 1 - 2 gives 0.
  const BrightnessCase cases[] = {
      // 5-6-5: -8 lowers the 5-bit channels by 1 and green by 2.
      {plat::PixelLayout::Rgb565, -8, {128, 128, 128}, {120, 120, 120}},
      {plat::PixelLayout::Rgb565, -8, {8, 4, 8}, {0, 0, 0}},
      {plat::PixelLayout::Rgb565, 255, {0, 0, 0}, {248, 252, 248}},
      {plat::PixelLayout::Rgb565, 4, {0, 0, 0}, {0, 4, 0}},
      {plat::PixelLayout::Rgb555, -8, {128, 128, 128}, {120, 120, 120}},
      {plat::PixelLayout::Rgb555, 255, {16, 200, 0}, {248, 248, 248}},
      {plat::PixelLayout::Bgr24, -8, {128, 3, 255}, {120, 0, 247}},
      {plat::PixelLayout::Bgrx32, 100, {200, 0, 155}, {255, 100, 255}},
      {plat::PixelLayout::Bgrx32, -300, {200, 0, 255}, {0, 0, 0}},
      {plat::PixelLayout::Bgrx32, 0, {1, 2, 3}, {1, 2, 3}},
      {plat::PixelLayout::Rgb565, 0, {24, 36, 200}, {24, 36, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << LayoutName(c.layout) << " " << c.offset << " " << c.in);
    Use(c.layout);
    CDDS s, d;
    Make(s, 9, 3);  // wide enough for the vector path and its tail
    Make(d, 9, 3);
    Fill(s, c.in);
    // Pack() leaves byte 3 at zero, so a marker is set in the row's last pixel, where the tail is
    // handled.
    PutRaw(s, 8, 1, Pack(s, c.in) | (Bytes(s) == 4 ? 0x5A000000u : 0));
    // The separate destination goes first: it leaves s unchanged, so the run in place starts from
    // the same colours.
    ASSERT_TRUE(FilterBrightness(&d, nullptr, &s, nullptr, nullptr, c.offset));
    for (i32 x = 0; x < 9; ++x) EXPECT_EQ(Get(d, x, 2), c.want) << x;
    EXPECT_EQ(Get(s, 4, 2), Stored(s, c.in));
    ASSERT_TRUE(FilterBrightness(nullptr, nullptr, &s, nullptr, nullptr, c.offset));
    EXPECT_EQ(Get(s, 0, 0), c.want);
    EXPECT_EQ(Get(s, 8, 1), c.want);
    if (Bytes(s) == 4) { EXPECT_EQ(GetRaw(s, 8, 1) >> 24, 0x5Au); }  // byte 3 untouched
  }
}

// The point filters write bytes 0 to 2 only: a separate 32-bit destination
// keeps its own fourth byte, at every vector level, over rows wide enough for
// every vector step and a tail.
TEST_F(FrameTest, PointFiltersLeaveTheFourthByteOfASeparateDestination) {
  // Room for 256 entries of 4 bytes. The monotone lambda holds it by reference.
  u8 table[1024];
  for (int i = 0; i < 1024; ++i) table[i] = static_cast<u8>(i * 7);
  const std::pair<const char*, std::function<bool(CDDS*, CDDS*)>> filters[] = {
      {"negative", [](CDDS* d, CDDS* s) { return FilterNegative(d, nullptr, s, nullptr, nullptr); }},
      {"brighter", [](CDDS* d, CDDS* s) { return FilterBrightness(d, nullptr, s, nullptr, nullptr, 40); }},
      {"darker", [](CDDS* d, CDDS* s) { return FilterBrightness(d, nullptr, s, nullptr, nullptr, -40); }},
      {"hue", [](CDDS* d, CDDS* s) { return FilterHueSaturation(d, nullptr, s, nullptr, nullptr, 30, -60); }},
      {"invert", [](CDDS* d, CDDS* s) { return FilterBrightnessInvert(d, nullptr, s, nullptr, nullptr); }},
      {"gray", [](CDDS* d, CDDS* s) { return FilterGrayScale(d, nullptr, s, nullptr, nullptr); }},
      {"monotone", [&](CDDS* d, CDDS* s) { return FilterMonotone(d, nullptr, s, nullptr, nullptr, table); }},
      {"noise normal", [](CDDS* d, CDDS* s) { return FilterRandomNoise(d, nullptr, s, nullptr, false, 128, 9, 0); }},
      {"noise add", [](CDDS* d, CDDS* s) { return FilterRandomNoise(d, nullptr, s, nullptr, true, 256, 9, 1); }},
      {"noise multiply", [](CDDS* d, CDDS* s) { return FilterRandomNoise(d, nullptr, s, nullptr, false, 200, 9, 2); }},
  };
  Use(plat::PixelLayout::Bgrx32);
  // Fixes the kernel set, so the noise results do not depend on an earlier choice.
  SelectNoiseTables(false);
  const u32 top = GetSupportedSimdLevel();
  CDDS s, d;
  Make(s, 150, 3);
  Make(d, 150, 3);
  for (const auto& [name, run] : filters) {
    std::vector<u32> first;
    for (u32 level = 0; level <= top; ++level) {
      SCOPED_TRACE(::testing::Message() << name << " level " << level);
      SetSimdLevel(level);
      // Both surfaces are refilled at each level, so every run starts from identical pixels.
      Pattern(s, 3);
      for (i32 y = 0; y < 3; ++y)
        for (i32 x = 0; x < 150; ++x) {
          // Pattern() leaves byte 3 at zero here, so the source holds exactly 0x3C and a filter
          // that copied it would not show 0xA5.
          PutRaw(s, x, y, GetRaw(s, x, y) | 0x3C000000u);
          // The low part is at most 149 * 3 + 2 = 449, so it never reaches the marker in byte 3.
          PutRaw(d, x, y, 0xA5000000u | static_cast<u32>(x * 3 + y));
        }
      ASSERT_TRUE(run(&d, &s));
      const std::vector<u32> out = Snapshot(d);
      for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i] >> 24, 0xA5u) << i;
      // And every level gives the same colours.
      if (level == 0) first = out;
      EXPECT_EQ(out, first);
    }
  }
  // The level outlasts the loop, so the highest one is put back.
  SetSimdLevel(top);
}

}  // namespace
