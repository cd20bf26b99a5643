// The ending's staff roll: its built-in script and the pictures of each
// ending, a credit line's surface and place, and the roll run frame by frame
// with its draw pass: lines a second apart rising 640 pixels in 16 seconds,
// a picture that does not load keeping its turn as black, and the right
// click that cuts the roll short with the lines left standing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Game/Game/Ending/GameEndingAction.h"
#include "LibGaf/GafFormat.h"
#include "RealGothicFace.h"
#include "ScreenFixture.h"
#include "support/Gaf4Writer.h"
#include "support/PngFixture.h"

namespace {

// The roll's script as groups, each from one show-picture record to the next.
std::vector<std::vector<CreditRecord>> Groups() {
  std::vector<std::vector<CreditRecord>> groups;
  for (const CreditRecord& r : BuiltInCredits()) {
    if (r.kind == kCreditShowPicture) groups.emplace_back();
    if (!groups.empty()) groups.back().push_back(r);
  }
  return groups;
}

TEST(EndingCreditsTest, TheRollHasItsSeventeenGroupsAndEndsOnTheLastPicture) {
  EXPECT_EQ(BuiltInCredits().size(), 150u);
  EXPECT_EQ(BuiltInCredits().front().kind, kCreditShowPicture);
  const auto groups = Groups();
  ASSERT_EQ(groups.size(), 17u);
  for (size_t g = 0; g < 16; ++g) {
    SCOPED_TRACE(g + 1);
    const auto& group = groups[g];
    const bool headed = g != 4 && g != 6;
    EXPECT_EQ(group[1].kind, headed ? kCreditHeading : kCreditName);
    size_t names = 0, k = headed ? 2 : 1;
    while (k < group.size() && group[k].kind == kCreditName) ++names, ++k;
    EXPECT_GE(names, 1u);
    EXPECT_LE(names, 13u);
    for (size_t i = 1; i < k; ++i) EXPECT_NE(group[i].text, nullptr);
    std::vector<u32> tail, waits;
    for (; k < group.size(); ++k) {
      tail.push_back(group[k].kind);
      if (group[k].kind == kCreditWaitTime) waits.push_back(group[k].value);
    }
    const std::vector<u32> want = g == 15 ? std::vector<u32>{4, 5, 5, 3, 4} : std::vector<u32>{4, 5, 3, 4};
    EXPECT_EQ(tail, want);
    const u32 ms = g == 3 || g == 5 ? 2000 : 4000;
    for (u32 w : waits) EXPECT_EQ(w, ms);
  }
  std::vector<u32> last;
  for (const CreditRecord& r : groups[16]) last.push_back(r.kind);
  EXPECT_EQ(last, (std::vector<u32>{2, 1, 0, 4, 7, 5, 8}));
  EXPECT_EQ(groups[16][5].value, 1000u);
}

TEST(EndingCreditsTest, EachEndingHasItsOwnPicturesBetweenTheSharedOnes) {
  const u32* first = EndingPictureIds(0);
  EXPECT_EQ(first[2], 138u);
  EXPECT_EQ(EndingPictureIds(1)[2], 205u);
  EXPECT_EQ(EndingPictureIds(2)[2], 300u);
  for (u32 ending = 1; ending < kEndingCount; ++ending) {
    const u32* ids = EndingPictureIds(ending);
    for (u32 i : {0u, 1u, 14u, 15u, 16u}) EXPECT_EQ(ids[i], first[i]) << ending << " " << i;
    for (u32 i : {2u, 4u, 6u, 8u, 10u, 12u}) EXPECT_NE(ids[i], first[i]) << ending << " " << i;
  }
  // An ending number the table does not have reads ending 0's row, not past the table.
  EXPECT_EQ(EndingPictureIds(7), first);
  GameEndingAction ending;
  ending.SetEndingNumber(3);
  EXPECT_EQ(ending.GetEndingNumber(), 0u);
}

u32 g_continued = 0;
i32 RecordContinuation(GameTask*) {
  ++g_continued;
  return 0;
}

// The screen test's task system with the real rasteriser for face 0 and
// background bank 0 in the data folder: frame 39 (picture 39) red, the
// others grey; bank 1 (picture 66, the roll's first) is not there.
class EndingRollTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    face.Install();
    fixture::Gaf4Shape shape;
    shape.fileName = "bg0000.4ag";
    shape.typeName = gaf::kPictureKeyName;
    for (u32 frame = 0; frame < 40; ++frame)
      shape.frames.push_back(
          fixture::Gaf4Frame{{fixture::PictChunk(Solid(frame == 39 ? 0xFF0000 : 0x808080))}, "DSET", {}, false});
    std::ofstream out(dir / "bg0000.4ag", std::ios::binary);
    const std::vector<u8> bytes = fixture::BuildGaf4(shape).bytes;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    g_continued = 0;
  }
  void TearDown() override {
    ScreenTest::TearDown();
    face.Remove();
  }
  static std::vector<u8> Solid(u32 rgb) {
    fixture::PngShape png;
    png.width = 8;
    png.height = 6;
    for (u32 i = 0; i < 8 * 6; ++i)
      for (int s : {16, 8, 0}) png.samples.push_back(static_cast<u8>(rgb >> s));
    return fixture::EncodePng(png);
  }
  void Start() {
    ASSERT_TRUE(FrameWith([this] {
      GameTask* t = CreateTask(nullptr, "ending");
      ending = new GameEndingAction;
      ending->SetEndingNumber(0);
      ending->SetContinuation(RecordContinuation);
      ending->Attach(t);
      t->AddFlags(GameTask::kAlive | GameTask::kVisible);
      AddTask(0, t, false);
    }));
  }
  size_t Lines() const {
    size_t n = 0;
    for (const auto& item : ending->GetDisplayItems()) n += item.type == GameEndingAction::kTextLine;
    return n;
  }
  // The highest composed row with light pixels right of the picture frame.
  int TopTextRow() {
    for (i32 y = 0; y < 600; ++y)
      for (i32 x = 705; x < 790; x += 2)
        if (Near(Pixel(x, y), 0xFFFFFF, 60)) return y;
    return -1;
  }

  RealGothicFace face;
  GameEndingAction* ending = nullptr;
};

TEST_F(EndingRollTest, ALineIsDrawnInItsColourWithABlackOutlineAndEndsAtX760) {
  // Ten full-width characters (twenty bytes) at size 26 start at x 500.
  const char* name = "「鍵と鳥」制作委員会";
  ASSERT_EQ(std::strlen(name), 20u);
  EXPECT_EQ(GameEndingAction::LineX(20, 26), 500);
  CDDS line;
  ASSERT_TRUE(GameEndingAction::RenderLine(&line, name, 26, 0xFFFFFFFFu));
  EXPECT_EQ(line.GetWidth(), (20 * 26 / 2 + 10) * 4 + 4);
  EXPECT_EQ(line.GetHeight(), 26 * 4 + 4);
  ASSERT_NE(line.GetAlpha(), nullptr);
  u8* bits;
  i32 pitch;
  ASSERT_TRUE(line.Lock(&bits, &pitch, nullptr));
  u32 white = 0, outline = 0;
  i32 right = 0;
  for (i32 y = 0; y < line.GetHeight(); ++y)
    for (i32 x = 0; x < line.GetWidth(); ++x) {
      const u8 a = line.GetAlpha()[y * static_cast<i32>(line.GetAlphaPitch()) + x];
      const u8* p = bits + y * pitch + x * 4;
      if (a == 255 && p[0] == 255 && p[1] == 255 && p[2] == 255) ++white;
      if (a > 128 && p[0] == 0 && p[1] == 0 && p[2] == 0) ++outline;
      if (a) right = std::max(right, x);
    }
  line.Unlock(nullptr);
  EXPECT_GT(white, 200u);
  EXPECT_GT(outline, 200u) << "no black outline around the text";
  // The glyphs fill about the 260 pixels the layout gives them.
  EXPECT_GT(right, 230);
  EXPECT_LT(right, 300);
}

TEST_F(EndingRollTest, LinesStartASecondApartAndAMissingPictureKeepsItsTurn) {
  Start();
  ASSERT_TRUE(Frames(3));
  ASSERT_EQ(ending->GetState(), 4u);
  EXPECT_EQ(ending->GetPictureCount(), 17u) << "a picture that did not load lost its place";
  // The roll's first picture did not load: its frame stays black while the first line rises.
  ASSERT_TRUE(Frames(1));
  ASSERT_EQ(Lines(), 1u);
  const u32 firstStart = ending->GetDisplayItems().back().start;
  u32 secondStart = 0;
  for (int i = 0; i < 80 && !secondStart; ++i) {
    ASSERT_TRUE(Frames(1));
    if (Lines() == 2) secondStart = ending->GetDisplayItems().back().start;
  }
  ASSERT_GT(secondStart, 0u);
  // The second waited until the first stood at y 559 (risen 41 pixels).
  EXPECT_GE(secondStart - firstStart, 1000u);
  EXPECT_LE(secondStart - firstStart, 1050u);
  for (const auto& item : ending->GetDisplayItems())
    if (item.type == GameEndingAction::kTextLine && item.start == firstStart) EXPECT_LE(item.y, 559);
  // Each line ends at x 760 and rises 640 pixels in 16 seconds.
  ASSERT_TRUE(Frames(60));
  const auto& first = ending->GetDisplayItems();
  for (const auto& item : first) {
    if (item.type != GameEndingAction::kTextLine) continue;
    const u32 t = now - item.start;
    EXPECT_EQ(item.y, 600 - static_cast<i32>((t * 640 + 15999) / 16000)) << t;
  }
  EXPECT_EQ(Pixel(300, 200), 0u) << "a picture where the one that did not load stands";
  // The second picture (bank 0's frame 39, red) comes next, not moved up into the first's turn.
  for (int i = 0; i < 700 && ending->GetNextRecord() < 10; ++i) ASSERT_TRUE(Frames(1));
  ASSERT_TRUE(Frames(180));
  EXPECT_TRUE(Near(Pixel(300, 200), 0xFF0000, 8)) << std::hex << Pixel(300, 200);
}

TEST_F(EndingRollTest, ARightClickCutsTheRollShortAndTheTaskGoesOn) {
  Start();
  ASSERT_TRUE(Frames(150));
  ASSERT_EQ(ending->GetState(), 4u);
  const int before = TopTextRow();
  ASSERT_TRUE(Frames(10));
  const int rolling = TopTextRow();
  ASSERT_GT(before, 0);
  EXPECT_LT(rolling, before) << "the lines do not rise";
  // The click: the lines stay where they stood, no longer drawn, until the fades (here without a stage).
  ASSERT_TRUE(Play("0 button down right\n+50 button up right\n", 2));
  EXPECT_GE(ending->GetState(), 5u);
  const int cut = TopTextRow();
  ASSERT_TRUE(Frames(2));
  EXPECT_EQ(TopTextRow(), cut) << "the roll went on after the right click";
  EXPECT_GT(cut, 0);
  for (int i = 0; i < 150 && !g_continued; ++i) ASSERT_TRUE(Frames(1));
  EXPECT_EQ(g_continued, 1u) << "the task did not go on after the closing fades";
}

}  // namespace
