// Hue and saturation, brightness inversion, gray scale, colour-table toning
// and the RIFF palette files.
#include <algorithm>
#include <vector>

#include "LibApp/BoundedFile.h"
#include "LibDx/CpuFeatures.h"
#include "LibFilter/BrightnessInvert.h"
#include "LibFilter/GrayScale.h"
#include "LibFilter/HlsColor.h"
#include "LibFilter/HlsRows.h"
#include "LibFilter/HueSaturation.h"
#include "LibFilter/Monotone.h"
#include "LibFilter/FilterTestKit.h"
#include "support/RiffPaletteWriter.h"
#include "support/TempDir.h"
#include "support/TraceCapture.h"

using namespace filter_test;

namespace {

// Checks the colour filters and the palette loader against literal results and against the scalar
// conversions RgbToHls and HlsToRgb, applied one pixel at a time. The small cases pin the
// conversions and filters to worked numbers; the large sweeps then use the conversions as the
// reference for the vector row code. Tests that pick a pixel layout do so before making their
// surfaces, and expected colours pass through Stored, which cuts them to what that layout can
// hold. The vector level is shared state set through SetSimdLevel, so the sweeps put the highest
// supported level back at their end.
class ColourTest : public FilterTest {};

// The luma from its definition, kept apart from the filters' own helper: the
// BT.601 weights in 16-bit fixed point (they sum to 65536, so white stays
// 255), the sum truncated.
i32 OracleLuma(i32 r, i32 g, i32 b) {
  // For pure red, 19595 * 255 / 65536 is 76.2 and gives 76. For (8, 200, 88) the sum comes to
  // 129.8 and gives 129, so a filter that rounded to nearest would fail.
  constexpr i64 kRed = 19595, kGreen = 38469, kBlue = 7472;
  static_assert(kRed + kGreen + kBlue == 65536);
  return static_cast<i32>((kRed * r + kGreen * g + kBlue * b) / 65536);
}

TEST(HlsTest, WorkedConversionsAndRoundTrips) {
  // Hue is a circle of 256 steps, which puts green a third of the way round at 85 and blue at 170.
  // Full saturation is 256, not 255, so it doesn't fit in a byte.
  const Hls red = RgbToHls(255, 0, 0);
  EXPECT_EQ(red.h, 0);
  EXPECT_EQ(red.l, 128);
  EXPECT_EQ(red.s, 256);
  EXPECT_EQ(RgbToHls(0, 255, 0).h, 85);
  EXPECT_EQ(RgbToHls(0, 0, 255).h, 170);
  const Hls gray = RgbToHls(77, 77, 77);
  EXPECT_EQ(gray.s, 0);
  // Gray has no hue of its own, yet the value returned matters: raising the saturation of a gray
  // tints it towards hue 170, which is blue.
  EXPECT_EQ(gray.h, 170);
  i32 r, g, b;
  HlsToRgb(red.h, red.l, red.s, &r, &g, &b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
  // Round trips: primaries survive, other colours may drift (the hue has 256 steps).
  const std::pair<Rgb, Rgb> trips[] = {
      {{0, 255, 0}, {0, 255, 0}},         {{0, 0, 255}, {0, 0, 255}},       {{255, 255, 0}, {255, 255, 0}},
      {{255, 0, 255}, {255, 0, 249}},     {{128, 128, 128}, {128, 128, 128}}, {{200, 104, 48}, {199, 102, 48}},
      {{180, 0, 240}, {170, 0, 239}},     {{0, 180, 240}, {0, 176, 239}},
  };
  // The drift is deterministic, so the results are compared exactly and not within a tolerance.
  // Magenta falls between two hue steps, which is why its blue returns as 249.
  for (const auto& [in, want] : trips) {
    const Hls c = RgbToHls(in.r, in.g, in.b);
    HlsToRgb(c.h, c.l, c.s, &r, &g, &b);
    EXPECT_EQ((Rgb{r, g, b}), want) << in;
  }
}

// One call of the hue and saturation filter with its result. The shift is in 256ths of a turn and
// may be negative; saturation normally runs from -256 (gray) to 256 (full).
struct HueSatCase {
  Rgb in;
  i32 shift;
  i32 saturation;
  Rgb want;
};

TEST_F(ColourTest, HueSaturationGivesTheModelsIntegerResults) {
  // Tracing the tinted gray: its saturation of 0 rises by (256 - 0) * 100 >> 8 = 100, its hue
  // stays 170, and lightness 128 then spreads to about 50 either side, giving 79 and 178. With
  // shift 85 the hue becomes 170 + 85 = 255, one step short of red, hence the 2 left in green and
  // blue.
  const HueSatCase cases[] = {
      {{255, 0, 0}, 0, 0, {255, 0, 0}},
      {{200, 104, 48}, 0, 0, {199, 102, 48}},  // a unit lost to rounding
      {{128, 128, 128}, 0, 100, {79, 79, 178}},  // gray tinted towards hue 170
      {{128, 128, 128}, 85, 256, {255, 2, 2}},  // ... turned to 255
      {{128, 128, 128}, 30, -100, {128, 128, 128}},
      {{128, 128, 128}, 200, 0, {128, 128, 128}},
      {{200, 104, 48}, 40, -128, {139, 161, 86}},
      {{200, 104, 48}, -30, 128, {223, 24, 91}},
      {{8, 200, 88}, 128, 64, {201, 6, 123}},
      {{200, 104, 48}, 77, -256, {123, 123, 123}},
      {{200, 104, 48}, 0, 300, {255, 86, 248}},  // not clamped: blue comes out as -8's low byte
  };
  // Red on 16 bits is 248 and drifts by a unit: 247, stored as 240.
  Use(plat::PixelLayout::Rgb565);
  {
    CDDS s;
    Make(s, 1, 1);
    Put(s, 0, 0, Rgb{255, 0, 0});
    // With a null destination the filter works in place, so the result is read back from the
    // source surface.
    ASSERT_TRUE(FilterHueSaturation(nullptr, nullptr, &s, nullptr, nullptr, 0, 0));
    EXPECT_EQ(Get(s, 0, 0), (Rgb{240, 0, 0}));
  }
  for (auto layout : kLayouts) {
    Use(layout);
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << LayoutName(layout) << " " << c.in << " " << c.shift << " "
                                        << c.saturation);
      CDDS s, d;
      Make(s, 5, 2);
      Make(d, 5, 2);
      // On 5-6-5, 255 is held as 248, so the pure red case is skipped there, while (200, 104, 48)
      // survives because each channel is a multiple of its step.
      if (!(Stored(s, c.in) == c.in)) continue;  // 16-bit: only colours the layout holds exactly
      Fill(s, c.in);
      // The out-of-place call must come first, since the in-place call below overwrites the source
      // colour that both need.
      ASSERT_TRUE(FilterHueSaturation(&d, nullptr, &s, nullptr, nullptr, c.shift, c.saturation));
      // The last pixel of the last row is read here and the first pixel after the in-place call,
      // so both ends of the surface are covered.
      EXPECT_EQ(Get(d, 4, 1), Stored(d, c.want));
      ASSERT_TRUE(FilterHueSaturation(nullptr, nullptr, &s, nullptr, nullptr, c.shift, c.saturation));
      EXPECT_EQ(Get(s, 0, 0), Stored(s, c.want));
    }
  }
}

// Expected results for one colour at full channel width. On narrower layouts the luma is worked
// out again from the colour actually stored.
struct ColourCase {
  Rgb in;
  Rgb invert;
  i32 luma;
};

TEST_F(ColourTest, BrightnessInvertAndGrayScale) {
  // Inversion turns the hue by half a circle and then complements each channel. Red becomes cyan,
  // whose complement is red again, so pure hues stay put while black and white change places.
  const ColourCase cases[] = {
      {{0, 0, 0}, {255, 255, 255}, 0},   {{255, 255, 255}, {0, 0, 0}, 255}, {{255, 0, 0}, {255, 0, 0}, 76},
      {{0, 0, 255}, {0, 0, 255}, 29},    {{200, 104, 48}, {207, 110, 56}, 126},
      {{8, 200, 88}, {56, 247, 133}, 129},
  };
  for (auto layout : kLayouts) {
    Use(layout);
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << LayoutName(layout) << " " << c.in);
      CDDS s;
      Make(s, 3, 3);
      Fill(s, c.in);
      const Rgb in = Get(s, 0, 0);  // 16-bit: channels cut to their widths
      ASSERT_TRUE(FilterBrightnessInvert(nullptr, nullptr, &s, nullptr, nullptr));
      // The listed inverse belongs to the exact input colour, so it is compared only when the
      // layout held that colour unchanged.
      if (in == c.in) { EXPECT_EQ(Get(s, 2, 2), Stored(s, c.invert)); }
      // The inversion ran in place and replaced the colour, so the surface is filled again before
      // the gray scale.
      Fill(s, c.in);
      ASSERT_TRUE(FilterGrayScale(nullptr, nullptr, &s, nullptr, nullptr));
      const i32 y = OracleLuma(in.r, in.g, in.b);
      // The literal luma checks OracleLuma itself. It applies only to layouts wide enough to keep
      // the input exact.
      if (Bytes(s) > 2) { EXPECT_EQ(y, c.luma); }
      EXPECT_EQ(Get(s, 1, 1), Stored(s, Rgb{y, y, y}));
    }
  }
  // Red on 5-6-5 is 248 once expanded: luma 74, stored as 74 >> 3 and 74 >> 2.
  Use(plat::PixelLayout::Rgb565);
  CDDS s;
  Make(s, 1, 1);
  Put(s, 0, 0, Rgb{255, 0, 0});
  ASSERT_TRUE(FilterGrayScale(nullptr, nullptr, &s, nullptr, nullptr));
  EXPECT_EQ(GetRaw(s, 0, 0), (9u << 11) | (18u << 5) | 9u);
}

TEST_F(ColourTest, MonotoneMapsTheLumaThroughTheTable) {
  // The table has four bytes per luma: red, green, blue and a fourth that takes no part in the
  // expected colours. Luma 76 maps to (76, 179, 38).
  u8 table[256 * 4];
  for (u32 i = 0; i < 256; ++i) {
    table[4 * i] = static_cast<u8>(i);
    table[4 * i + 1] = static_cast<u8>(255 - i);
    table[4 * i + 2] = static_cast<u8>(i / 2);
    table[4 * i + 3] = 0x5A;
  }
  for (auto layout : kLayouts) {
    SCOPED_TRACE(LayoutName(layout));
    Use(layout);
    CDDS s, d;
    Make(s, 4, 4);
    Make(d, 4, 4);
    Fill(s, Rgb{0, 0, 0});
    Put(s, 1, 1, Rgb{255, 0, 0});
    Put(s, 2, 1, Rgb{255, 255, 255});
    // Right and bottom are exclusive, so this rectangle covers just the pixels (1, 1) and (2, 1),
    // the two given a colour above.
    Rect area[1] = {{1, 1, 3, 2}};
    const AreaList areas{1, area[0], area};
    ASSERT_TRUE(FilterMonotone(&d, nullptr, &s, nullptr, &areas, table));
    // A 16-bit layout holds red as 248, whose luma is 74; the wider layouts keep 255 and give 76.
    const i32 yRed = Bytes(s) == 2 ? 74 : 76;
    const Rgb white = Get(s, 2, 1);
    const i32 yWhite = OracleLuma(white.r, white.g, white.b);
    // White on 5-6-5 reads back as (248, 252, 248). The extra 4 in green adds 4 * 38469 / 65536 =
    // 2.3 to 248, which truncates to 250. On 5-5-5 all three channels are 248, and so is the luma.
    EXPECT_EQ(yWhite, layout == plat::PixelLayout::Rgb565 ? 250 : layout == plat::PixelLayout::Rgb555 ? 248 : 255);
    EXPECT_EQ(Get(d, 1, 1), Stored(d, Rgb{yRed, 255 - yRed, yRed / 2}));
    EXPECT_EQ(Get(d, 2, 1), Stored(d, Rgb{yWhite, 255 - yWhite, yWhite / 2}));
    // Black would map to (0, 255, 0) through this table, so a write outside the area would leave a
    // non-zero pixel.
    EXPECT_EQ(GetRaw(d, 0, 0), 0u);  // outside the area: not written
  }
  CDDS s;
  Make(s, 2, 2);
  // The capture has to exist before the failing call, or the message for the null table would be
  // missed.
  fixture::TraceCapture trace;
  EXPECT_FALSE(FilterMonotone(nullptr, nullptr, &s, nullptr, nullptr, nullptr));
  EXPECT_TRUE(trace.Contains(u8"error."));
}

TEST_F(ColourTest, GrayAndMonotoneFollowTheLumaOnEveryPixel) {
  u8 table[256 * 4];
  for (u32 i = 0; i < 256; ++i) {
    // Green moves by 7, modulo 256, for each luma step. A luma that is off by one therefore shows
    // even on 5-6-5, where green is stored in steps of 4.
    table[4 * i] = static_cast<u8>(255 - i);
    table[4 * i + 1] = static_cast<u8>(i * 7);
    table[4 * i + 2] = static_cast<u8>(i);
    table[4 * i + 3] = 0;
  }
  for (auto layout : kLayouts)
    for (u32 level = kSimdNone; level <= GetSupportedSimdLevel(); ++level) {
      SCOPED_TRACE(::testing::Message() << LayoutName(layout) << " level " << SimdLevelName(level));
      SetSimdLevel(level);
      Use(layout);
      CDDS s, g, m;
      // A width of 61 is odd, so a row can't be split evenly into vectors and the leftover pixels
      // are tested as well.
      Make(s, 61, 7);
      Make(g, 61, 7);
      Make(m, 61, 7);
      Pattern(s, 5);
      ASSERT_TRUE(FilterGrayScale(&g, nullptr, &s, nullptr, nullptr));
      ASSERT_TRUE(FilterMonotone(&m, nullptr, &s, nullptr, nullptr, table));
      for (i32 y = 0; y < 7; ++y)
        for (i32 x = 0; x < 61; ++x) {
          // The reference starts from the colour read back from the surface, not from the pattern
          // as generated, because the filters see the channels already cut to the layout.
          const Rgb c = Get(s, x, y);
          const i32 l = OracleLuma(c.r, c.g, c.b);
          ASSERT_EQ(Get(g, x, y), Stored(g, Rgb{l, l, l})) << x << "," << y;
          ASSERT_EQ(Get(m, x, y), Stored(m, Rgb{table[4 * l], table[4 * l + 1], table[4 * l + 2]})) << x << "," << y;
        }
    }
  SetSimdLevel(GetSupportedSimdLevel());
}

// The HLS filters on wide 32-bit surfaces, at every vector level, against the
// conversions applied pixel by pixel.
TEST_F(ColourTest, HlsFiltersMatchTheConversionsOnEveryPixelAtEveryVectorLevel) {
  const u32 top = GetSupportedSimdLevel();
  CDDS s, d;
  Make(s, 67, 9);
  Make(d, 67, 9);
  Pattern(s, 11);
  // Grays and the extremes among the patterned pixels.
  const Rgb special[] = {{0, 0, 0},   {255, 255, 255}, {128, 128, 128}, {255, 0, 0},
                         {0, 255, 1}, {1, 0, 255},     {255, 255, 0}};
  // A spacing of three pixels puts the special colours at different positions within a vector,
  // between ordinary patterned neighbours.
  for (i32 i = 0; i < 7; ++i) Put(s, 3 * i, 2, special[i]);
  const std::pair<i32, i32> params[] = {{0, 0}, {40, -100}, {-30, 256}, {200, -256}, {5, 77}};
  for (u32 level = 0; level <= top; ++level) {
    SetSimdLevel(level);
    for (auto [shift, sat] : params) {
      SCOPED_TRACE(::testing::Message() << "level " << level << " " << shift << " " << sat);
      ASSERT_TRUE(FilterHueSaturation(&d, nullptr, &s, nullptr, nullptr, shift, sat));
      for (i32 y = 0; y < 9; ++y)
        for (i32 x = 0; x < 67; ++x) {
          const Rgb c = Get(s, x, y);
          const Hls h = RgbToHls(c.r, c.g, c.b);
          // Lowering scales the saturation itself, raising scales its distance to 256, so neither
          // leaves 0 to 256. The shift rounds downwards: saturation 100 with -100 gives -10000 >>
          // 8 = -40, hence 60, not 61.
          i32 ns = h.s;
          if (sat < 0) ns = h.s + ((h.s * sat) >> 8);
          if (sat > 0) ns = h.s + (((256 - h.s) * sat) >> 8);
          i32 r, g, b;
          // The mask wraps the hue in both directions: 10 - 30 = -20 becomes 236.
          HlsToRgb((h.h + shift) & 255, h.l, ns, &r, &g, &b);
          ASSERT_EQ(Get(d, x, y), (Rgb{r, g, b})) << x << "," << y << " " << c;
        }
    }
    ASSERT_TRUE(FilterBrightnessInvert(&d, nullptr, &s, nullptr, nullptr));
    for (i32 y = 0; y < 9; ++y)
      for (i32 x = 0; x < 67; ++x) {
        const Rgb c = Get(s, x, y);
        const Hls h = RgbToHls(c.r, c.g, c.b);
        i32 r, g, b;
        // Lightness is passed on unchanged here; complementing the three channels afterwards is
        // what inverts the brightness.
        HlsToRgb((h.h - 128) & 255, h.l, h.s, &r, &g, &b);
        ASSERT_EQ(Get(d, x, y), (Rgb{255 - r, 255 - g, 255 - b})) << x << "," << y << " " << c;
      }
  }
  SetSimdLevel(top);
}

// Every vector level this processor has; the scalar level runs no vector form.
static std::vector<u32> VectorLevels() {
  std::vector<u32> levels;
  for (u32 level = kSimdSse2; level <= GetSupportedSimdLevel(); ++level) levels.push_back(level);
  return levels;
}

// Every channel order over a grid of colours, rows of 16-pixel blocks, through
// every vector form.
TEST(HlsLanesTest, EveryColourOfAFineGridMatchesTheScalarConversions) {
  std::vector<u32> src, out;
  // The steps of 3 and 5 divide 255, so red and green reach both ends of their range. Blue takes
  // the even values up to 254.
  for (i32 r = 0; r < 256; r += 3)
    for (i32 g = 0; g < 256; g += 5)
      for (i32 b = 0; b < 256; b += 2) src.push_back(static_cast<u32>(b | (g << 8) | (r << 16)));
  const i32 w = 16 * 64;
  // RunHlsRows32 takes a rectangular image, so the list is trimmed to whole rows. This grid has 86
  // * 52 * 128 = 572416 colours, exactly 559 rows of 1024, and loses none.
  src.resize(src.size() / w * w);
  out.resize(src.size());
  // Pitches are in bytes, hence w * 4, and the three masks must agree with the way the colours
  // were packed above: red in bits 16 to 23, blue lowest.
  FilterImage im{w, static_cast<i32>(src.size() / w), reinterpret_cast<u8*>(out.data()), w * 4,
                 reinterpret_cast<u8*>(src.data()), w * 4, 4, 0xFF0000, 0xFF00, 0xFF};
  SetSimdLevel(kSimdNone);
  // At the scalar level the row function returns false, so a caller can't take its return for
  // granted and the later calls are asserted to be true.
  EXPECT_FALSE(RunHlsRows32(im, kHlsHueSaturation, 17, 90));
  for (u32 level : VectorLevels()) {
    SetSimdLevel(level);
    ASSERT_TRUE(RunHlsRows32(im, kHlsHueSaturation, 17, 90));
    for (size_t i = 0; i < src.size(); ++i) {
      const u32 p = src[i];
      const Hls h = RgbToHls((p >> 16) & 255, (p >> 8) & 255, p & 255);
      i32 r, g, b;
      HlsToRgb((h.h + 17) & 255, h.l, h.s + (((256 - h.s) * 90) >> 8), &r, &g, &b);
      // Only the three colour bytes are compared here; the tests that follow check what happens to
      // byte 3.
      ASSERT_EQ(out[i] & 0xFFFFFF, static_cast<u32>(b | (g << 8) | (r << 16)))
          << std::hex << p << " level " << SimdLevelName(level);
    }
  }
  SetSimdLevel(GetSupportedSimdLevel());
}

// The vector divisions are exact only by argument, so every top, middle and
// bottom channel triple goes through, in two channel orders, for both
// filters and a few parameters, through every vector form. Rows of 1000
// pixels are not a whole number of 64-pixel steps, and the rows are padded:
// nothing beyond a row's last pixel may change.
TEST(HlsLanesTest, EveryTopMiddleBottomTripleMatchesTheScalarConversions) {
  std::vector<u32> colours;
  // The bounds keep mn <= md <= mx, so ties between channels and pure grays are included. They
  // need care because a gray has no hue and a tie lies on the border between two hue sectors.
  for (i32 mx = 0; mx < 256; ++mx)
    for (i32 md = 0; md <= mx; ++md)
      for (i32 mn = 0; mn <= md; ++mn) {
        colours.push_back(static_cast<u32>(mn | (md << 8) | (mx << 16)));  // red top, blue bottom
        colours.push_back(static_cast<u32>(mx | (mn << 8) | (md << 16)));  // blue top, green bottom
      }
  // A row of 1000 pixels is 15 steps of 64 with 40 left over. The pitch is counted in pixels here
  // and multiplied by 4 where the image is described.
  const i32 w = 1000, pitch = w + 5, h = static_cast<i32>(colours.size() / w);
  constexpr u32 kPad = 0x12345678u, kOutByte3 = 0x5A000000u;
  std::vector<u32> src(static_cast<size_t>(pitch) * h, kPad), out, want(src.size(), kPad);
  for (i32 y = 0; y < h; ++y)
    for (i32 x = 0; x < w; ++x) {
      u32 c = colours[static_cast<size_t>(y) * w + x];
      // Seven shares no factor with the vector widths, so the marked pixels fall on each lane in
      // turn.
      if (x % 7 == 0) c |= 0xA5000000u;  // byte 3 is not the filters'
      src[static_cast<size_t>(y) * pitch + x] = c;
    }
  // The destination stays null for now because the output vector is still empty; each level sets
  // the pointer once the buffer has been filled.
  FilterImage im{w, h, nullptr, pitch * 4, reinterpret_cast<u8*>(src.data()), pitch * 4, 4, 0xFF0000, 0xFF00, 0xFF};
  struct Run {
    HlsRowOp op;
    i32 shift, saturation;
  };
  // Saturations of -1 and 1 are the smallest changes, where a lowered
  // saturation of 256 comes down to 255 and a raised one moves few pixels.
  for (const Run run : {Run{kHlsHueSaturation, 0, 0}, Run{kHlsHueSaturation, 200, -77},
                        Run{kHlsHueSaturation, 33, 256}, Run{kHlsHueSaturation, 140, -256},
                        Run{kHlsHueSaturation, 7, 90}, Run{kHlsHueSaturation, 128, -1},
                        Run{kHlsHueSaturation, 255, 1}, Run{kHlsBrightnessInvert, 0, 0}}) {
    // The expected image doesn't depend on the vector level, so it is built once per run. Padding
    // pixels are skipped and keep kPad.
    for (i32 y = 0; y < h; ++y)
      for (i32 x = 0; x < w; ++x) {
        const u32 p = src[static_cast<size_t>(y) * pitch + x];
        const Hls c = RgbToHls((p >> 16) & 255, (p >> 8) & 255, p & 255);
        i32 r, g, b;
        if (run.op == kHlsHueSaturation) {
          // With -1, any non-zero saturation drops by one, because a small negative product shifts
          // down to -1: 256 becomes 255 and 1 becomes 0. With 1, (256 - s) >> 8 is 1 only for s =
          // 0, so only grays change. With 0 the second branch adds nothing.
          const i32 s = run.saturation < 0 ? c.s + ((c.s * run.saturation) >> 8)
                                           : c.s + (((256 - c.s) * run.saturation) >> 8);
          HlsToRgb((c.h + run.shift) & 255, c.l, s, &r, &g, &b);
        } else {
          HlsToRgb((c.h - 128) & 255, c.l, c.s, &r, &g, &b);
          r = 255 - r;
          g = 255 - g;
          b = 255 - b;
        }
        want[static_cast<size_t>(y) * pitch + x] = static_cast<u32>(b | (g << 8) | (r << 16)) | kOutByte3;
      }
    for (u32 level : VectorLevels()) {
      SetSimdLevel(level);
      // Out of place into a buffer whose byte 3 is set, so a form that writes it shows.
      out.assign(src.size(), kPad);
      // Only the image pixels are overwritten; the five padding pixels at the end of each row keep
      // kPad from the assignment above.
      for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x) out[static_cast<size_t>(y) * pitch + x] = kOutByte3;
      im.dstBits = reinterpret_cast<u8*>(out.data());
      ASSERT_TRUE(RunHlsRows32(im, run.op, run.shift, run.saturation));
      // The comparison runs over the whole buffer, padding included, so a store past the end of a
      // row fails too.
      for (size_t i = 0; i < src.size(); ++i)
        ASSERT_EQ(out[i], want[i]) << std::hex << src[i] << " at " << std::dec << i % pitch << "," << i / pitch
                                   << " op " << run.op << " " << run.shift << " " << run.saturation << " level "
                                   << SimdLevelName(level);
      // In place: the same colours, each pixel keeping its own byte 3.
      out = src;
      FilterImage inPlace = im;
      // A null destination makes the rows work on srcBits, which points at a copy, so the source
      // stays intact for the next level and run.
      inPlace.dstBits = nullptr;
      inPlace.srcBits = reinterpret_cast<u8*>(out.data());
      ASSERT_TRUE(RunHlsRows32(inPlace, run.op, run.shift, run.saturation));
      for (size_t i = 0; i < src.size(); ++i) {
        const bool pad = static_cast<i32>(i % pitch) >= w;
        // Colours come from the expected image and byte 3 from the source, since in place each
        // pixel's own top byte has to survive.
        ASSERT_EQ(out[i], pad ? kPad : (want[i] & 0xFFFFFFu) | (src[i] & 0xFF000000u))
            << "in place at " << i % pitch << "," << i / pitch << " level " << SimdLevelName(level);
      }
    }
  }
  SetSimdLevel(GetSupportedSimdLevel());
}

// The AVX2 form's divisions, hue sectors and gray cases differ in form from
// the scalar steps, so every 24-bit colour goes through, one red value to an
// image, for the inversion and a hue/saturation of each saturation sign.
TEST(HlsLanesTest, EveryColourMatchesTheScalarConversions) {
  constexpr i32 kSide = 256;
  std::vector<u32> src(kSide * kSide), out(src.size()), want(src.size());
  struct Run {
    HlsRowOp op;
    i32 shift, saturation;
  };
  const Run runs[] = {{kHlsBrightnessInvert, 0, 0},
                      {kHlsHueSaturation, 40, -100},
                      {kHlsHueSaturation, 77, 90},
                      {kHlsHueSaturation, 201, 0}};
  // One image holds the 65536 green and blue pairs for a single red, so 256 images cover the
  // 24-bit colours without keeping them all in memory.
  for (const Run run : runs)
    for (i32 red = 0; red < 256; ++red) {
      for (i32 i = 0; i < kSide * kSide; ++i) {
        const i32 g = i >> 8, b = i & 255;
        // The multiplier varies the top byte from pixel to pixel, for example 7 * 37 = 259 leaves
        // 3. None of it may reach the output, which is expected to keep its own 0xC3.
        src[i] = static_cast<u32>(b | (g << 8) | (red << 16)) | (static_cast<u32>(i * 37) << 24);
        const Hls c = RgbToHls(red, g, b);
        i32 nr, ng, nb;
        if (run.op == kHlsHueSaturation) {
          i32 s = c.s;
          if (run.saturation < 0) s += (s * run.saturation) >> 8;
          if (run.saturation > 0) s += ((256 - s) * run.saturation) >> 8;
          HlsToRgb((c.h + run.shift) & 255, c.l, s, &nr, &ng, &nb);
        } else {
          HlsToRgb((c.h - 128) & 255, c.l, c.s, &nr, &ng, &nb);
          nr = 255 - nr;
          ng = 255 - ng;
          nb = 255 - nb;
        }
        want[i] = static_cast<u32>(nb | (ng << 8) | (nr << 16)) | 0xC3000000u;
      }
      for (u32 level : VectorLevels()) {
        SetSimdLevel(level);
        // Refilling before each level keeps the previous level's correct pixels from passing as
        // this level's output.
        std::fill(out.begin(), out.end(), 0xC3000000u);
        const FilterImage im{kSide, kSide, reinterpret_cast<u8*>(out.data()), kSide * 4,
                             reinterpret_cast<u8*>(src.data()), kSide * 4, 4, 0xFF0000, 0xFF00, 0xFF};
        ASSERT_TRUE(RunHlsRows32(im, run.op, run.shift, run.saturation));
        for (i32 i = 0; i < kSide * kSide; ++i)
          ASSERT_EQ(out[i], want[i]) << std::hex << (src[i] & 0xFFFFFF) << " op " << std::dec << run.op << " "
                                     << run.shift << " " << run.saturation << " level " << SimdLevelName(level);
      }
    }
  SetSimdLevel(GetSupportedSimdLevel());
}

// The vector forms take the saturation change as a product with a per-call
// factor, so every saturation from -256 to 256 goes through, each with its own
// hue shift, over every top and bottom pair (every saturation value, on both
// sides of lightness 128) with the middle channel halfway, gray included.
TEST(HlsLanesTest, EverySaturationMatchesTheScalarConversions) {
  std::vector<u32> src;
  // For mx = 200 and mn = 48 the middle channel is 124; mx = mn gives a gray. The 32896 pairs fill
  // exactly 128 rows of 257 pixels, and 257 is four steps of 64 plus a single pixel.
  for (i32 mx = 0; mx < 256; ++mx)
    for (i32 mn = 0; mn <= mx; ++mn) {
      const i32 md = (mx + mn) / 2;
      // The source top byte is set for a third of the mx values while the output starts as zero,
      // so a byte copied across would break the comparison.
      src.push_back(static_cast<u32>(mn | (md << 8) | (mx << 16)) | (mx % 3 == 0 ? 0x7E000000u : 0u));
    }
  std::vector<u32> out(src.size()), want(src.size());
  const i32 w = 257;
  const FilterImage im{w, static_cast<i32>(src.size() / w), reinterpret_cast<u8*>(out.data()), w * 4,
                       reinterpret_cast<u8*>(src.data()), w * 4, 4, 0xFF0000, 0xFF00, 0xFF};
  const size_t n = static_cast<size_t>(im.width) * im.height;
  for (i32 saturation = -256; saturation <= 256; ++saturation) {
    // Since 37 is odd, any 256 consecutive saturations get 256 different shifts, and the mask
    // keeps the shift within 0 to 255 for negative saturations too.
    const i32 shift = (saturation * 37) & 255;
    for (size_t i = 0; i < n; ++i) {
      const u32 p = src[i];
      const Hls c = RgbToHls((p >> 16) & 255, (p >> 8) & 255, p & 255);
      const i32 s = saturation < 0 ? c.s + ((c.s * saturation) >> 8) : c.s + (((256 - c.s) * saturation) >> 8);
      i32 r, g, b;
      HlsToRgb((c.h + shift) & 255, c.l, s, &r, &g, &b);
      want[i] = static_cast<u32>(b | (g << 8) | (r << 16));
    }
    for (u32 level : VectorLevels()) {
      SetSimdLevel(level);
      std::fill(out.begin(), out.end(), 0u);
      ASSERT_TRUE(RunHlsRows32(im, kHlsHueSaturation, shift, saturation));
      for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(out[i], want[i]) << std::hex << (src[i] & 0xFFFFFF) << std::dec << " saturation " << saturation
                                   << " shift " << shift << " level " << SimdLevelName(level);
    }
  }
  SetSimdLevel(GetSupportedSimdLevel());
}

// Sends palette bytes through a real file in a temporary directory, so the loader is tested
// together with opening and reading.
class PaletteTest : public ::testing::Test {
 protected:
  // Returns the loader's own verdict, so callers can expect success or refusal. Writing and
  // opening use EXPECT because the fatal ASSERT forms can't be used in a function that returns a
  // value.
  bool Load(const fixture::Bytes& bytes, u8* entries, u32* count) {
    const std::string path = dir_.File("pal0001.pal");
    EXPECT_TRUE(fixture::WriteBytes(path, bytes));
    BoundedFile f;
    EXPECT_TRUE(f.Open(path.c_str(), plat::OpenMode::Read));
    return LoadRiffPalette(&f, entries, count);
  }
  // Builds a well-formed palette of n entries, four bytes each. The byte pattern wraps at 256
  // (index 37 gives 262, stored as 6) and differs between neighbours, so shifted or swapped bytes
  // show.
  static fixture::RiffPaletteShape Shape(u32 n) {
    fixture::RiffPaletteShape shape;
    for (u32 i = 0; i < 4 * n; ++i) shape.entries.push_back(static_cast<u8>(i * 7 + 3));
    return shape;
  }
  fixture::TempDir dir_;
};

TEST_F(PaletteTest, ValidFilesLoadTheirEntries) {
  for (u32 n : {256u, 1u, 0u}) {
    SCOPED_TRACE(n);
    const fixture::Bytes bytes = fixture::BuildRiffPalette(Shape(n));
    if (n == 256) {
      EXPECT_EQ(bytes[4] | (bytes[5] << 8), 1036);   // RIFF size
      // The data size covers a 4-byte header and four bytes per entry: 4 + 4 * 256 = 1028. It is
      // stored low byte first, and two bytes are enough to hold it.
      EXPECT_EQ(bytes[16] | (bytes[17] << 8), 1028);  // data size
    }
    u8 entries[1024] = {};
    // Starting from 999 proves that the loader writes the count, even for the file with no
    // entries.
    u32 count = 999;
    ASSERT_TRUE(Load(bytes, entries, &count));
    EXPECT_EQ(count, n);
    for (u32 i = 0; i < 4 * n; ++i) ASSERT_EQ(entries[i], static_cast<u8>(i * 7 + 3)) << i;
  }
}

TEST_F(PaletteTest, MalformedFilesAreRefused) {
  struct Bad {
    const char* what;
    fixture::RiffPaletteShape shape;
  };
  std::vector<Bad> bad;
  // Each case starts from a valid palette of 16 entries and changes one thing, so a refusal can be
  // put down to that change.
  auto add = [&](const char* what, auto change) {
    fixture::RiffPaletteShape s = Shape(16);
    change(s);
    bad.push_back({what, s});
  };
  add("257 entries", [](auto& s) {
    s = Shape(257);
  });
  // Sixteen entries need 4 + 4 * 16 = 68 bytes; this size of 64 describes only fifteen.
  add("data size not 4 + 4n", [](auto& s) { s.dataSize = 4 + 4 * 15; });
  add("count not matching the data size", [](auto& s) { s.count = 17; });
  add("version 0x0301", [](auto& s) { s.version = 0x0301; });
  add("a chunk before data", [](auto& s) { s.extraChunkBefore = 4; });
  add("RIFF size 1041", [](auto& s) { s.riffSize = 1041; });
  add("form type", [](auto& s) { s.formType = "PALX"; });
  add("entries cut short", [](auto& s) { s.truncate = 1; });
  // Cutting 67 bytes removes the 64 bytes of entries and three more, so the file ends inside the
  // header.
  add("header cut short", [](auto& s) { s.truncate = 4 * 16 + 3; });
  for (const auto& b : bad) {
    SCOPED_TRACE(b.what);
    // The buffer has room for 257 entries, so a loader that wrongly accepted the oversized file
    // would fail the checks below without writing past the array.
    u8 entries[257 * 4];
    u32 count = 999;
    fixture::TraceCapture trace;
    EXPECT_FALSE(Load(fixture::BuildRiffPalette(b.shape), entries, &count));
    // A refused file must leave the caller's count as it was.
    EXPECT_EQ(count, 999u);
    EXPECT_TRUE(trace.Contains(u8"Monotone.cpp"));
  }
  u32 count = 0;
  fixture::TraceCapture trace;
  // A null file is refused with a trace message before any palette data is needed, so the entries
  // pointer can be null here as well.
  EXPECT_FALSE(LoadRiffPalette(nullptr, nullptr, &count));
  EXPECT_TRUE(trace.Contains(u8"error."));
}

}  // namespace
