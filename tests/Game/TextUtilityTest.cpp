/*
 * Checks the text helpers at their limits and then a text image drawn through a clip, with no real
 * font involved. Records builds the scrambled source that the first test unscrambles. The
 * replacing, expanding and counting tests compare results at the byte where a buffer or a given
 * length ends, so the sizes in them are bytes, two for a Japanese character. TextImageTest swaps
 * in a fake rasterizer for the length of one test, and Near then compares the drawn pixels with
 * their expected colours.
 */
#include "Game/TextControl/TextUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Game/TextControl/TextImage.h"
#include "LibDx/DDS.h"
#include "LibDx/SurfaceFixture.h"
#include "LibGame/ScenarioKeys.h"
#include "Platform/Fonts/FakeFonts.h"

namespace {

std::vector<u8> Records(const std::vector<std::string>& texts) {
  std::vector<u8> out;
  for (const std::string& t : texts) {
    const u32 n = static_cast<u32>(t.size());
    // The length goes out unscrambled, low byte first: 3 becomes 3, 0, 0, 0. Only the text bytes
    // are XORed with the key.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(n >> (8 * i)));
    for (char c : t) out.push_back(static_cast<u8>(c ^ scenario_keys::kTextRecordKey));
  }
  return out;
}

TEST(UnscrambleTextRecordsTest, CopiesLengthsAndPlainTextAndStopsWhereARecordDoesNotFit) {
  const std::vector<u8> src = Records({"", "abc", "xy"});
  std::vector<u8> dest(4 + 7 + 6, 0xEE);
  ASSERT_TRUE(UnscrambleTextRecords(dest.data(), static_cast<u32>(dest.size()), src.data(),
                                    static_cast<u32>(src.size()), 3, false));
  const std::vector<u8> expected = {0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 2, 0, 0, 0, 'x', 'y'};
  EXPECT_EQ(dest, expected) << "a record of length 0 copies its length only";

  // One byte short: after 4 + 7 bytes the last record needs 6 and finds 5. The filler at offset 11
  // shows that not even its length was written.
  std::vector<u8> small(4 + 7 + 5, 0xEE);
  EXPECT_FALSE(UnscrambleTextRecords(small.data(), static_cast<u32>(small.size()), src.data(),
                                     static_cast<u32>(src.size()), 3, false));
  EXPECT_EQ(small[7 + 4], 0xEE) << "the record that does not fit is not copied at all";
  EXPECT_EQ(small[10], 'c');
  // Records that run past the source are refused, not read.
  std::vector<u8> big(64, 0);
  EXPECT_FALSE(UnscrambleTextRecords(big.data(), 64, src.data(), static_cast<u32>(src.size()) - 1, 3, false));
  // Six source bytes hold the empty record and half of the second length, so reading that length
  // would already run over.
  EXPECT_FALSE(UnscrambleTextRecords(big.data(), 64, src.data(), 6, 2, false));
  // With terminate each text ends with a zero.
  ASSERT_TRUE(UnscrambleTextRecords(big.data(), 64, src.data(), static_cast<u32>(src.size()), 2, true));
  // The added zero shifts what follows: the empty record takes bytes 0 to 4, the next length 5 to
  // 8, and its text starts at 9.
  EXPECT_EQ(big[4], 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&big[9])), "abc");
}

TEST(ReplaceStringsTest, Cases) {
  struct Case {
    const char* src;
    i32 size;
    std::vector<ReplacePair> pairs;
    const char* expected;
  };
  // The size includes the ending zero. With 8, "ab" and two wide characters fill 6 bytes; a third
  // would make 8 and leave no room for the zero. In the fourth row, 0xA0 is also the second byte
  // of the preceding character, where it must not match.
  const Case cases[] = {
      {"xaby", 64, {{"ab", "1"}, {"a", "2"}}, "x1y"},    // the same start: the pair listed first
      {"xaby", 64, {{"a", "2"}, {"ab", "1"}}, "x2by"},
      {"ba-ab", 64, {{"ab", "1"}, {"a", "2"}}, "b2-1"},  // the earliest start wins
      {"あ\xA0", 64, {{"\xA0", "!"}}, "あ!"},          // only on character boundaries
      {"abcdef", 4, {}, "abc"},
      {"ab●●●cd", 8, {{"●●●", "ＡＢＣＤ"}}, "abＡＢ"},  // cut, whole characters, still ended
      {"あいう", 6, {}, "あい"},                          // the rest cut before a split character
      {"a●●●", 64, {{"●●●", ""}}, "a"},
  };
  for (const Case& c : cases) {
    char dest[64];
    // A nonzero fill, so that a missing terminator shows up in the comparison.
    std::memset(dest, 0x7F, sizeof dest);
    ReplaceStrings(dest, c.size, c.src, c.pairs.data(), static_cast<i32>(c.pairs.size()));
    EXPECT_STREQ(dest, c.expected) << c.src;
  }
  // Size 1 has room for the terminator alone, and size 0 allows no write. The second byte lies
  // past both sizes and must keep its 'z'.
  char one[2] = {'z', 'z'};
  ReplaceStrings(one, 1, "abc", nullptr, 0);
  EXPECT_EQ(one[0], 0);
  ReplaceStrings(one, 0, "abc", nullptr, 0);
  EXPECT_EQ(one[1], 'z');
}

TEST(ExpandNamePlaceholdersTest, BothPartsAndTheLengthLimit) {
  char dest[kExpandedTextSize];
  const std::string text = "x●●●■■■y";
  ExpandNamePlaceholders(dest, text.c_str(), static_cast<i32>(text.size()), "太郎", "山田");
  EXPECT_STREQ(dest, "x太郎山田y");
  // A placeholder cut by the length stays as it is.
  ExpandNamePlaceholders(dest, text.c_str(), 5, "太郎", "山田");
  EXPECT_STREQ(dest, "x●●");
  ExpandNamePlaceholders(dest, text.c_str(), 0, "太郎", "山田");
  EXPECT_STREQ(dest, "");
  const std::string longText(2000, 'q');
  ExpandNamePlaceholders(dest, longText.c_str(), 2000, "", "");
  EXPECT_EQ(std::strlen(dest), 1024u);
  // A null text or a negative length leaves the destination as it was, unlike length 0, which
  // empties it.
  std::strcpy(dest, "keep");
  ExpandNamePlaceholders(dest, nullptr, 3, "", "");
  ExpandNamePlaceholders(dest, "abc", -1, "", "");
  EXPECT_STREQ(dest, "keep");
}

TEST(CountCharsTest, DoubleByteAwareAndBounded) {
  EXPECT_EQ(CountChars("aあb", 4), 3);
  EXPECT_EQ(CountChars("a\x82", 2), 2) << "a lead byte at the end is one character";
  EXPECT_EQ(CountChars("\x82\xA0", 1), 1);
  EXPECT_EQ(CountChars(nullptr, 3), 0);
  EXPECT_EQ(CountChars("abc", -1), 0);
  EXPECT_EQ(CountChars("abc", 0), 0);
}

// Each channel within 2 of the expected one: the blend's own rounding.
bool Near(u32 pixel, u32 expected) {
  // Stops before bit 24, so the top byte of a pixel is not compared.
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = (pixel >> shift) & 0xFF, b = (expected >> shift) & 0xFF;
    if (a - b > 2 || b - a > 2) return false;
  }
  return true;
}

class TextImageTest : public SurfaceTest {
 protected:
  void SetUp() override {
    SurfaceTest::SetUp();
    previous_ = plat::SetFontRasterizer(&fake_);
    // 60 levels make the 6 columns by 10 rows of ink that the drawing test expects.
    fake_.SetLevels('A', false, std::vector<u8>(60, 64));
    font_ = fake_.CreateFont(plat::FontRequest{"F", 16, 0, 128, 1});
  }
  void TearDown() override {
    // The fake is a member of the fixture, so the earlier rasterizer must be back before the
    // fixture is destroyed.
    plat::SetFontRasterizer(previous_);
    SurfaceTest::TearDown();
  }
  plat::FakeFontRasterizer fake_;
  plat::FontRasterizer* previous_ = nullptr;
  // Declared after fake_ and therefore destroyed before it, while the rasterizer that made the
  // font still exists.
  std::unique_ptr<plat::Font> font_;
};

TEST_F(TextImageTest, DrawingPartlyOutsideTheClipDrawsOnlyTheVisiblePartInPlace) {
  TextImage image;
  EXPECT_FALSE(image.Render(font_.get(), 3, 0, 0)) << "no plane, no text";
  ASSERT_TRUE(image.Create(12, 16));
  EXPECT_EQ(image.GetPitch() % 4, 0);
  ASSERT_TRUE(image.SetTextAndRender("AB", -1, font_.get(), 3, 0, 0));
  EXPECT_EQ(image.GetCharCount(), 2);
  EXPECT_EQ(image.GetTextLength(), 2u);
  // 'A' covers plane columns 1..6 and rows 3..12.
  EXPECT_EQ(image.GetRow(3)[1], 255);
  // The bottom edge is exclusive: the last inked row is 12.
  EXPECT_EQ(image.GetExtent().bottom, 13);

  CDDS surface;
  ASSERT_TRUE(surface.CreateSurface(64, 64, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  ASSERT_TRUE(surface.Cls(0, nullptr));
  const Rect clip{0, 0, 20, 20};
  ASSERT_TRUE(image.Draw(&surface, -3, 10, 0xFFFFFF, 256, &clip));
  // Image column c lands at x = c - 3, row r at y = r + 10.
  EXPECT_TRUE(Near(PixelAt(surface, 0, 13), 0xFFFFFFu));  // column 3, row 3
  EXPECT_TRUE(Near(PixelAt(surface, 3, 19), 0xFFFFFFu));  // column 6, row 9
  EXPECT_TRUE(Near(PixelAt(surface, 4, 13), 0u));         // column 7 is empty
  EXPECT_TRUE(Near(PixelAt(surface, 0, 12), 0u));         // row 2 is empty
  // Row 10 does carry ink, so only the clip, whose bottom edge 20 is exclusive, keeps this pixel
  // black.
  EXPECT_TRUE(Near(PixelAt(surface, 0, 20), 0u));         // row 10, outside the clip
  const Rect away{40, 40, 50, 50};
  // A clip that misses the image is still a success; a null surface is a failure.
  EXPECT_TRUE(image.Draw(&surface, 0, 0, 0xFFFFFF, 256, &away));
  EXPECT_FALSE(image.Draw(nullptr, 0, 0, 0xFFFFFF, 256, nullptr));
  EXPECT_FALSE(image.SetText(nullptr, 3));
}

}  // namespace
