// Box blur against a pixel-by-pixel window sum, and the mosaic blocks.
#include "LibDx/CpuFeatures.h"
#include "LibFilter/Mosaic.h"
#include "LibFilter/Smooth.h"
#include "LibFilter/FilterTestKit.h"
#include "support/TraceCapture.h"

using namespace filter_test;

namespace {

// Reference is the slow model that the filter's results are held against; it takes its own copy of
// the pixels and leaves the surface unchanged.
class BlurTest : public FilterTest {
 protected:
  // The blur as written: every window summed pixel by pixel, channel values in place.
  static std::vector<u32> Reference(CDDS& s, i32 rx, i32 ry) {
    const std::vector<u32> px = Snapshot(s);
    const i32 w = s.GetWidth(), h = s.GetHeight();
    u32 m[3];
    Masks(s, m);
    // Only two-byte surfaces use the masks they report; the others use fixed eight-bit channels.
    if (Bytes(s) != 2) {
      m[0] = 0xFF0000;
      m[1] = 0xFF00;
      m[2] = 0xFF;
    }
    std::vector<u32> out(px.size());
    for (i32 y = 0; y < h; ++y)
      for (i32 x = 0; x < w; ++x) {
        // The window is cut at the surface edges and its upper ends are exclusive. With rx 1,
        // column 0 averages columns 0 and 1 only.
        const i32 x0 = std::max(x - rx, 0), x1 = std::min(x + rx + 1, w);
        const i32 y0 = std::max(y - ry, 0), y1 = std::min(y + ry + 1, h);
        // Counts the pixels really inside the window, so edge pixels are not darkened by missing
        // neighbours.
        const u32 n = static_cast<u32>((x1 - x0) * (y1 - y0));
        u32 v = Bytes(s) == 4 ? px[y * w + x] & 0xFF000000u : 0;
        // The reciprocal is truncated before the multiplication, so results can fall a unit short,
        // and an exact division here would not match. The product stays within 255 x 65536, which
        // fits in 32 bits for any window size.
        for (int c = 0; c < 3; ++c) {
          const int pos = __builtin_ctz(m[c]);
          u32 sum = 0;
          for (i32 j = y0; j < y1; ++j)
            for (i32 i = x0; i < x1; ++i) sum += (px[j * w + i] & m[c]) >> pos;
          v |= ((sum * (65536 / n)) >> 16) << pos;
        }
        out[y * w + x] = v;
      }
    return out;
  }
};

TEST_F(BlurTest, FlatWhiteLosesAUnitInFullWindows) {
  Use(plat::PixelLayout::Bgrx32);
  CDDS s;
  Make(s, 5, 5);
  Fill(s, Rgb{255, 255, 255});
  ASSERT_TRUE(FilterSmooth(nullptr, nullptr, &s, nullptr, 1, 1));
  EXPECT_EQ(Get(s, 2, 2), (Rgb{254, 254, 254}));  // (255 x 9 x 7281) >> 16
  EXPECT_EQ(Get(s, 0, 0), (Rgb{255, 255, 255}));  // 4 pixels: 16384 is exact
  // 65536 / 6 truncates to 10922, and (1530 x 10922) >> 16 is 254.
  EXPECT_EQ(Get(s, 2, 0), (Rgb{254, 254, 254}));  // 6 pixels
}

// At every vector level (the scalar one included). Each horizontal radius has
// its own vector kernel; 37 wide gives every radius blocks of eight with full
// windows, edge blocks on both sides and a part block at the end.
TEST_F(BlurTest, RunningSumsMatchTheWindowSumsAtEveryLayoutAndRadius) {
  // The first numbers cover every horizontal radius from 1 to 6.
  const std::pair<i32, i32> radii[] = {{1, 1}, {2, 1}, {1, 5}, {6, 6}, {3, 2}, {4, 3}, {5, 1}};
  for (u32 level = kSimdNone; level <= GetSupportedSimdLevel(); ++level)
  for (auto layout : kLayouts) {
    SetSimdLevel(level);
    Use(layout);
    // The sizes include surfaces narrower or lower than the window, where both ends are cut at
    // once.
    for (auto [rx, ry] : radii)
    for (auto [w, h] : {std::pair{17, 11}, std::pair{8, 2}, std::pair{1, 3}, std::pair{6, 4}, std::pair{3, 5},
                        std::pair{37, 9}}) {
      SCOPED_TRACE(::testing::Message() << SimdLevelName(level) << " " << LayoutName(layout) << " " << rx << ","
                                        << ry << " " << w << "x" << h);
      CDDS s, d;
      Make(s, w, h);
      Make(d, w, h);
      Pattern(s, static_cast<u32>(rx * 7 + ry));
      // Must be worked out before the in-place blur further down overwrites the source.
      const std::vector<u32> want = Reference(s, rx, ry);
      ASSERT_TRUE(FilterSmooth(&d, nullptr, &s, nullptr, rx, ry));
      // The expected values are reduced to the colour bits, so byte 3 plays no part when the
      // result goes to another surface.
      EXPECT_EQ(Colours(d), [&] {
        std::vector<u32> v = want;
        u32 m[3];
        Masks(d, m);
        for (u32& p : v) p &= m[0] | m[1] | m[2];
        return v;
      }());
      ASSERT_TRUE(FilterSmooth(nullptr, nullptr, &s, nullptr, rx, ry));
      EXPECT_EQ(Snapshot(s), want);  // in place, byte 3 kept
    }
  }
  SetSimdLevel(GetSupportedSimdLevel());
}

TEST_F(BlurTest, WindowStaysInsideTheRectangleAndRadiiAreClamped) {
  Use(plat::PixelLayout::Bgr24);
  // t gets the same pattern as s and is left unblurred in the first half, as the record of what
  // lies outside the rectangle.
  CDDS s, t;
  Make(s, 12, 9);
  Make(t, 12, 9);
  Pattern(s, 3);
  Pattern(t, 3);
  // Blurring (2, 2, 8, 7) equals blurring a surface that holds only that part.
  CDDS part;
  Make(part, 6, 5);
  for (i32 y = 0; y < 5; ++y)
    for (i32 x = 0; x < 6; ++x) PutRaw(part, x, y, GetRaw(s, 2 + x, 2 + y));
  const Rect r{2, 2, 8, 7};
  ASSERT_TRUE(FilterSmooth(nullptr, nullptr, &s, &r, 2, 2));
  ASSERT_TRUE(FilterSmooth(nullptr, nullptr, &part, nullptr, 2, 2));
  for (i32 y = 0; y < 9; ++y)
    for (i32 x = 0; x < 12; ++x) {
      const bool inside = x >= 2 && x < 8 && y >= 2 && y < 7;
      EXPECT_EQ(GetRaw(s, x, y), inside ? GetRaw(part, x - 2, y - 2) : GetRaw(t, x, y)) << x << "," << y;
    }

  Pattern(s, 4);
  Pattern(t, 4);
  // Radius 20 would cover the whole 12x9 surface from any pixel, so equality with radius 6 shows
  // the limit at work.
  ASSERT_TRUE(FilterSmooth(nullptr, nullptr, &s, nullptr, 20, 20));
  ASSERT_TRUE(FilterSmooth(nullptr, nullptr, &t, nullptr, 6, 6));
  EXPECT_EQ(Snapshot(s), Snapshot(t));

  // A radius of 0 or less in either direction still returns true, but leaves the pixels alone and
  // writes a trace message.
  for (auto [rx, ry] : {std::pair{1, 0}, std::pair{0, 3}, std::pair{-2, 2}}) {
    const std::vector<u32> before = Snapshot(s);
    // A new capture for each pair keeps an earlier pair's message from satisfying the check.
    fixture::TraceCapture trace;
    EXPECT_TRUE(FilterSmooth(nullptr, nullptr, &s, nullptr, rx, ry));
    EXPECT_EQ(Snapshot(s), before);
    EXPECT_TRUE(trace.Contains(u8"Smooth.cpp"));
  }
}

TEST_F(BlurTest, MosaicSamplesTheMiddleOfEachBlockAsCut) {
  for (auto layout : kLayouts) {
    SCOPED_TRACE(LayoutName(layout));
    Use(layout);
    CDDS s, d;
    Make(s, 10, 5);
    Make(d, 10, 5);
    Pattern(s, 9);
    const std::vector<u32> px = Colours(s);
    ASSERT_TRUE(FilterMosaic(&d, nullptr, &s, nullptr, 4, 3));
    // Columns: blocks 0-3, 4-7, 8-9 sampled at 2, 6, 9; rows: 0-2, 3-4 sampled at 1, 4.
    const i32 sx[] = {2, 2, 2, 2, 6, 6, 6, 6, 9, 9};
    // The sample is the block's start plus half its size after cutting: the last column block is 2
    // wide, so 8 + 1 = 9, and the last row block gives 3 + 1 = 4.
    const i32 sy[] = {1, 1, 1, 4, 4};
    const std::vector<u32> got = Colours(d);
    for (i32 y = 0; y < 5; ++y)
      for (i32 x = 0; x < 10; ++x) EXPECT_EQ(got[y * 10 + x], px[sy[y] * 10 + sx[x]]) << x << "," << y;

    // In place, a block's sample must be read before it is overwritten; the result has to equal
    // the one drawn to a separate surface.
    ASSERT_TRUE(FilterMosaic(nullptr, nullptr, &s, nullptr, 4, 3));
    EXPECT_EQ(Colours(s), got);

    // The in-place mosaic replaced the source, so the pattern is laid down again.
    Pattern(s, 9);
    ASSERT_TRUE(FilterMosaic(nullptr, nullptr, &s, nullptr, 1, 0));  // below 1 counts as 1
    EXPECT_EQ(Colours(s), px);
    const Rect r{1, 1, 6, 4};
    // The block is larger than the 5x3 rectangle and is cut to it, giving a single sample at (1 +
    // 2, 1 + 1) = (3, 2).
    ASSERT_TRUE(FilterMosaic(nullptr, nullptr, &s, &r, 50, 50));
    const std::vector<u32> big = Colours(s);
    for (i32 y = 0; y < 5; ++y)
      for (i32 x = 0; x < 10; ++x) {
        const bool inside = x >= 1 && x < 6 && y >= 1 && y < 4;
        EXPECT_EQ(big[y * 10 + x], inside ? px[2 * 10 + 3] : px[y * 10 + x]) << x << "," << y;
      }
  }
}

}  // namespace
