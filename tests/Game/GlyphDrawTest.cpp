#include "Game/TextControl/GlyphDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Platform/Fonts/FakeFonts.h"
#include "Platform/Fonts/FreeTypeFonts.h"

namespace {

using plat::FakeGlyphShape;

constexpr u32 kCode = 0x889F;  // any double-byte code: its shape is set by each test

class GlyphDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { font_ = fake_.CreateFont(plat::FontRequest{"F", 16, 0, 128, 1}); }
  // Draws into a plane of sentinels and returns it.
  std::vector<u8> Draw(u32 quality, const Rect* clip, plat::GlyphMetrics* m, i32 w = 8, i32 h = 4) {
    std::vector<u8> plane(static_cast<size_t>(w) * h, 0xEE);
    EXPECT_TRUE(DrawGlyph(plane.data(), w, clip, font_.get(), kCode, quality, 0, m));
    return plane;
  }
  plat::FakeFontRasterizer fake_;
  std::unique_ptr<plat::Font> font_;
};

TEST_F(GlyphDrawTest, PlainQualitiesScaleTheirLevelsTo255) {
  fake_.SetGlyph(kCode, FakeGlyphShape{3, 2, 1, 9, 12}, FakeGlyphShape{6, 4, 2, 18, 24});
  fake_.SetLevels(kCode, false, {0, 1, 2, 4, 3, 4});
  struct Case {
    u32 quality;
    u8 expected[6];
  };
  const Case cases[] = {
      {0, {0, 255, 255, 255, 255, 255}},  // monochrome: every set bit
      {1, {0, 63, 127, 255, 191, 255}},   // x 255 >> 2
      {2, {0, 15, 31, 63, 47, 63}},       // x 255 >> 4 (levels up to 16)
      {3, {0, 3, 7, 15, 11, 15}},         // x 255 >> 6 (levels up to 64)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    plat::GlyphMetrics m;
    const std::vector<u8> plane = Draw(c.quality, nullptr, &m);
    EXPECT_EQ(m.blackBoxX, 3u);
    EXPECT_EQ(m.blackBoxY, 2u);
    EXPECT_EQ(m.originX, 1);
    EXPECT_EQ(m.originY, 9);
    EXPECT_EQ(m.cellIncX, 12);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(plane[(i / 3) * 8 + i % 3], c.expected[i]) << i;
    EXPECT_EQ(plane[3], 0xEE) << "nothing beyond the box";
    EXPECT_EQ(plane[2 * 8], 0xEE);
  }
}

TEST_F(GlyphDrawTest, WideRowsScaleEveryLevelTheSameWay) {
  // Rows wide enough for the vector loop and its tail; levels past a
  // format's top are clamped to it by the fake and scale to 255.
  const u32 w = 37, h = 3;
  fake_.SetGlyph(kCode, FakeGlyphShape{w, h, 0, 9, 40}, FakeGlyphShape{2 * w, 2 * h, 0, 18, 80});
  std::vector<u8> levels(w * h);
  for (size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<u8>(i * 7 % 256);
  fake_.SetLevels(kCode, false, levels);
  for (u32 quality = 1; quality <= 3; ++quality) {
    SCOPED_TRACE(quality);
    plat::GlyphMetrics m;
    const std::vector<u8> plane = Draw(quality, nullptr, &m, 40, 3);
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) {
        const u32 v = levels[y * w + x];
        ASSERT_EQ(plane[y * 40 + x], std::min<u32>(255, v * 255 >> (2 * quality))) << x << ", " << y;
      }
    EXPECT_EQ(plane[w], 0xEE) << "nothing beyond the box";
  }
}

TEST_F(GlyphDrawTest, TheDoubleSizeIsReducedTwoByTwoWithTheOddEdgeRules) {
  // An odd 5 x 3 rendering at the double size, with an odd negative origin.
  fake_.SetGlyph(kCode, FakeGlyphShape{3, 2, 1, 1, 16}, FakeGlyphShape{5, 3, 3, -3, 33});
  fake_.SetLevels(kCode, true, {64, 32, 16, 8, 4,  //
                                60, 28, 12, 4, 2,  //
                                40, 20, 10, 6, 50});
  for (u32 quality : {6u, 7u, 200u}) {
    SCOPED_TRACE(quality);
    plat::GlyphMetrics m;
    const std::vector<u8> plane = Draw(quality, nullptr, &m);
    // Halved metrics, the box rounded up, the rest shifted arithmetically.
    EXPECT_EQ(m.blackBoxX, 3u);
    EXPECT_EQ(m.blackBoxY, 2u);
    EXPECT_EQ(m.originX, 1);
    EXPECT_EQ(m.originY, -2);
    EXPECT_EQ(m.cellIncX, 16);
    const u8 expected[6] = {
        183,  // (64 + 32 + 60 + 28) >> 2 = 46
        39,   // (16 + 8 + 12 + 4) >> 2 = 10
        7,    // last column: its upper pixel 4 >> 1
        79,   // last row: its left pixel 40 >> 1
        19,   // 10 >> 1
        47,   // the corner: 50 >> 2
    };
    for (int i = 0; i < 6; ++i) EXPECT_EQ(plane[(i / 3) * 8 + i % 3], expected[i]) << i;
  }
  // Qualities 4 and 5 take 5 and 17 levels: the same reduction, other scales.
  fake_.SetLevels(kCode, true, {4, 4, 2, 0, 1, 4, 4, 2, 0, 1, 3, 1, 0, 0, 2});
  plat::GlyphMetrics m;
  std::vector<u8> plane = Draw(4, nullptr, &m);
  EXPECT_EQ(plane[0], 255);  // 16 >> 2 = 4, x 255 >> 2
  EXPECT_EQ(plane[1], 63);   // (2 + 0 + 2 + 0) >> 2 = 1
  EXPECT_EQ(plane[2], 0);    // 1 >> 1
  EXPECT_EQ(plane[8], 63);   // 3 >> 1 = 1
  EXPECT_EQ(plane[10], 0);   // 2 >> 2
  plane = Draw(5, nullptr, &m);
  EXPECT_EQ(plane[0], 63);  // 4 x 255 >> 4
}

TEST_F(GlyphDrawTest, AClipLimitsWhatIsWrittenToTheBoxPartInsideIt) {
  fake_.SetGlyph(kCode, FakeGlyphShape{3, 2, 0, 2, 4}, FakeGlyphShape{6, 4, 0, 4, 8});
  fake_.SetLevels(kCode, false, {64, 64, 64, 64, 64, 64});
  const Rect column{1, -5, 2, 9};
  std::vector<u8> plane = Draw(3, &column, nullptr);
  EXPECT_EQ(plane[0], 0xEE);
  EXPECT_EQ(plane[1], 255);
  EXPECT_EQ(plane[2], 0xEE);
  EXPECT_EQ(plane[8 + 1], 255);
  const Rect away{5, 5, 9, 9};
  plane = Draw(3, &away, nullptr);
  EXPECT_EQ(std::count(plane.begin(), plane.end(), 0xEE), 32);
}

TEST_F(GlyphDrawTest, EmptyGlyphsFailuresAndMetricsOnlyCalls) {
  fake_.SetGlyph(kCode, FakeGlyphShape{0, 0, 0, 0, 16}, FakeGlyphShape{0, 0, 0, 0, 32});
  plat::GlyphMetrics m;
  m.cellIncX = 99;
  std::vector<u8> plane = Draw(6, nullptr, &m);
  EXPECT_EQ(m.blackBoxX, 0u);
  EXPECT_EQ(m.cellIncX, 0) << "an empty glyph's metrics are zero";
  EXPECT_EQ(std::count(plane.begin(), plane.end(), 0xEE), 32);

  fake_.SetGlyph(kCode, FakeGlyphShape{2, 2, 0, 2, 4}, FakeGlyphShape{4, 4, 0, 4, 8});
  EXPECT_TRUE(DrawGlyph(nullptr, 0, nullptr, font_.get(), kCode, 4, 0, &m));
  EXPECT_EQ(m.blackBoxX, 2u);
  fake_.SetFailing(true);
  std::vector<u8> dest(16, 0);
  EXPECT_FALSE(DrawGlyph(dest.data(), 4, nullptr, font_.get(), kCode, 3, 0, &m));
  EXPECT_FALSE(DrawGlyph(dest.data(), 4, nullptr, nullptr, kCode, 3, 0, &m));
}

class DrawTextTest : public GlyphDrawTest {
 protected:
  void SetUp() override {
    GlyphDrawTest::SetUp();
    // Ascent 13; 'A' and 'B' are 6 x 10 boxes at origin (1, 10), advance 8.
    fake_.SetLevels('A', false, std::vector<u8>(60, 64));
    fake_.SetLevels('B', false, std::vector<u8>(60, 32));
  }
};

TEST_F(DrawTextTest, CharactersSitOnOneBaselineAndAreClippedNotWrapped) {
  const i32 w = 12, h = 16;
  std::vector<u8> plane(w * h, 0);
  Rect extent;
  ASSERT_TRUE(DrawText(plane.data(), w, w, h, font_.get(), "AB", 2, 3, &extent, 0, 0));
  // A: box at (1, 3); B: pen 8, box at (9, 3), cut at the plane's right edge.
  EXPECT_EQ(plane[3 * w + 0], 0);
  EXPECT_EQ(plane[3 * w + 1], 255);
  EXPECT_EQ(plane[3 * w + 6], 255);
  EXPECT_EQ(plane[3 * w + 7], 0);
  EXPECT_EQ(plane[3 * w + 9], 127);
  EXPECT_EQ(plane[3 * w + 11], 127);
  EXPECT_EQ(plane[2 * w + 11], 0);
  EXPECT_EQ(plane[4 * w + 0], 0) << "B's columns past the edge must not wrap into the next row";
  EXPECT_EQ(plane[13 * w + 1], 0);
  EXPECT_EQ(plane[12 * w + 1], 255);
  EXPECT_EQ(extent.left, 0);
  EXPECT_EQ(extent.top, 0);
  EXPECT_EQ(extent.right, 15);
  EXPECT_EQ(extent.bottom, 13);

  std::fill(plane.begin(), plane.end(), 0);
  ASSERT_TRUE(DrawText(plane.data(), w, w, h, font_.get(), "AB", 2, 3, &extent, 3, kDrawTextFixedAdvance));
  EXPECT_EQ(plane[3 * w + 4], 127) << "B drawn over A at the fixed advance of 3";
  EXPECT_EQ(extent.right, 10);
}

TEST_F(DrawTextTest, ALeadByteAtTheEndIsOneInvalidCharacter) {
  std::vector<u8> plane(64 * 16, 0);
  const char text[] = "A\x82\xA0";
  ASSERT_TRUE(DrawText(plane.data(), 64, 64, 16, font_.get(), text, 2, 3, nullptr, 0, 0));
  // Each character asks for its glyph once; the trail byte past the length is never read.
  EXPECT_EQ(fake_.GetCodes(), (std::vector<u32>{'A', 0x82}));
  i32 bytes = 0;
  EXPECT_EQ(TextCodeAt(text, 3, 1, &bytes), 0x82A0u);
  EXPECT_EQ(bytes, 2);
  EXPECT_EQ(TextCodeAt(text, 2, 1, &bytes), 0x82u);
  EXPECT_EQ(bytes, 1);
}

TEST(GlyphDrawFreeTypeTest, RealGlyphsAtEveryQualityHaveTheNormalSizesMetrics) {
  plat::FreeTypeRasterizer fonts;
  auto font = fonts.CreateFont(plat::FontRequest{"ＭＳ ゴシック", 24, 0, 128, 1});
  ASSERT_TRUE(font);
  // The kanji for "one" is a single horizontal bar: solid in the middle at every quality.
  for (u32 code : {u32{'A'}, u32{0x82A0}, u32{0x88EA}}) {
    plat::GlyphMetrics plain, doubled;
    ASSERT_TRUE(DrawGlyph(nullptr, 0, nullptr, font.get(), code, 3, 0, &plain));
    for (u32 quality = 0; quality <= 6; ++quality) {
      SCOPED_TRACE(testing::Message() << code << " q" << quality);
      plat::GlyphMetrics m;
      std::vector<u8> plane(64 * 64, 0);
      ASSERT_TRUE(DrawGlyph(plane.data(), 64, nullptr, font.get(), code, quality, 0, &m));
      EXPECT_EQ(m.cellIncX, plain.cellIncX);
      // Within a pixel or two of the normal size's box (hinting differs with the size).
      EXPECT_NEAR(static_cast<int>(m.blackBoxX), static_cast<int>(plain.blackBoxX), 2);
      EXPECT_NEAR(static_cast<int>(m.blackBoxY), static_cast<int>(plain.blackBoxY), 2);
      EXPECT_NEAR(m.originY, plain.originY, 1);
      if (code == 0x88EA) {
        // A bar of about a twelfth of the em across most of the cell, halfway up the ascent.
        EXPECT_LE(m.blackBoxY, 3u);
        EXPECT_GE(m.blackBoxX, 18u);
        EXPECT_NEAR(m.originY, 11, 2);
        const u32 midRow = m.blackBoxY / 2;
        EXPECT_EQ(plane[midRow * 64 + m.blackBoxX / 2], 255);
      }
      u32 inked = 0;
      for (u32 y = 0; y < 64; ++y)
        for (u32 x = 0; x < 64; ++x)
          if (plane[y * 64 + x]) {
            inked++;
            EXPECT_LT(x, m.blackBoxX);
            EXPECT_LT(y, m.blackBoxY);
          }
      EXPECT_GT(inked, 10u);
    }
    // A space is an empty glyph with half the em as its advance, at every quality.
    for (u32 quality = 0; quality <= 6; ++quality) {
      plat::GlyphMetrics m;
      std::vector<u8> plane(16, 0xEE);
      ASSERT_TRUE(DrawGlyph(plane.data(), 4, nullptr, font.get(), ' ', quality, 0, &m));
      EXPECT_EQ(m.blackBoxX, 0u);
      EXPECT_EQ(plane[0], 0xEE);
    }
    plat::AbcWidths space;
    ASSERT_TRUE(font->GetCharAbcWidths(' ', &space));
    EXPECT_EQ(space.a + static_cast<i32>(space.b) + space.c, 12);
    // The double size's own metrics are halved with the box rounded up.
    plat::GlyphBitmap big;
    ASSERT_TRUE(font->GetGlyph(code, plat::GlyphFormat::Gray8, true, &big));
    ASSERT_TRUE(DrawGlyph(nullptr, 0, nullptr, font.get(), code, 6, 0, &doubled));
    EXPECT_EQ(doubled.blackBoxX, (big.metrics.blackBoxX + 1) / 2);
    EXPECT_EQ(doubled.blackBoxY, (big.metrics.blackBoxY + 1) / 2);
    EXPECT_EQ(doubled.originY, big.metrics.originY >> 1);
  }
}

}  // namespace
