#include "Game/TextControl/TextField.h"

#include <gtest/gtest.h>

#include <vector>

#include "LibDx/DDS.h"
#include "TextFieldFixture.h"

namespace {

// "あいう" as Shift-JIS.
#define KA "\x82\xa0"
#define KI "\x82\xa2"
#define KU "\x82\xa4"

std::vector<i32> Counts(TextField& f) {
  EXPECT_TRUE(f.Update());
  std::vector<i32> v;
  for (const LineBox& b : f.GetLineBoxes()) v.push_back(b.count);
  return v;
}

std::vector<i32> Xs(const TextField& f) {
  std::vector<i32> v;
  for (const auto& c : f.GetChars())
    if (c->m_code != 0x0A) v.push_back(c->x);
  return v;
}

TEST_F(TextFieldTest, LinesBreakAtTheWidthAndNeverStayEmpty) {
  struct Case {
    const char* text;
    i32 width;
    std::vector<i32> counts;
    std::vector<i32> heights;
  };
  const Case cases[] = {
      {"ABCDEF", 40, {5, 1}, {16, 16}},                      // 5 x 8 fits exactly
      {"AAA" KA, 40, {4}, {16}},                             // the double-byte character ends at 40
      {"AAAA" KA, 40, {4, 1}, {16, 16}},                     // and is moved whole
      {KA KI, 10, {1, 1}, {16, 16}},                         // wider than the field: alone on its line
      {"A\n\nB", 100, {1, 0, 1}, {16, 0, 16}},               // an empty source line keeps its own line
      {"A\n", 100, {1}, {16}},                               // a trailing line feed adds nothing
      {"\x82", 100, {1}, {16}},                              // a lead byte at the end is one character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextField f;
    ASSERT_TRUE(f.SetSize(c.width, 100));
    TextRun run = Run(c.text);
    ASSERT_TRUE(f.AddText(&run));
    EXPECT_EQ(Counts(f), c.counts);
    std::vector<i32> heights;
    for (const LineBox& b : f.GetLineBoxes()) heights.push_back(b.height);
    EXPECT_EQ(heights, c.heights);
  }
}

TEST_F(TextFieldTest, AnEmptyLineLeavesOneLineSpacingAndLinesStackByHeightAndSpacing) {
  TextField f;
  ASSERT_TRUE(f.SetSize(100, 100));
  f.SetLineSpace(4);
  TextRun run = Run("A\n\nB");
  ASSERT_TRUE(f.AddText(&run));
  ASSERT_TRUE(f.Update());
  const auto& chars = f.GetChars();
  ASSERT_EQ(chars.size(), 4u);
  EXPECT_EQ(chars[0]->y, 0);
  EXPECT_EQ(chars[3]->y, 16 + 4 + 0 + 4);
  ASSERT_EQ(f.GetSourceLines().size(), 3u);
  EXPECT_EQ(f.GetSourceLines()[2].first, 3);
}

TEST_F(TextFieldTest, AnIndentStartsTheContinuationLinesWhereItsCharacterStarted) {
  TextField f;
  ASSERT_TRUE(f.SetSize(40, 100));
  f.SetCharSpace(0);
  TextRun run = Run("ABCDEFGHIJ\nKLMNOP");
  ASSERT_TRUE(f.AddText(&run));
  const u32 indent = 0u | 2u << 16;  // line 0, indent at its third character
  ASSERT_TRUE(f.SetIndent(&indent));
  EXPECT_EQ(Counts(f), (std::vector<i32>{5, 3, 2, 5, 1}));
  // Line 0 wraps to x 16; line 1 has no indent and wraps to 0.
  EXPECT_EQ(Xs(f), (std::vector<i32>{0, 8, 16, 24, 32, 16, 24, 32, 16, 24, 0, 8, 16, 24, 32, 0}));
  EXPECT_EQ(f.GetLineBoxes()[1].extent, 40);
}

TEST_F(TextFieldTest, AlignmentPlacesEachLineInTheWidth) {
  struct Case {
    u32 flags;
    i32 charSpace;
    std::vector<i32> xs;
  };
  const Case cases[] = {
      {kRunSetsAlign | kRunAlignStart, 0, {0, 8, 16}},
      {kRunSetsAlign | kRunAlignCentre, 0, {38, 46, 54}},  // (100 - 24) / 2
      {kRunSetsAlign | kRunAlignEnd, 0, {76, 84, 92}},
      {kRunSetsAlign | kRunAlignDistribute, 0, {0, 46, 92}},  // step 76 / 2
      {kRunSetsAlign | kRunAlignEnd, 2, {70, 80, 90}},        // the extent keeps the trailing spacing
      {kRunSetsAlign | kRunAlignDistribute, 1, {0, 45, 91}},  // 22.10 steps truncated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " " << c.charSpace);
    TextField f;
    ASSERT_TRUE(f.SetSize(100, 100));
    f.SetCharSpace(c.charSpace);
    TextRun run = Run("ABC", c.flags);
    ASSERT_TRUE(f.AddText(&run));
    ASSERT_TRUE(f.Update());
    EXPECT_EQ(Xs(f), c.xs);
  }
}

TEST_F(TextFieldTest, CentredLinesIgnoreTheIndentStartAndTheAlignmentCarriesOn) {
  TextField f;
  ASSERT_TRUE(f.SetSize(40, 100));
  TextRun first = Run("ABCDEFG", kRunSetsAlign | kRunAlignCentre);
  ASSERT_TRUE(f.AddText(&first));
  TextRun plain = Run("\nAB", 0);  // sets no alignment: the centring carries on
  ASSERT_TRUE(f.AddText(&plain));
  const u32 indent = 0u | 2u << 16;
  ASSERT_TRUE(f.SetIndent(&indent));
  ASSERT_TRUE(f.Update());
  // Line 1 holds FG from the indent at 16: extent 32, so it starts at (40 - 32) / 2.
  EXPECT_EQ(Xs(f), (std::vector<i32>{0, 8, 16, 24, 32, 4, 12, 12, 20}));
}

TEST_F(TextFieldTest, CharactersSitInTheirLineByTheirOwnRunFlags) {
  TextField f;
  ASSERT_TRUE(f.SetSize(200, 100));
  // Bottom alignment inside the line: a 16-high line over 16-high cells leaves y 0;
  // the second line is moved down by the first one's height and spacing.
  f.SetLineSpace(3);
  TextRun run = Run("A\nB", kRunSetsLineAlign | (2 << 2));
  ASSERT_TRUE(f.AddText(&run));
  ASSERT_TRUE(f.Update());
  EXPECT_EQ(f.GetChars()[2]->y, 19);
}

TEST_F(TextFieldTest, RubySitsOverItsBaseAtTheStartMiddleAndEndOfALine) {
  struct Case {
    u16 line, column, count, flags;
    const char* ruby;
    const char* text;
    i32 width;
    std::vector<std::pair<i32, i32>> places;
  };
  const Case cases[] = {
      // Centred, ruby as wide as its base.
      {0, 0, 1, 1, "AB", KA KI KU, 100, {{0, -16}, {8, -16}}},
      {0, 1, 1, 1, "AB", KA KI KU, 100, {{16, -16}, {24, -16}}},
      {0, 2, 1, 1, "AB", KA KI KU, 100, {{32, -16}, {40, -16}}},
      // Start and end placement of one ruby character over two bases.
      {0, 0, 2, 0, "A", KA KI, 100, {{0, -16}}},
      {0, 0, 2, 2, "A", KA KI, 100, {{24, -16}}},
      // Spread with ruby wider than the base: centred, no spacing.
      {0, 1, 1, 3, "ABCD", KA KI KU, 100, {{8, -16}, {16, -16}, {24, -16}, {32, -16}}},
      // Spread over two bases, one on each side of a wrap: each follows its base.
      {0, 3, 2, 3, "AB", "AAA" KA KI, 40, {{28, -16}, {4, 0}}},
      // A column past the end of its line counts on from the next line's first character.
      {0, 3, 1, 1, "AB", "AB\nCDEF", 100, {{20, 0}, {28, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ruby << " at " << c.column << " flags " << c.flags);
    TextField f;
    ASSERT_TRUE(f.SetSize(c.width, 100));
    TextRun run = Run(c.text);
    ASSERT_TRUE(f.AddText(&run));
    RubyRun ruby = Ruby(c.line, c.column, c.count, c.flags, c.ruby);
    ASSERT_TRUE(f.AddRuby(&ruby));
    ASSERT_TRUE(f.Update());
    std::vector<std::pair<i32, i32>> places;
    for (const auto& r : f.GetRubyChars()) {
      EXPECT_NE(r->base, nullptr);
      places.emplace_back(r->x, r->y);
    }
    EXPECT_EQ(places, c.places);
  }
}

TEST_F(TextFieldTest, RubyWithoutABaseIsNeverDrawnAndAnEmptyRubyMakesAnEmptyGroup) {
  TextField f;
  ASSERT_TRUE(f.SetSize(100, 100));
  TextRun run = Run("AB");
  ASSERT_TRUE(f.AddText(&run));
  RubyRun beyond = Ruby(5, 0, 1, 1, "A");
  ASSERT_TRUE(f.AddRuby(&beyond));
  RubyRun empty = Ruby(0, 0, 1, 1, "");
  ASSERT_TRUE(f.AddRuby(&empty));
  RubyRun none = Ruby(0, 0, 1, 1, nullptr);
  EXPECT_FALSE(f.AddRuby(&none));
  ASSERT_TRUE(f.Update());
  ASSERT_EQ(f.GetRubyChars().size(), 1u);
  EXPECT_EQ(f.GetRubyChars()[0]->base, nullptr);
  Rect bounds;
  ASSERT_TRUE(f.GetBounds(&bounds));
  EXPECT_GE(bounds.top, 0);  // the unplaced ruby adds nothing to the bounds
}

TEST_F(TextFieldTest, DrawLineDrawsTheTypedPartAndTheRubyOverIt) {
  CDDS target;
  ASSERT_TRUE(target.CreateSurface(120, 60, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  ASSERT_TRUE(target.Cls(0, nullptr));
  TextField f;
  ASSERT_TRUE(f.SetSize(100, 40));
  f.SetPosition(10, 20);
  TextRun run = Run("AAA\nA");
  ASSERT_TRUE(f.AddText(&run));
  RubyRun ruby = Ruby(0, 2, 1, 1, "A");
  ASSERT_TRUE(f.AddRuby(&ruby));
  ASSERT_TRUE(f.DrawLine(&target, nullptr, 0, 0, 2, 256, 0, nullptr));
  // The solid 'A' box is 6 x 10 at (1, 3) from its cell.
  EXPECT_NE(PixelAt(target, 10 + 2, 20 + 5), 0u);
  EXPECT_NE(PixelAt(target, 18 + 2, 20 + 5), 0u);
  EXPECT_EQ(PixelAt(target, 26 + 2, 20 + 5), 0u);  // the third is not typed
  EXPECT_EQ(PixelAt(target, 26 + 2, 4 + 5), 0u);   // nor is the ruby over it
  // A count above the line's length draws the whole line, and the ruby.
  ASSERT_TRUE(f.DrawLine(&target, nullptr, 0, 0, 99, 256, 0, nullptr));
  EXPECT_NE(PixelAt(target, 26 + 2, 20 + 5), 0u);
  EXPECT_NE(PixelAt(target, 26 + 2, 4 + 5), 0u);
  EXPECT_EQ(PixelAt(target, 10 + 2, 36 + 5), 0u);  // line 1 untouched
  EXPECT_FALSE(f.DrawLine(&target, nullptr, 0, 2, 1, 256, 0, nullptr));
  Rect last;
  ASSERT_TRUE(f.GetLastCharRect(&last));
  EXPECT_EQ(last.left, 0);
  EXPECT_EQ(last.top, 16);
  EXPECT_EQ(last.right, 8);
  EXPECT_EQ(last.bottom, 32);
}

TEST_F(TextFieldTest, DrawingIsLimitedToTheUpdateList) {
  CDDS target;
  ASSERT_TRUE(target.CreateSurface(64, 32, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  ASSERT_TRUE(target.Cls(0, nullptr));
  TextField f;
  ASSERT_TRUE(f.SetSize(64, 32));
  TextRun run = Run("AAAA");
  ASSERT_TRUE(f.AddText(&run));
  Rect rect{8, 0, 16, 16};
  AreaList list{1, rect, &rect};
  ASSERT_TRUE(f.Draw(&target, nullptr, 0, 256, 0, &list));
  EXPECT_EQ(PixelAt(target, 2, 5), 0u);
  EXPECT_NE(PixelAt(target, 10, 5), 0u);
  EXPECT_EQ(PixelAt(target, 18, 5), 0u);
}

TEST_F(TextFieldTest, RestyleRecoloursAndRerendersOnlyWhatTheMaskAsks) {
  CDDS target;
  ASSERT_TRUE(target.CreateSurface(64, 32, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  TextField f;
  ASSERT_TRUE(f.SetSize(64, 32));
  TextRun run = Run("AA\nAA");
  ASSERT_TRUE(f.AddText(&run));
  const u32 calls = fake().GetGlyphCalls();
  TextRestyle colour;
  colour.line = 0;
  colour.character = 1;
  colour.count = 2;  // the line feed is skipped: line 0's second and line 1's first
  colour.style.colour = 0xFF0000;
  colour.mask = kRestyleColour;
  ASSERT_TRUE(f.Restyle(&colour));
  EXPECT_EQ(fake().GetGlyphCalls(), calls);
  const auto& chars = f.GetChars();
  EXPECT_EQ(chars[0]->ownColour, 0x0000FFu);
  EXPECT_EQ(chars[1]->ownColour, 0xFF0000u);
  EXPECT_EQ(chars[3]->ownColour, 0xFF0000u);
  EXPECT_EQ(chars[4]->ownColour, 0x0000FFu);
  ASSERT_TRUE(target.Cls(0, nullptr));
  ASSERT_TRUE(f.Draw(&target, nullptr, 0, 256, 0, nullptr));
  // COLORREF red 0x0000FF reads back as pixel 0xFF0000, blue the other way round.
  const u32 first = PixelAt(target, 2, 5), second = PixelAt(target, 10, 5);
  EXPECT_GT(first >> 16 & 0xFF, 0xF0u);
  EXPECT_LT(first & 0xFF, 0x10u);
  EXPECT_GT(second & 0xFF, 0xF0u);
  EXPECT_LT(second >> 16 & 0xFF, 0x10u);

  TextRestyle size;
  size.line = 1;
  size.character = 0;
  size.count = 0xFFFFFFFF;
  size.height = 24;
  size.weight = 600;
  size.mask = kRestyleHeight | kRestyleWeight;
  ASSERT_TRUE(f.Restyle(&size));
  EXPECT_GT(fake().GetGlyphCalls(), calls);
  EXPECT_EQ(chars[3]->fontHeight, 24);
  EXPECT_EQ(chars[4]->weight, 600);
  EXPECT_EQ(chars[0]->fontHeight, 16);
  const auto requests = fake().GetRequests();
  EXPECT_EQ(requests.back().height, 24);
}

u32 Green(i32 index, void*) { return index == 3 ? 0x00FF00u : 0xFFFFFFFFu; }

TEST_F(TextFieldTest, TheColourCallbackWinsOverTheOwnColourWhenItAnswers) {
  TextField f;
  ASSERT_TRUE(f.SetSize(64, 32));
  TextRun run = Run("AA");
  ASSERT_TRUE(f.AddText(&run));
  f.SetColourCallback(Green, nullptr);
  const_cast<TextChar&>(*f.GetChars()[0]).colourIndex = 3;
  TextRestyle r;
  r.count = 0xFFFFFFFF;
  r.style.quality = 3;
  r.mask = 0x040;  // style flags only: a redecoration
  ASSERT_TRUE(f.Restyle(&r));
  EXPECT_EQ(f.GetChars()[0]->m_style.colour, 0x00FF00u);
  EXPECT_EQ(f.GetChars()[1]->m_style.colour, 0x0000FFu);
  EXPECT_EQ(f.GetChars()[0]->ownColour, 0x0000FFu);
}

TEST_F(TextFieldTest, RefusedInput) {
  TextField f;
  EXPECT_FALSE(f.SetSize(0, 10));
  EXPECT_FALSE(f.SetSize(10, -1));
  EXPECT_FALSE(f.AddText(nullptr));
  TextRun run = Run(nullptr);
  EXPECT_FALSE(f.AddText(&run));
  Rect r;
  EXPECT_FALSE(f.GetLastCharRect(&r));
  EXPECT_EQ(r.right, 0);
}

}  // namespace
