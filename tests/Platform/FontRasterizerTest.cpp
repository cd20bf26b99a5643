/*
 * Checks glyph drawing and measuring through fonts that a rasterizer creates from a face name,
 * height and weight. Fonts are then asked for bitmaps and widths by Shift-JIS code, and the
 * answers are checked against fixed numbers and against one another. Fonts from one rasterizer
 * share its glyph cache, so several tests clear that cache or compare the rasterise count before
 * and after a call. The cache's eviction, a font file registered at run time and the fake
 * rasterizer have their own tests. The FreeType tests need the IPA and DejaVu fonts installed,
 * because a missing face is replaced by another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Fonts/FakeFonts.h"
#include "Platform/Fonts/Fonts.h"
#include "Platform/Fonts/FreeTypeFonts.h"
#include "Platform/Fonts/GlyphCache.h"
#include "Platform/Fonts/PrivateFont.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

// The names use full-width letters and, in the second, a full-width P. GetFaceName is compared
// with these exact bytes, so the file's encoding must be kept.
constexpr char kGothic[] = "ＭＳ ゴシック";
constexpr char kPGothic[] = "ＭＳ Ｐゴシック";

// The highest level found in a bitmap and the number of pixels that are not blank.
struct Levels {
  uint32_t max = 0;
  uint32_t nonZero = 0;
};

// Reads one byte per pixel, so it suits the grey formats. A Mono row packs eight pixels into a
// byte, and this loop would run past its end.
Levels Scan(const plat::GlyphBitmap& g) {
  Levels l;
  for (uint32_t y = 0; y < g.metrics.blackBoxY; ++y)
    for (uint32_t x = 0; x < g.metrics.blackBoxX; ++x) {
      // Rows are pitch bytes apart, not blackBoxX, because they are padded to a multiple of four.
      // A box 22 wide has a pitch of at least 24.
      const uint8_t v = g.bits[y * g.pitch + x];
      l.max = std::max<uint32_t>(l.max, v);
      l.nonZero += v != 0;
    }
  return l;
}

// Takes the padding along with the pixels. The copy stays valid whatever later GetGlyph calls do
// with the storage that bits points to.
std::vector<uint8_t> Copy(const plat::GlyphBitmap& g) { return std::vector<uint8_t>(g.bits, g.bits + g.size); }

class FreeTypeFontsTest : public ::testing::Test {
 protected:
  // A weight of 0 is what tests pass when boldness does not matter; it gives the regular widths.
  std::unique_ptr<plat::Font> Make(const char* face, int height, int weight = 0) {
    return fonts_.CreateFont(plat::FontRequest{face, height, weight, 128, 1});
  }
  // The test framework builds a new fixture for each test, so cached glyphs and registered font
  // files do not carry over through this member.
  plat::FreeTypeRasterizer fonts_;
};

TEST_F(FreeTypeFontsTest, TheDataFaceNamesResolveToTheIpaFontsUnderTheirOwnNames) {
  for (const char* face : {kGothic, kPGothic}) {
    auto font = Make(face, 24);
    ASSERT_TRUE(font) << face;
    EXPECT_EQ(font->GetFaceName(), face);
    plat::TextMetrics tm;
    font->GetTextMetrics(&tm);
    EXPECT_EQ(tm.height, 24);
    // The em fills the cell; the ascent is the fonts' 1802 of 2048 units.
    EXPECT_EQ(tm.ascent, 21);
    // 24 * 1802 / 2048 is 21.1, which gives 21 rows above the baseline and leaves 3 of the 24
    // below it.
    EXPECT_EQ(tm.descent, 3);
    EXPECT_EQ(tm.internalLeading, 0);
  }
  // The leading @ has to survive name matching and come back in the reported name.
  auto vertical = Make("@ＭＳ ゴシック", 24);
  ASSERT_TRUE(vertical);
  EXPECT_EQ(vertical->GetFaceName(), "@ＭＳ ゴシック");
  // A face nobody has is replaced, and the replacement says so.
  auto other = Make("No Such Face At All", 24);
  ASSERT_TRUE(other);
  EXPECT_NE(other->GetFaceName(), "No Such Face At All");
  EXPECT_FALSE(other->GetFaceName().empty());
}

TEST_F(FreeTypeFontsTest, GlyphsOfEachKindHaveMetricsLevelsAndWidthsThatAgree) {
  auto font = Make(kGothic, 24);
  ASSERT_TRUE(font);
  struct Case {
    uint32_t code;
    int32_t advance;
    bool empty;
  };
  const Case cases[] = {
      {'A', 12, false},     // ASCII letter: half width
      {0x82A0, 24, false},  // hiragana a
      {0x8ABF, 24, false},  // kanji
      {' ', 12, true},
      {0x8140, 24, true},  // ideographic space
      {0x8540, 24, true},  // a double-byte code CP932 leaves undefined
      {0x81, 12, true},    // a lead byte without its trail
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    plat::AbcWidths abc;
    ASSERT_TRUE(font->GetCharAbcWidths(c.code, &abc));
    // The three widths must add up to the advance even for blank characters. The middle one is
    // cast so that the sum is done in signed arithmetic, as the outer two may be negative.
    EXPECT_EQ(abc.a + static_cast<int32_t>(abc.b) + abc.c, c.advance);
    for (auto format : {plat::GlyphFormat::Mono, plat::GlyphFormat::Gray2, plat::GlyphFormat::Gray4,
                        plat::GlyphFormat::Gray8}) {
      plat::GlyphBitmap g;
      ASSERT_TRUE(font->GetGlyph(c.code, format, false, &g));
      EXPECT_EQ(g.metrics.cellIncX, c.advance);
      // A blank character is a success with no bits, not a failure. Its advance still counts, but
      // there is no box to check.
      if (c.empty) {
        EXPECT_EQ(g.size, 0u);
        continue;
      }
      ASSERT_GT(g.size, 0u);
      EXPECT_EQ(g.pitch % 4, 0u);
      EXPECT_EQ(g.size, g.pitch * g.metrics.blackBoxY);
      // The box lies in the cell: above the descent, below the ascent; the
      // widths of the outline as designed are within a pixel of the hinted
      // grey box (monochrome hinting moves stems further).
      if (format != plat::GlyphFormat::Mono) {
        EXPECT_NEAR(static_cast<int32_t>(abc.b), static_cast<int32_t>(g.metrics.blackBoxX), 1);
        EXPECT_NEAR(abc.a, g.metrics.originX, 1);
      }
      EXPECT_LE(g.metrics.originY, 21);
      // originY is the box's top edge above the baseline, so subtracting the height gives its
      // bottom edge. A top of 20 and a height of 22 end at -2, within the descent of 3.
      EXPECT_GE(g.metrics.originY - static_cast<int32_t>(g.metrics.blackBoxY), -3);
      if (format == plat::GlyphFormat::Mono) {
        EXPECT_GE(g.pitch * 8, g.metrics.blackBoxX);
        continue;
      }
      // The grey formats count from 0 up to and including 4, 16 or 64. Gray8 therefore peaks at
      // 64, not 255, and code that blends with these levels must divide accordingly.
      const uint32_t top = format == plat::GlyphFormat::Gray2 ? 4 : format == plat::GlyphFormat::Gray4 ? 16 : 64;
      const Levels l = Scan(g);
      EXPECT_EQ(l.max, top) << "solid strokes reach the top level";
      EXPECT_GT(l.nonZero, 10u);
    }
  }
}

TEST_F(FreeTypeFontsTest, TheDoubleSizeIsTheGlyphAtTwiceThePixelSize) {
  auto font = Make(kGothic, 24);
  auto big = Make(kGothic, 48);
  ASSERT_TRUE(font && big);
  plat::GlyphBitmap a, b;
  ASSERT_TRUE(font->GetGlyph(0x8ABF, plat::GlyphFormat::Gray8, true, &a));
  // Bits and metrics are saved before the second request, so the comparison does not depend on the
  // first bitmap staying in the cache.
  const std::vector<uint8_t> doubled = Copy(a);
  const plat::GlyphMetrics m = a.metrics;
  ASSERT_TRUE(big->GetGlyph(0x8ABF, plat::GlyphFormat::Gray8, false, &b));
  EXPECT_EQ(m.blackBoxX, b.metrics.blackBoxX);
  EXPECT_EQ(m.blackBoxY, b.metrics.blackBoxY);
  EXPECT_EQ(m.cellIncX, 48);
  EXPECT_EQ(doubled, Copy(b));
}

TEST_F(FreeTypeFontsTest, WeightsFrom600AreAboutOnePixelBolderAndOneWider) {
  auto normal = Make(kGothic, 24, 400);
  auto bold = Make(kGothic, 24, 600);
  // 599 is the last weight below the bold threshold, so its advance must equal that of 400.
  auto below = Make(kGothic, 24, 599);
  ASSERT_TRUE(normal && bold && below);
  for (uint32_t code : {uint32_t{'l'}, uint32_t{0x8ABF}}) {
    SCOPED_TRACE(code);
    plat::GlyphBitmap g;
    ASSERT_TRUE(normal->GetGlyph(code, plat::GlyphFormat::Gray8, false, &g));
    const plat::GlyphMetrics n = g.metrics;
    const uint32_t inkNormal = Scan(g).nonZero;
    ASSERT_TRUE(bold->GetGlyph(code, plat::GlyphFormat::Gray8, false, &g));
    // The extra pixel applies to narrow and wide characters alike: a kanji cell of 24 becomes 25.
    // The measured widths below must include it too, or text layout would disagree with drawing.
    EXPECT_EQ(g.metrics.cellIncX, n.cellIncX + 1);
    EXPECT_GE(g.metrics.blackBoxX, n.blackBoxX);
    EXPECT_LE(g.metrics.blackBoxX, n.blackBoxX + 3);  // one pixel of stroke, spilling into partial pixels
    EXPECT_GT(Scan(g).nonZero, inkNormal);
    plat::AbcWidths abc;
    ASSERT_TRUE(bold->GetCharAbcWidths(code, &abc));
    EXPECT_EQ(abc.a + static_cast<int32_t>(abc.b) + abc.c, n.cellIncX + 1);
    ASSERT_TRUE(below->GetGlyph(code, plat::GlyphFormat::Gray8, false, &g));
    EXPECT_EQ(g.metrics.cellIncX, n.cellIncX);
  }
}

TEST_F(FreeTypeFontsTest, ACharacterIsRasterisedOncePerForm) {
  auto font = Make(kGothic, 24);
  auto same = Make(kGothic, 24);
  ASSERT_TRUE(font && same);
  plat::GlyphBitmap g;
  ASSERT_TRUE(font->GetGlyph(0x82A0, plat::GlyphFormat::Gray8, true, &g));
  // The first request has already been counted here. The two repeats must add nothing, even
  // through the second font object, so entries belong to the face and size rather than to the
  // object.
  const uint64_t after = fonts_.GetRasterizeCount();
  ASSERT_TRUE(same->GetGlyph(0x82A0, plat::GlyphFormat::Gray8, true, &g));
  ASSERT_TRUE(font->GetGlyph(0x82A0, plat::GlyphFormat::Gray8, true, &g));
  EXPECT_EQ(fonts_.GetRasterizeCount(), after);
  // Another level format or size form is another rendering.
  ASSERT_TRUE(font->GetGlyph(0x82A0, plat::GlyphFormat::Gray4, true, &g));
  EXPECT_EQ(fonts_.GetRasterizeCount(), after + 1);
  // The widths are measured once too.
  plat::AbcWidths abc;
  ASSERT_TRUE(font->GetCharAbcWidths(0x82A0, &abc));
  ASSERT_TRUE(same->GetCharAbcWidths(0x82A0, &abc));
  // Measuring counts as one load, and the second font finds the result in the cache: one for Gray4
  // plus one for the widths.
  EXPECT_EQ(fonts_.GetRasterizeCount(), after + 2);
  fonts_.ClearGlyphCache();
  // This form was cached before the clear, so the count rises only because the entry was dropped.
  ASSERT_TRUE(font->GetGlyph(0x82A0, plat::GlyphFormat::Gray8, true, &g));
  EXPECT_EQ(fonts_.GetRasterizeCount(), after + 3);
}

// The advance alone comes from the font's tables without a load; it must be
// the measured widths' sum for every character, regular and bold, including
// Latin glyphs whose left bearing differs from their x minimum.
TEST_F(FreeTypeFontsTest, TheAdvanceAloneIsTheSumOfTheMeasuredWidths) {
  std::vector<uint32_t> single, all;
  // Collects the single-byte codes: 0x20 to 0x7E and the half-width katakana from 0xA1 to 0xDF.
  // The gap holds the delete code and the lead bytes.
  for (uint32_t c = 0x20; c <= 0xDF; ++c)
    if (c < 0x7F || c >= 0xA1) single.push_back(c);
  all = single;
  for (uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
    // Lead bytes are 0x81 to 0x9F and 0xE0 to 0xFC, and 0x7F is no trail byte. Lead 0x82 with
    // trail 0xA0 makes 0x82A0. Codes without a character are included, since they have an advance
    // as well.
    if (lead > 0x9F && lead < 0xE0) continue;
    for (uint32_t trail = 0x40; trail <= 0xFC; ++trail)
      if (trail != 0x7F) all.push_back(lead << 8 | trail);
  }
  struct Case {
    const char* face;
    const std::vector<uint32_t>* codes;
  };
  const Case cases[] = {{kGothic, &all}, {kPGothic, &all}, {"DejaVu Sans", &single},
                        {"DejaVu Serif Condensed", &single}};
  for (const Case& c : cases)
    for (int height : {9, 16, 18, 24, 43})
      for (int weight : {400, 700}) {
        SCOPED_TRACE(testing::Message() << c.face << " " << height << " " << weight);
        auto fast = Make(c.face, height, weight);
        auto measured = Make(c.face, height, weight);
        ASSERT_TRUE(fast && measured);
        // Without this check a missing DejaVu font would be replaced and the test would pass on
        // some other face.
        if (c.codes == &single) ASSERT_EQ(fast->GetFaceName(), c.face);
        // Both fonts share the cache. Emptying it, and asking for the advance before the widths of
        // the same code, keeps an earlier measurement from standing in for the table lookup.
        fonts_.ClearGlyphCache();
        uint32_t differing = 0;
        for (uint32_t code : *c.codes) {
          int32_t advance = -1;
          plat::AbcWidths abc;
          ASSERT_TRUE(fast->GetCharAdvance(code, &advance));
          ASSERT_TRUE(measured->GetCharAbcWidths(code, &abc));
          const int32_t sum = abc.a + static_cast<int32_t>(abc.b) + abc.c;
          // Counts each mismatch but prints the first five, so a systematic error does not flood
          // the output with thousands of lines.
          if (advance != sum && ++differing <= 5) ADD_FAILURE() << std::hex << code << ": " << advance << " " << sum;
        }
        EXPECT_EQ(differing, 0u);
      }
  // A kana's advance costs no load of its outline.
  auto font = Make(kGothic, 24);
  ASSERT_TRUE(font);
  fonts_.ClearGlyphCache();
  const uint64_t before = fonts_.GetRasterizeCount();
  int32_t advance = 0;
  ASSERT_TRUE(font->GetCharAdvance(0x82A0, &advance));
  EXPECT_EQ(advance, 24);
  EXPECT_EQ(fonts_.GetRasterizeCount(), before);
}

TEST_F(FreeTypeFontsTest, TheCacheStaysWithinItsBound) {
  auto font = Make(kGothic, 48);
  ASSERT_TRUE(font);
  fonts_.GetCache().SetMaxBytes(64 * 1024);
  plat::GlyphBitmap g;
  // Doubled from 48, a full cell is 96 by 96 pixels, or 9216 bytes at one byte each. About seven
  // such cells fit in 64 KB, so these 82 codes force evictions.
  for (uint32_t trail = 0xA0; trail <= 0xF1; ++trail) {
    ASSERT_TRUE(font->GetGlyph(0x8200 | trail, plat::GlyphFormat::Gray8, true, &g));
    EXPECT_LE(fonts_.GetCache().GetBytes(), 64u * 1024);
  }
  // Keeping to the bound must not amount to emptying the cache on each insert.
  EXPECT_GT(fonts_.GetCache().GetCount(), 2u);
  // The glyph just handed out is whole even when the store is full.
  const std::vector<uint8_t> last = Copy(g);
  EXPECT_EQ(last.size(), g.pitch * g.metrics.blackBoxY);
}

TEST(GlyphCacheTest, EvictsTheEntryUsedLongestAgo) {
  // Room for exactly three entries of 100 bytes, with the bookkeeping overhead counted for each.
  plat::GlyphCache cache(3 * (plat::GlyphCache::kEntryOverhead + 100));
  auto entry = [] {
    plat::CachedGlyph g;
    g.bits.assign(100, 7);
    return g;
  };
  const plat::GlyphKey a{1, 24, 'a', 6, 0}, b{1, 24, 'b', 6, 0}, c{1, 24, 'c', 6, 0}, d{1, 24, 'd', 6, 0};
  cache.Insert(a, entry());
  cache.Insert(b, entry());
  cache.Insert(c, entry());
  // Find is not a plain read: it renews the entry's place in the order. Without this call a would
  // be evicted below instead of b.
  ASSERT_NE(cache.Find(a), nullptr);  // a is now the most recent; b the oldest
  cache.Insert(d, entry());
  EXPECT_EQ(cache.GetCount(), 3u);
  EXPECT_EQ(cache.Find(b), nullptr);
  EXPECT_NE(cache.Find(a), nullptr);
  EXPECT_NE(cache.Find(c), nullptr);
  EXPECT_NE(cache.Find(d), nullptr);
  // Keys that differ only in form are different entries.
  EXPECT_EQ(cache.Find(plat::GlyphKey{1, 24, 'a', 6, plat::kGlyphKeyBold}), nullptr);
  // One entry larger than the bound is still kept alone.
  plat::CachedGlyph huge;
  huge.bits.assign(10000, 1);
  cache.Insert(plat::GlyphKey{2, 1, 1, 6, 0}, std::move(huge));
  // All three older entries have been evicted to make room.
  EXPECT_EQ(cache.GetCount(), 1u);
}

TEST_F(FreeTypeFontsTest, ACodePointTheFaceLacksComesFromAFallbackOrIsAnEmptyCell) {
  auto font = Make(kGothic, 24);
  ASSERT_TRUE(font);
  plat::GlyphBitmap g;
  // U+2211 (CP932 0x8794) is missing from IPAGothic.
  ASSERT_TRUE(font->GetGlyph(0x8794, plat::GlyphFormat::Gray8, false, &g));
  // Either outcome is accepted, since it depends on the installed fonts. What must hold is a
  // positive advance that agrees with the measured widths.
  EXPECT_GT(g.metrics.cellIncX, 0);
  plat::AbcWidths abc;
  ASSERT_TRUE(font->GetCharAbcWidths(0x8794, &abc));
  EXPECT_EQ(abc.a + static_cast<int32_t>(abc.b) + abc.c, g.metrics.cellIncX);
}

class PrivateFontTest : public FreeTypeFontsTest {
 protected:
  void SetUp() override {
    path_ = dir_ / "eudc.bin";
    // The font file is generated anew for each test. A fatal failure here keeps the test body from
    // running without it.
    ASSERT_EQ(testsupport::RunProgram({KELMAR_EUDC_TOOL, path_}, {}, dir_ / "tool.log"), 0);
  }
  testsupport::TempDir dir_;
  std::string path_;
};

TEST_F(PrivateFontTest, TheToolsFontIsFoundByItsFaceNameWhileRegistered) {
  // Matched by fontconfig first (and that match kept): registering still wins.
  auto before = Make(plat::kPrivateFaceName, 24);
  ASSERT_TRUE(before);
  EXPECT_NE(before->GetFaceName(), plat::kPrivateFaceName);
  // A file that cannot be loaded reports 0 and must not disturb the registration that follows.
  EXPECT_EQ(fonts_.AddPrivateFontFile((dir_ / "missing.bin").c_str()), 0);
  ASSERT_EQ(fonts_.AddPrivateFontFile(path_.c_str()), 1);
  auto font = Make(plat::kPrivateFaceName, 24);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->GetFaceName(), plat::kPrivateFaceName);
  std::vector<std::vector<uint8_t>> seen;
  for (uint32_t n = 0; n < plat::kPrivateGlyphCount; ++n) {
    SCOPED_TRACE(n);
    plat::GlyphBitmap g;
    ASSERT_TRUE(font->GetGlyph(plat::kPrivateFirstCode + n, plat::GlyphFormat::Gray8, false, &g));
    ASSERT_GT(g.size, 0u);
    EXPECT_EQ(g.metrics.cellIncX, 24);
    EXPECT_EQ(Scan(g).max, 64u);
    const std::vector<uint8_t> bits = Copy(g);
    // Compares with the glyphs gathered so far, so two codes falling back to one placeholder shape
    // would be caught.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), bits), 0) << "each glyph has its own shape";
    seen.push_back(bits);
    // The user-defined Shift-JIS code of the glyph draws the same shape.
    ASSERT_TRUE(font->GetGlyph(plat::kPrivateFirstUserCode + n, plat::GlyphFormat::Gray8, false, &g));
    EXPECT_EQ(Copy(g), bits);
  }
  EXPECT_TRUE(fonts_.RemovePrivateFontFile(path_.c_str()));
  // The first call ended the registration, so a second one finds nothing to remove.
  EXPECT_FALSE(fonts_.RemovePrivateFontFile(path_.c_str()));
  auto gone = Make(plat::kPrivateFaceName, 24);
  ASSERT_TRUE(gone);
  // Creating the font again must not reuse the match made while the file was registered.
  EXPECT_NE(gone->GetFaceName(), plat::kPrivateFaceName);
}

TEST(FakeFontsTest, FixedMetricsAndAPatternThatDependsOnPlaceAndCode) {
  plat::FakeFontRasterizer fake;
  fake.SetSubstitute("A", "B");
  auto font = fake.CreateFont(plat::FontRequest{"@A", 40, 0, 1, 2});
  ASSERT_TRUE(font);
  // The substitute is looked up without the @, which is then put back: @A becomes @B.
  EXPECT_EQ(font->GetFaceName(), "@B");
  plat::TextMetrics tm;
  font->GetTextMetrics(&tm);
  EXPECT_EQ(tm.height, 16) << "the metrics are fixed whatever the height asked for";
  plat::GlyphBitmap g;
  ASSERT_TRUE(font->GetGlyph(0x82A0, plat::GlyphFormat::Gray4, false, &g));
  ASSERT_EQ(g.metrics.blackBoxX, 14u);
  // Pixel x 3, y 2 lies two rows of pitch bytes down and three bytes in. The last argument is the
  // top level of Gray4.
  EXPECT_EQ(g.bits[2 * g.pitch + 3], plat::FakeFontRasterizer::PatternLevel(0x82A0, 3, 2, 16));
  ASSERT_TRUE(font->GetGlyph(0x82A0, plat::GlyphFormat::Gray4, true, &g));
  EXPECT_EQ(g.metrics.blackBoxX, 28u);
  // Doubling turns the box of 14 into 28 and the cell of 16 into 32.
  EXPECT_EQ(g.metrics.cellIncX, 32);
  // The switch acts on fonts that already exist, because they consult their rasterizer on each
  // request.
  fake.SetFailing(true);
  EXPECT_FALSE(font->GetGlyph('a', plat::GlyphFormat::Gray8, false, &g));
  // Two successful requests and the failed one: failures are counted too.
  EXPECT_EQ(fake.GetGlyphCalls(), 3u);
}

}  // namespace
