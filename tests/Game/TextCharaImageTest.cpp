/*
 * Checks how a character image is rendered from a font, decorated with a colour and shadow, and
 * drawn. A fake rasteriser supplies glyphs of known size and coverage, so image rectangles and
 * pixels can be worked out by hand. Render fetches the coverage and builds the image, Redecorate
 * rebuilds the image from the coverage kept, and Draw puts it on a target surface from which the
 * pixels are read. The later tests compare images with a reference blend, and images on shared
 * sheets with images that have their own surface.
 */
#include "Game/TextControl/TextCharaImage.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Game/TextControl/TextCharaSheet.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"
#include "LibDx/SurfaceFixture.h"
#include "Platform/Fonts/FakeFonts.h"

namespace {

constexpr u32 kCode = 0x82A0;
// Styles take colours with red in the lowest byte, while PixelAt gives blue there. kRed and
// kBluePixel are thus the same number, and a mix-up would compile and test for the wrong colour.
constexpr u32 kRed = 0x0000FF;    // COLORREF
constexpr u32 kBlue = 0xFF0000;
constexpr u32 kRedPixel = 0xFF0000;  // the same colours as 32-bit B, G, R pixels
constexpr u32 kBluePixel = 0x0000FF;

// Each channel within 2 of the expected one: the blend's own rounding.
bool Near(u32 pixel, u32 expected) {
  // Shifts 0, 8 and 16 cover the three colour channels; the top byte is ignored. For example,
  // 0xFE0100 passes against 0xFF0000 with differences of 1, 1 and 0, but 0xFC0000 fails with 3.
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = (pixel >> shift) & 0xFF, b = (expected >> shift) & 0xFF;
    if (a - b > 2 || b - a > 2) return false;
  }
  return true;
}

class TextCharaImageTest : public SurfaceTest {
 protected:
  void SetUp() override {
    SurfaceTest::SetUp();
    // A solid 4 x 3 glyph at origin (1, 12); ascent 13 and no internal leading.
    fake_.SetGlyph(kCode, plat::FakeGlyphShape{4, 3, 1, 12, 16}, plat::FakeGlyphShape{8, 6, 2, 24, 32});
    // One level for each of the 4 x 3 pixels, all at 64, the full coverage.
    fake_.SetLevels(kCode, false, std::vector<u8>(12, 64));
    font_ = fake_.CreateFont(plat::FontRequest{"F", 16, 0, 128, 1});
    ASSERT_TRUE(target_.CreateSurface(64, 64, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
    ASSERT_TRUE(target_.Cls(0, nullptr));
  }
  // The glyph is red and the shadow blue, so a pixel tells which of them was painted there.
  // Callers that want no shadow set flags to 0 afterwards.
  GlyphStyle Style(i16 dx, i16 dy) {
    GlyphStyle s;
    s.colour = kRed;
    s.quality = 3;
    s.flags = kGlyphStyleShadow;
    s.shadowDx = dx;
    s.shadowDy = dy;
    s.shadowColour = kBlue;
    s.shadowOpacity = 256;
    return s;
  }
  // Declared before font_ because members are destroyed in reverse order: the font goes before the
  // rasteriser that made it.
  plat::FakeFontRasterizer fake_;
  std::unique_ptr<plat::Font> font_;
  CDDS target_;
};

TEST_F(TextCharaImageTest, AShadowGrowsTheImageOnItsSideAndTheGlyphStaysInPlace) {
  struct Case {
    i16 dx, dy;
    // The union of the glyph's box (1, 1, 5, 4) and the same box moved by the shadow offset. For
    // (3, -1) the shadow is (4, 0, 8, 3), which gives (1, 0, 8, 4).
    Rect image;
  };
  // The glyph's box is at (1, 1) from the cell origin: x = origin x, y = ascent - origin y.
  const Case cases[] = {
      {2, 2, {1, 1, 7, 6}},
      {-2, -2, {-1, -1, 5, 4}},
      {3, -1, {1, 0, 8, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    TextCharaImage image;
    ASSERT_TRUE(image.Render(kCode, font_.get(), nullptr, Style(c.dx, c.dy)));
    Rect r;
    image.GetImageRect(&r);
    EXPECT_EQ(r.left, c.image.left);
    EXPECT_EQ(r.top, c.image.top);
    EXPECT_EQ(r.right, c.image.right);
    EXPECT_EQ(r.bottom, c.image.bottom);
    // The shadow widens the image only; advance and cell stay as they are, so it cannot shift the
    // text that follows.
    EXPECT_EQ(image.m_advance, 16);
    EXPECT_EQ(image.m_cellWidth, 16);
    EXPECT_EQ(image.m_cellHeight, 16);

    ASSERT_TRUE(target_.Cls(0, nullptr));
    ASSERT_TRUE(image.Draw(&target_, nullptr, 0, 20, 20, 256, 0, nullptr));
    // The glyph covers (21..24, 21..23) whatever the shadow; the shadow shows beside it.
    for (i32 y = 21; y < 24; ++y)
      for (i32 x = 21; x < 25; ++x) EXPECT_TRUE(Near(PixelAt(target_, x, y), kRedPixel)) << x << "," << y;
    // Picks a pixel inside the shadow but outside the glyph. For (2, 2) it is (26, 24), where the
    // shadow covers (23..26, 23..25); for (-2, -2) it is (19, 19), the shadow's top left corner.
    const i32 sx = c.dx > 0 ? 24 + c.dx : 21 + c.dx;
    const i32 sy = c.dy > 0 ? 23 + c.dy - 1 : 21 + c.dy;
    EXPECT_TRUE(Near(PixelAt(target_, sx, sy), kBluePixel));
    EXPECT_TRUE(Near(PixelAt(target_, 30, 30), 0));
  }
}

TEST_F(TextCharaImageTest, RedecoratingReusesTheCoverageAndKeepsTheQuality) {
  TextCharaImage image;
  ASSERT_TRUE(image.Render(kCode, font_.get(), nullptr, Style(2, 2)));
  const u32 calls = fake_.GetGlyphCalls();
  GlyphStyle next = Style(-2, -2);
  next.colour = kBlue;
  next.shadowColour = kRed;
  // Redecorating cannot change the quality, since the coverage is not made again, and it drops the
  // extra flag bits; the checks below expect 3 and the shadow flag alone.
  next.quality = 0;
  next.flags |= 0x1234;
  ASSERT_TRUE(image.Redecorate(next));
  EXPECT_EQ(fake_.GetGlyphCalls(), calls) << "no new rasterising";
  EXPECT_EQ(image.m_style.quality, 3);
  EXPECT_EQ(image.m_style.flags, kGlyphStyleShadow);
  EXPECT_EQ(image.m_style.colour, kBlue);
  Rect r;
  image.GetImageRect(&r);
  EXPECT_EQ(r.left, -1);
  EXPECT_EQ(r.top, -1);
  ASSERT_TRUE(image.Draw(&target_, nullptr, 0, 20, 20, 256, 0, nullptr));
  // Glyph and shadow overlap here, so this also shows that the glyph is painted over the shadow.
  EXPECT_TRUE(Near(PixelAt(target_, 21, 21), kBluePixel));
  EXPECT_TRUE(Near(PixelAt(target_, 19, 19), kRedPixel));
  // The smaller image reuses the surface it had.
  const CDDS* surface = image.m_image.get();
  GlyphStyle plain = next;
  plain.flags = 0;
  ASSERT_TRUE(image.Redecorate(plain));
  EXPECT_EQ(image.m_image.get(), surface);
  image.GetImageRect(&r);
  // Down from 6 with the shadow, which reached from -1 to 5.
  EXPECT_EQ(r.right - r.left, 4);
}

TEST_F(TextCharaImageTest, SpacesAndCodeZeroAreEmptyCharacters) {
  TextCharaImage space;
  // Succeeds with an empty image even though a shadow is asked for. The space keeps its advance
  // and cell height, so it still takes up room in a line.
  ASSERT_TRUE(space.Render(' ', font_.get(), nullptr, Style(2, 2)));
  Rect r;
  space.GetImageRect(&r);
  EXPECT_EQ(r.right - r.left, 0);
  EXPECT_EQ(space.m_advance, 8);
  EXPECT_EQ(space.m_cellHeight, 16);
  EXPECT_TRUE(space.Draw(&target_, nullptr, 0, 0, 0, 256, 0, nullptr));
  EXPECT_TRUE(space.Redecorate(Style(1, 1)));

  TextCharaImage none;
  // Code 0 also succeeds, but unlike a space it has neither advance nor height.
  ASSERT_TRUE(none.Render(0, font_.get(), nullptr, Style(2, 2)));
  EXPECT_EQ(none.m_advance, 0);
  EXPECT_EQ(none.m_cellHeight, 0);
  none.GetImageRect(&r);
  EXPECT_EQ(r.right, 0);
}

TEST_F(TextCharaImageTest, AFailureLeavesTheCharacterWithoutAnImage) {
  TextCharaImage image;
  ASSERT_TRUE(image.Render(kCode, font_.get(), nullptr, Style(2, 2)));
  fake_.SetFailing(true);
  // The earlier success matters: the failed call must discard the image already there, not leave
  // the old one to be drawn.
  EXPECT_FALSE(image.Render(kCode, font_.get(), nullptr, Style(2, 2)));
  Rect r;
  image.GetImageRect(&r);
  EXPECT_EQ(r.right - r.left, 0);
  // Drawing a character without an image succeeds and paints nothing, so the target keeps the
  // black from SetUp.
  ASSERT_TRUE(image.Draw(&target_, nullptr, 0, 20, 20, 256, 0, nullptr));
  EXPECT_TRUE(Near(PixelAt(target_, 21, 21), 0));
  EXPECT_FALSE(image.Render(kCode, nullptr, nullptr, Style(2, 2)));
}

TEST_F(TextCharaImageTest, SuppliedTextMetricsPlaceTheImage) {
  plat::TextMetrics tm{20, 17, 3, 2, 0, 8, 16, 400};
  TextCharaImage image;
  // A shadow at offset (0, 0) lies exactly under the glyph and does not grow the image, so the top
  // comes from the metrics alone: 7 here, against 1 with the font's own.
  ASSERT_TRUE(image.Render(kCode, font_.get(), &tm, Style(0, 0)));
  Rect r;
  image.GetImageRect(&r);
  EXPECT_EQ(r.top, 2 + 17 - 12);  // internal leading + ascent - origin y
  EXPECT_EQ(image.m_cellHeight, 20);
}

// Without a shadow the image is painted straight from the coverage; it must
// hold exactly what the Normal blend of the colour through the coverage onto
// a cleared image gives, in every pixel layout, for a new image and for one
// redecorated in place.
TEST_F(TextCharaImageTest, AnImageWithoutShadowMatchesTheBlendOfItsCoverage) {
  // Twelve levels for the 4 x 3 glyph, with both ends of the 0 to 64 range and the values next to
  // the ends and the middle, where rounding is most likely to differ.
  const std::vector<u8> levels = {0, 1, 2, 31, 32, 33, 63, 64, 64, 17, 0, 48};
  for (plat::PixelLayout layout :
       {plat::PixelLayout::Bgrx32, plat::PixelLayout::Bgr24, plat::PixelLayout::Rgb565, plat::PixelLayout::Rgb555}) {
    SCOPED_TRACE(static_cast<int>(layout));
    UseLayout(layout);
    fake_.SetLevels(kCode, false, levels);
    TextCharaImage image;
    GlyphStyle style = Style(0, 0);
    style.flags = 0;
    style.colour = 0x3366CC;
    ASSERT_TRUE(image.Render(kCode, font_.get(), nullptr, style));
    // White takes the channels to their maximum and 0x010203 keeps them at 1 to 3. The comparison
    // below is exact, without the tolerance of Near.
    for (u32 colour : {0x3366CCu, 0xFFFFFFu, 0x010203u}) {
      SCOPED_TRACE(colour);
      if (colour != style.colour) {  // the first round checks the new image
        style.colour = colour;
        ASSERT_TRUE(image.Redecorate(style));
      }
      ASSERT_TRUE(image.m_image);
      // The image has a surface to itself and starts at its (0, 0), so right and bottom serve as
      // width and height.
      const i32 w = image.m_srcRect.right, h = image.m_srcRect.bottom;
      ASSERT_EQ(w, 4);
      ASSERT_EQ(h, 3);
      CDDS want;
      ASSERT_TRUE(want.CreateSurface(w, h, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
      ASSERT_TRUE(want.CreateAlpha(4));
      ASSERT_TRUE(want.Cls(0, nullptr));
      // Colour and alpha are separate planes, and the reference blend must start from both
      // cleared.
      want.FillAlpha(0);
      const Rect mask{0, 0, w, h};
      ASSERT_TRUE(BlendFillMask(&want, want.GetAlpha(), static_cast<i32>(want.GetAlphaPitch()), nullptr, 0, 0, colour,
                                image.m_coverage.GetTopRow(), image.m_coverage.GetPitch(), &mask, 256, 0, nullptr));
      for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x) {
          EXPECT_EQ(PixelAt(*image.m_image, x, y), PixelAt(want, x, y)) << x << "," << y;
          // Each surface is indexed with its own alpha pitch, as the two need not have the same
          // row length.
          EXPECT_EQ(image.m_image->GetAlpha()[y * image.m_image->GetAlphaPitch() + x],
                    want.GetAlpha()[y * want.GetAlphaPitch() + x])
              << x << "," << y;
        }
    }
  }
}

}  // namespace

// Characters of a page take slots of shared sheets: shelves and sheets fill
// up, no two slots overlap, and every character draws exactly what it draws
// with a surface of its own, new, redecorated in its slot, and grown out of it.
TEST_F(TextCharaImageTest, ImagesOnSharedSheetsDrawWhatImagesOfTheirOwnDraw) {
  constexpr u32 kBig = 0x88A0;
  constexpr i32 kCount = 40;
  fake_.SetGlyph(kBig, plat::FakeGlyphShape{40, 30, 1, 12, 44}, plat::FakeGlyphShape{80, 60, 2, 24, 88});
  std::vector<u8> levels(40 * 30);
  // Column times 7 plus row times 3, wrapped to 0..64: i = 41 is column 1, row 1 and gets 10. The
  // uneven pattern makes a shifted or overwritten slot visible.
  for (size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<u8>((i % 40 * 7 + i / 40 * 3) % 65);
  fake_.SetLevels(kBig, false, levels);
  CDDS target;
  ASSERT_TRUE(target.CreateSurface(96, 96, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  // Declared before the images so that it is destroyed after them.
  TextCharaSheets sheets;
  std::vector<std::unique_ptr<TextCharaImage>> shared, own;
  auto style = [&](i32 i) {
    // Offsets run over -1..1 across and -2..2 down, so the images differ in size and the slots do
    // not form a plain grid. Every fourth character has no shadow.
    GlyphStyle s = Style(static_cast<i16>(i % 3 - 1), static_cast<i16>(i % 5 - 2));
    if (i % 4 == 0) s.flags = 0;
    // The mask keeps the product to 24 bits: for i = 15 it is 0x1020300, cut to 0x020300.
    s.colour = 0x102030u * static_cast<u32>(i + 1) & 0xFFFFFFu;
    return s;
  };
  for (i32 i = 0; i < kCount; ++i) {
    shared.push_back(std::make_unique<TextCharaImage>());
    own.push_back(std::make_unique<TextCharaImage>());
    ASSERT_TRUE(shared.back()->Render(kBig, font_.get(), nullptr, style(i), &sheets));
    ASSERT_TRUE(own.back()->Render(kBig, font_.get(), nullptr, style(i)));
  }
  auto sameDrawing = [&](i32 i) {
    SCOPED_TRACE(i);
    std::vector<u32> want;
    // The character with its own surface comes first and fills want; the shared one is then
    // compared with it.
    for (TextCharaImage* image : {own[i].get(), shared[i].get()}) {
      ASSERT_TRUE(target.Cls(0x123456, nullptr));
      // Opacity 200 over a coloured background lets the background show through, so wrong alpha is
      // noticed as well as wrong colour. The whole target is compared, which also catches pixels
      // taken from a neighbouring slot.
      ASSERT_TRUE(image->Draw(&target, nullptr, 0, 30, 30, 200, 0, nullptr));
      std::vector<u32> got;
      for (i32 y = 0; y < 96; ++y)
        for (i32 x = 0; x < 96; ++x) got.push_back(PixelAt(target, x, y));
      if (want.empty()) want = got;
      else EXPECT_EQ(got, want);
    }
  };
  std::vector<const CDDS*> sheetsSeen;
  for (i32 i = 0; i < kCount; ++i) {
    const TextCharaImage& a = *shared[i];
    if (std::find(sheetsSeen.begin(), sheetsSeen.end(), a.m_image.get()) == sheetsSeen.end())
      sheetsSeen.push_back(a.m_image.get());
    for (i32 j = 0; j < i; ++j) {
      const TextCharaImage& b = *shared[j];
      // Slots on different sheets may have the same coordinates.
      if (a.m_image != b.m_image) continue;
      // Right and bottom are exclusive, so slots that only touch, one ending at the column where
      // the next begins, count as apart.
      const bool apart = a.m_slot.right <= b.m_slot.left || b.m_slot.right <= a.m_slot.left ||
                         a.m_slot.bottom <= b.m_slot.top || b.m_slot.bottom <= a.m_slot.top;
      EXPECT_TRUE(apart) << i << " and " << j;
    }
    sameDrawing(i);
  }
  // More than one sheet shows that a full sheet leads to another; fewer than ten for 40 characters
  // shows that sheets are really shared.
  EXPECT_GT(sheetsSeen.size(), 1u);
  EXPECT_LT(sheetsSeen.size(), 10u);
  // New colours in place, and shadows that outgrow the slot.
  for (i32 i = 0; i < kCount; ++i) {
    GlyphStyle s = style(i + 1);
    // This shadow makes the image 44 x 33, larger than the 41 x 32 that style() can reach at most.
    if (i % 3 == 0) s = Style(4, -3);
    ASSERT_TRUE(shared[i]->Redecorate(s));
    ASSERT_TRUE(own[i]->Redecorate(s));
  }
  // Drawn only after all characters have changed, so that one written over another's slot, earlier
  // or later in the order, is found.
  for (i32 i = 0; i < kCount; ++i) sameDrawing(i);
}
