/*
 * Types messages through an AdvText on a test stage and checks how many characters are out, which
 * pixels are lit and which areas are invalidated. The fixture builds the control on fake fonts;
 * Say sets a message inside a frame, and Step sets the frame time and runs another. When a message
 * types gradually, the two frames after it show nothing new, so tests step past them before
 * counting.
 */
#include "Game/TextControl/AdvText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/FrameClock.h"
#include "Game/TextControl/TextRuby.h"
#include "LibGame/ScenarioKeys.h"
#include "StageFixture.h"
#include "TextFieldFixture.h"

namespace {

constexpr i32 kFieldX = 100;
constexpr i32 kFieldY = 200;

// Either output may be null, so the base font and the run style can be asked for separately.
bool Style(TextFontBase* base, TextRunStyle* run, void*) {
  if (base) *base = TextFontBase{0, 16, 0, 0, 0xFFFFFF, 0};
  if (run) {
    *run = TextRunStyle{};
    run->fontSize = 16;
    run->rubySize = 8;
    run->weight = 400;
    run->textColour = 0x0000FF;
    run->quality = 3;
  }
  return true;
}

bool Decoration(GlyphStyle* out, const TextFontBase*, const TextRunStyle* run, void*) {
  *out = GlyphStyle{};
  out->colour = run->textColour;
  out->quality = run->quality;
  return true;
}

class AdvTextTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    fonts = std::make_unique<FakeTextFonts>();
    ASSERT_TRUE(fonts->loaded);
    text = std::make_unique<AdvText>();
    text->SetPosition(kFieldX, kFieldY);
    ASSERT_TRUE(text->SetSize(400, 300));
    ASSERT_TRUE(text->Create(30, 10070, 0x0600274C, Style, Decoration, nullptr, nullptr, "text"));
    text->SetVisible(true);
  }
  void TearDown() override {
    // Released in the reverse order of SetUp, so the text goes while its fonts and the stage still
    // exist.
    text.reset();
    fonts.reset();
    StageTest::TearDown();
  }
  // Sets the message inside a frame, as the message command does.
  bool Say(const std::vector<std::string>& lines, u32 speed, u32 startLine = 0, u32 startByte = 0,
           const TextRuby* ruby = nullptr) {
    records.clear();
    // The records point into the strings of lines, so these must stay alive until the message has
    // been set.
    for (const std::string& l : lines) records.push_back(PekTextRecord{static_cast<u32>(l.size()), l.data()});
    bool ok = false;
    const bool framed = FrameWith([&] {
      ok = text->SetMessage(1, static_cast<u32>(records.size()), records.data(), startLine, startByte, speed,
                            nullptr, ruby, nullptr, nullptr);
    });
    return framed && ok;
  }
  bool Step(u32 ms) {
    GetFrameClock().SetFrameTime(ms);
    return Frame();
  }
  // The offset (3, 6) falls inside the glyph of 'A', so a drawn cell gives a nonzero pixel there.
  u32 Lit(i32 cellX, i32 cellY) { return PixelAt(*Picture(), kFieldX + cellX + 3, kFieldY + cellY + 6); }

  std::unique_ptr<FakeTextFonts> fonts;
  std::unique_ptr<AdvText> text;
  std::vector<PekTextRecord> records;
};

TEST_F(AdvTextTest, CharactersAppearAtTheSpeedFrameByFrameAfterTheStartDelay) {
  // 10 ms a character, 33 ms frames: 3 a frame with the remainder carried.
  ASSERT_TRUE(Say({"AAAAAAAAAA", "AAAAA"}, 10));
  EXPECT_TRUE(text->IsTyping());
  EXPECT_EQ(text->GetLineLengths(), (std::vector<u32>{10, 5}));
  // The first two frames are the delay. The remainder then grows by 3 ms a frame, so the sixth
  // frame has 9 + 33 = 42 ms and types four characters, reaching 13; the last needs just two more.
  const u32 expected[] = {0, 0, 3, 6, 9, 13, 15};
  for (u32 frame = 0; frame < 7; ++frame) {
    SCOPED_TRACE(frame);
    ASSERT_TRUE(Step(33));
    EXPECT_EQ(text->CountTypedChars(), expected[frame]);
    if (frame == 2) {
      EXPECT_NE(Lit(16, 0), 0u);  // the third character is drawn
      EXPECT_EQ(Lit(24, 0), 0u);  // the fourth is not yet
    }
  }
  EXPECT_FALSE(text->IsTyping());
  EXPECT_NE(Lit(32, 16), 0u);
}

TEST_F(AdvTextTest, OnlyTheNewlyTypedCharactersAreInvalidated) {
  ASSERT_TRUE(Say({"AAAAAAAAAA"}, 10));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Step(33));
  stack->calls.clear();
  ASSERT_TRUE(Step(33));  // characters 3, 4 and 5
  std::vector<Rect> rects;
  for (const InvalidateCall& c : stack->calls)
    if (c.name == "text" && !c.whole && c.subLevel == 0) rects.push_back(c.rect);
  // The new cells start at 24, 32 and 40 and must arrive as one rectangle, x 125 to 147.
  // Repainting the whole line would start at 101.
  ASSERT_EQ(rects.size(), 1u);
  // 'A' covers (1, 3)-(7, 13) of its 8-wide cell.
  EXPECT_EQ(rects[0].left, kFieldX + 24 + 1);
  EXPECT_EQ(rects[0].right, kFieldX + 40 + 7);
  EXPECT_EQ(rects[0].top, kFieldY + 3);
  EXPECT_EQ(rects[0].bottom, kFieldY + 13);
}

TEST_F(AdvTextTest, SkippingShowsThePageAtOnceAndEndsTheWait) {
  ASSERT_TRUE(Say({"AAAAAAAAAA", "AAAAA"}, 10));
  ASSERT_TRUE(Step(33));
  bool finished = false;
  // FinishTyping returns true while typing is under way and false once the page is complete, as
  // the second call shows.
  ASSERT_TRUE(FrameWith([&] { finished = text->FinishTyping(); }));
  EXPECT_TRUE(finished);
  EXPECT_FALSE(text->IsTyping());
  EXPECT_EQ(text->CountTypedChars(), 15u);
  EXPECT_FALSE(text->FinishTyping());
  ASSERT_TRUE(Step(33));
  EXPECT_NE(Lit(72, 0), 0u);
  EXPECT_NE(Lit(32, 16), 0u);
}

TEST_F(AdvTextTest, SpeedZeroAndTheFastModeShowEverythingWithoutLooping) {
  ASSERT_TRUE(Say({"AAAA", "AA"}, 0));
  EXPECT_FALSE(text->IsTyping());
  EXPECT_EQ(text->CountTypedChars(), 6u);

  // Without the clear, the next message would join this page and its characters would add to the
  // six already counted.
  ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(text->Clear()); }));
  ASSERT_TRUE(text->SetTypingMode(1));
  // The typing step in the frame of the message shows it all: no start delay.
  ASSERT_TRUE(Say({"AAAA", "AA"}, 50));
  EXPECT_FALSE(text->IsTyping());
  EXPECT_EQ(text->CountTypedChars(), 6u);
  EXPECT_FALSE(text->SetTypingMode(3));
}

TEST_F(AdvTextTest, AllLinesTogetherTypeSideBySide) {
  ASSERT_TRUE(text->SetTypingMode(2));
  ASSERT_TRUE(Say({"AAAA", "AA", "AAA"}, 10));
  ASSERT_TRUE(Step(10));
  ASSERT_TRUE(Step(10));
  // Twenty milliseconds make two steps, and a step types one character on each unfinished line: 2
  // + 2 + 2 = 6. One more step gives 3 + 2 + 3 = 8, as the second line is already complete.
  ASSERT_TRUE(Step(20));
  EXPECT_EQ(text->CountTypedChars(), 6u);
  ASSERT_TRUE(Step(10));
  EXPECT_EQ(text->CountTypedChars(), 8u);
  ASSERT_TRUE(Step(100));
  EXPECT_FALSE(text->IsTyping());
  EXPECT_EQ(text->CountTypedChars(), 9u);
}

TEST_F(AdvTextTest, EmptyLinesCostOneStepAndAnAppendedMessageTypesFromItsFirstCharacter) {
  ASSERT_TRUE(Say({"AA", "", "A"}, 10));
  ASSERT_TRUE(Step(0));
  ASSERT_TRUE(Step(0));
  ASSERT_TRUE(Step(30));  // A, A, the empty line
  EXPECT_EQ(text->CountTypedChars(), 2u);
  EXPECT_EQ(text->GetTypedLine(), 1u);
  ASSERT_TRUE(Step(10));
  EXPECT_EQ(text->CountTypedChars(), 3u);
  // The last character is already out; typing is expected to have ended after one further step.
  ASSERT_TRUE(Step(10));
  EXPECT_FALSE(text->IsTyping());

  // The next message joins the last line: typing resumes there.
  ASSERT_TRUE(Say({"AAA"}, 10));
  EXPECT_TRUE(text->IsTyping());
  EXPECT_EQ(text->CountTypedChars(), 3u);
  ASSERT_TRUE(Step(0));
  ASSERT_TRUE(Step(0));
  ASSERT_TRUE(Step(10));
  // The start delay applied again, and the new character extends the last line from "A" to "AA" on
  // screen.
  EXPECT_EQ(text->CountTypedChars(), 4u);
}

TEST_F(AdvTextTest, ALongPageOverflowsNoLineTableAndBadOffsetsAreRefused) {
  std::vector<std::string> lines(60, "AAAA");
  // Sixty lines of 16 pixels need 960, far more than the 300 set up by the fixture.
  ASSERT_TRUE(text->SetSize(400, 4000));
  ASSERT_TRUE(Say(lines, 0));
  EXPECT_EQ(text->GetLineLengths().size(), 60u);  // created with room for 30
  EXPECT_EQ(text->CountTypedChars(), 240u);
  EXPECT_FALSE(Say({"A"}, 10, 1));     // start line beyond the lines
  EXPECT_FALSE(Say({"AB"}, 10, 0, 3));  // start byte beyond the line
  records.clear();
  EXPECT_FALSE(text->SetMessage(1, 0, records.data(), 0, 0, 10, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(AdvTextTest, RubyOfTheMessageIsPlacedOverItsBaseAndDrawnWithIt) {
  TextRuby ruby;
  std::string yomi = "A";
  // Ruby text is held XORed with the record key, so the reading is encoded before it is added.
  yomi[0] = static_cast<char>(yomi[0] ^ scenario_keys::kTextRecordKey);
  TextRubyRecord r;
  r.line = 0;
  r.column = 1;
  r.baseCount = 1;
  r.flags = 1;
  r.id = 1;
  r.length = 1;
  r.text = reinterpret_cast<const u8*>(yomi.data());
  ASSERT_TRUE(ruby.Add(&r));
  ASSERT_TRUE(text->SetSize(400, 300));
  ASSERT_TRUE(Say({"AAA"}, 0, 0, 0, &ruby));
  ASSERT_EQ(text->GetTextField().GetRubyChars().size(), 1u);
  const TextChar& rc = *text->GetTextField().GetRubyChars()[0];
  EXPECT_EQ(rc.base, text->GetTextField().GetChars()[1].get());
  EXPECT_EQ(rc.x, 8);
  ASSERT_TRUE(Step(0));
  // Samples y 190, ten rows above the field's top edge at 200: ruby of the first line is drawn
  // outside the field and must not be cut off.
  EXPECT_NE(Lit(8, -16), 0u);
}

}  // namespace
