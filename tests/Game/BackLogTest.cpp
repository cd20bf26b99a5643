// The backlog headless through the program's task controller: opened over a
// story page, sixteen rows of the history over the darkened snapshot,
// scrolling by wheel, keys and thumb, the highlight of the hovered message,
// voice replay, closing every way, and the story parked meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Game/BackLogControl/BackLog.h"
#include "Game/BackLogControl/TextHistory.h"
#include "Game/FrameSurfaces.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/WindowControl/ScreenArt.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/SoundObjectScript.h"
#include "Game/SoundControl/SoundObject.h"
#include "LibApp/LibAppContext.h"
#include "ScreenFixture.h"
#include "SoundFixture.h"
#include "TextFieldFixture.h"

namespace {

constexpr u32 kStory = 0x204060;  // display pixel of the story page
constexpr u32 kVoiced = 0xFFFF80; // the highlight of a voiced message (COLORREF 0x80FFFF)

class HeardHooks : public NoScreenHostHooks {
 public:
  void MarkCharacterHeard(u32 character) override { heard.push_back(character); }
  std::vector<u32> heard;
};

int g_storyRuns = 0;

i32 StoryStep(GameTask*) {
  ++g_storyRuns;
  return 0;
}
i32 StoryDraw(GameTask*) {
  GetDrawTarget()->Cls(kStory, nullptr);
  return 0;
}

class BackLogTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    fonts = std::make_unique<FakeTextFonts>();
    ASSERT_TRUE(fonts->loaded);
    GetScreenArtState().hooks.Set(&hooks);
    SystemInf& s = GetSystemInf();
    s.SetWindowOpacity(0);
    s.SetScreenEffect(0);
    s.SetTextDecoration(false);
    s.SetAntialias(3);
    s.SetWheelDownCloseLog(false);
    ASSERT_TRUE(BackLogInit());
    ASSERT_NE(GetTextHistory(), nullptr);
    EXPECT_EQ(GetTextHistory()->GetRowLimit(), 500u);
    g_storyRuns = 0;
    // The story page: one task that paints the screen.
    ASSERT_NE(AddStoryPage(StoryStep, StoryDraw), nullptr);
    ASSERT_TRUE(Frames(1));
    base = GetRootTask();
  }
  void TearDown() override {
    StopTaskSystem();
    BackLogRelease();
    GetScreenArtState().hooks.Set(nullptr);
    fonts.reset();
    ScreenTest::TearDown();
  }
  // A message of one row; text of n 'A's.
  static void Add(u32 n, u32 voice = 0) {
    const std::string text(n, 'A');
    std::vector<u8> packed(4 + text.size());
    const u32 length = static_cast<u32>(text.size());
    std::memcpy(packed.data(), &length, 4);
    std::memcpy(packed.data() + 4, text.data(), text.size());
    ASSERT_TRUE(BackLogAddMessage(packed.data(), static_cast<u32>(packed.size()), 1, voice, false, nullptr, 0, 0));
  }
  void Open() {
    GameTask* task = nullptr;
    ASSERT_TRUE(FrameWith([&] { task = BackLogOpen(nullptr); }));
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(Frames(4));
    ASSERT_EQ(GetRootTask(), task);
  }
  BackLogWork* Work() {
    return GetRootTask() == base ? nullptr : static_cast<BackLogWork*>(GetRootTask()->GetWork());
  }
  // The brightest pixel of line i's text band (x 67..160).
  u32 LineColour(u32 line) {
    u32 best = 0;
    int bestSum = -1;
    const i32 top = 54 + 30 * static_cast<i32>(line);
    for (i32 y = top; y < top + 20; ++y)
      for (i32 x = 67; x < 160; ++x) {
        const u32 p = Pixel(x, y);
        const int sum = static_cast<int>((p >> 16) & 0xFF) + static_cast<int>((p >> 8) & 0xFF) + static_cast<int>(p & 0xFF);
        if (sum > bestSum) {
          bestSum = sum;
          best = p;
        }
      }
    return best;
  }
  bool LineLit(u32 line) { return Near(LineColour(line), 0xFFFFFF, 8); }
  std::string Hover(u32 line) {
    return "0 move 100 " + std::to_string(44 + 30 * line + 10) + "\n";
  }

  std::unique_ptr<FakeTextFonts> fonts;
  HeardHooks hooks;
  GameTask* base = nullptr;
};

TEST_F(BackLogTest, OpensOverTheDarkenedPageWithTheNewestRowsAndParksTheStory) {
  for (u32 i = 0; i < 20; ++i) Add(1 + i % 5);
  // 20 messages and the 19 separators between them.
  ASSERT_EQ(GetTextHistory()->GetRowCount(), 39u);
  const int before = g_storyRuns;
  Open();
  BackLogWork* work = Work();
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(work->m_scroll.GetPosition(), 39 - 16);
  EXPECT_EQ(work->m_topRow, 23u);
  // The story no longer runs (the opening frame was still its own).
  const int parked = g_storyRuns;
  EXPECT_LE(parked - before, 1);
  ASSERT_TRUE(Frames(3));
  EXPECT_EQ(g_storyRuns, parked);
  // The snapshot of the page, darkened, behind everything.
  EXPECT_TRUE(Near(Pixel(20, 20), 0x19324B, 2)) << std::hex << Pixel(20, 20);
  // The last row of the history is in the last line; rows alternate with separators.
  EXPECT_TRUE(LineLit(15));
  EXPECT_FALSE(LineLit(14));
  EXPECT_TRUE(LineLit(13));
  EXPECT_FALSE(LineLit(0));
  // Scroll bar and close button in their looks.
  EXPECT_TRUE(Near(Pixel(750, 45), fixture::CellArtColour(4, 0))) << "back arrow";
  EXPECT_TRUE(Near(Pixel(750, 575), fixture::CellArtColour(3, 0))) << "forward arrow";
  EXPECT_TRUE(Near(Pixel(690, 575), fixture::CellArtColour(5, 0))) << "close button";
  // Closed by the cancel key: the story comes back and runs again.
  ASSERT_TRUE(Play("0 key down 27\n+16 key up 27\n", 3));
  EXPECT_EQ(GetRootTask(), base);
  const int resumed = g_storyRuns;
  ASSERT_TRUE(Frames(2));
  EXPECT_EQ(g_storyRuns, resumed + 2);
}

TEST_F(BackLogTest, ScrollsByWheelArrowKeysAndThumbToBothEnds) {
  for (u32 i = 0; i < 30; ++i) Add(2);
  Open();
  BackLogWork* work = Work();
  const i32 end = static_cast<i32>(GetTextHistory()->GetRowCount()) - 16;
  ASSERT_EQ(work->m_scroll.GetPosition(), end);
  // The wheel turned up one notch goes back one scroll line.
  ASSERT_TRUE(Play("0 wheel 120\n", 2));
  EXPECT_EQ(work->m_scroll.GetPosition(), end - 1);
  EXPECT_EQ(work->m_topRow, static_cast<u32>(end - 1)) << "the rows follow";
  ASSERT_TRUE(Play("0 wheel -120\n+16 wheel -120\n", 3));
  EXPECT_EQ(work->m_scroll.GetPosition(), end) << "never past the end";
  // The up key steps back; the down key forward.
  ASSERT_TRUE(Play("0 key down 38\n+16 key up 38\n", 3));
  EXPECT_EQ(work->m_scroll.GetPosition(), end - 1);
  ASSERT_TRUE(Play("0 key down 40\n+16 key up 40\n", 3));
  EXPECT_EQ(work->m_scroll.GetPosition(), end);
  // A click on the back arrow steps back, on the forward arrow forward.
  ASSERT_TRUE(Play("0 move 755 50\n+32 button down left\n+16 button up left\n", 4));
  EXPECT_EQ(work->m_scroll.GetPosition(), end - 1);
  ASSERT_TRUE(Play("0 move 755 580\n+32 button down left\n+16 button up left\n", 4));
  EXPECT_EQ(work->m_scroll.GetPosition(), end);
  // The thumb dragged to the top of the track and back to the bottom.
  ScrollRect thumb;
  ASSERT_TRUE(work->m_scroll.GetPartRect(2, &thumb));
  const i32 tx = (thumb.left + thumb.right) / 2, ty = (thumb.top + thumb.bottom) / 2;
  ASSERT_TRUE(Play("0 move " + std::to_string(tx) + " " + std::to_string(ty) + "\n+32 button down left\n+32 move " +
                       std::to_string(tx) + " 0\n+32 button up left\n",
                   8));
  EXPECT_EQ(work->m_scroll.GetPosition(), 0);
  EXPECT_EQ(work->m_topRow, 0u);
  EXPECT_TRUE(LineLit(0)) << "the oldest message at the top";
  ASSERT_TRUE(work->m_scroll.GetPartRect(2, &thumb));
  const i32 ty2 = (thumb.top + thumb.bottom) / 2;
  ASSERT_TRUE(Play("0 move " + std::to_string(tx) + " " + std::to_string(ty2) + "\n+32 button down left\n+32 move " +
                       std::to_string(tx) + " 599\n+32 button up left\n",
                   8));
  EXPECT_EQ(work->m_scroll.GetPosition(), end);
  // The thumb is drawn from its strip.
  ASSERT_TRUE(work->m_scroll.GetPartRect(2, &thumb));
  EXPECT_TRUE(Near(Pixel(thumb.left + 2, thumb.top + 2), fixture::CellArtColour(2, 0), 3) ||
              Near(Pixel(thumb.left + 2, thumb.top + 2), fixture::CellArtColour(2, 1), 3));
}

TEST_F(BackLogTest, HoveringHighlightsTheMessageAndAVoicedClickReplaysItsVoice) {
  Add(3);
  Add(4, 100002);  // character 1, voice 2
  Add(5);
  Open();
  BackLogWork* work = Work();
  // Fewer than 16 rows: the list starts at row 0 (rows 0, 2 and 4 hold text).
  ASSERT_EQ(work->m_scroll.GetPosition(), 0);
  ASSERT_TRUE(Play(Hover(2), 2));
  EXPECT_EQ(work->m_hoveredLine, 2u);
  EXPECT_TRUE(Near(LineColour(2), kVoiced, 8)) << std::hex << LineColour(2);
  EXPECT_TRUE(LineLit(0));
  // A message without voice stays white; the voiced one turns back.
  ASSERT_TRUE(Play(Hover(4), 2));
  EXPECT_TRUE(LineLit(4));
  EXPECT_TRUE(LineLit(2));
  // A separator highlights nothing.
  ASSERT_TRUE(Play(Hover(1), 2));
  EXPECT_EQ(work->m_highlightSerial, BackLogWork::kNone);
  // Clicking the row without voice does nothing; the voiced row's voice is
  // replayed once nothing plays, and its character is marked heard.
  ASSERT_TRUE(Play(Hover(4) + "+16 button down left\n+16 button up left\n", 4));
  EXPECT_EQ(work->m_pendingVoice, 0u);
  EXPECT_TRUE(hooks.heard.empty());
  ASSERT_TRUE(Play(Hover(2) + "+16 button down left\n+16 button up left\n", 4));
  EXPECT_EQ(work->m_pendingVoice, 0u);
  EXPECT_EQ(hooks.heard, (std::vector<u32>{1}));
  EXPECT_EQ(GetRootTask(), work->m_task) << "a row click does not close";
}

TEST_F(BackLogTest, ClosesByButtonRightClickAndHistoryKeyAndTheWheelAtTheEnd) {
  Add(2);
  Add(3);
  struct Case {
    const char* name;
    std::string script;
    bool wheelClose;
  };
  const Case cases[] = {
      {"close button", "0 move 700 580\n+32 button down left\n+32 button up left\n", false},
      {"right click", "0 button down right\n+16 button up right\n", false},
      {"history key", "0 key down 76\n+16 key up 76\n", false},
      {"wheel down at the end", "0 wheel -120\n", true},
  };
  for (const Case& c : cases) {
    GetSystemInf().SetWheelDownCloseLog(c.wheelClose);
    Open();
    ASSERT_TRUE(Play(c.script, 6));
    EXPECT_EQ(GetRootTask(), base) << c.name;
    ASSERT_TRUE(Frames(1));
  }
  // Without the setting the wheel does not close.
  GetSystemInf().SetWheelDownCloseLog(false);
  Open();
  ASSERT_TRUE(Play("0 wheel -120\n", 3));
  EXPECT_NE(GetRootTask(), base);
}

TEST_F(BackLogTest, ASettingsChangeWhileOpenRendersTheCachedRowsAgain) {
  Add(6);
  Open();
  BackLogWork* work = Work();
  const u32 cached = work->m_cachedDecoration;
  EXPECT_EQ(cached, 0u);
  // The glyph block of the fake font: find a lit pixel, then look at its shadow.
  i32 gx = -1, gy = -1;
  for (i32 y = 54; y < 74 && gx < 0; ++y)
    for (i32 x = 67; x < 120; ++x)
      if (Near(Pixel(x, y), 0xFFFFFF, 8)) {
        gx = x;
        gy = y;
      }
  ASSERT_GE(gx, 0);
  // Find the bottom-right of the glyph block: its shadow falls 2 pixels beyond.
  i32 bx = gx, by = gy;
  while (Near(Pixel(bx + 1, gy), 0xFFFFFF, 8)) ++bx;
  while (Near(Pixel(gx, by + 1), 0xFFFFFF, 8)) ++by;
  const u32 beside = Pixel(bx + 2, by + 2);
  EXPECT_FALSE(Near(beside, 0)) << "no shadow yet";
  GetSystemInf().SetTextDecoration(true);
  // Any redraw of the list shows the rows with the new setting.
  ASSERT_TRUE(Play(Hover(0), 2));
  EXPECT_EQ(work->m_cachedDecoration, 1u);
  EXPECT_TRUE(Near(Pixel(bx + 2, by + 2), 0, 2)) << std::hex << Pixel(bx + 2, by + 2);
}

TEST_F(BackLogTest, AHistoryEmptiedWhileOpenShowsNothingAndASecondOpenInOneFrameIsRefused) {
  Add(2);
  Add(2);
  GameTask* first = nullptr;
  GameTask* second = reinterpret_cast<GameTask*>(1);
  ASSERT_TRUE(FrameWith([&] {
    first = BackLogOpen(nullptr);
    second = BackLogOpen(nullptr);
  }));
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  ASSERT_TRUE(Frames(4));
  ASSERT_TRUE(LineLit(0));
  BackLogClearHistory();
  ASSERT_TRUE(Play(Hover(0) + "+16 button down left\n+16 button up left\n", 4));
  EXPECT_EQ(Work()->m_hoveredLine, BackLogWork::kNone);
  EXPECT_TRUE(hooks.heard.empty());
}

// Traces raised from the backlog's own file.
class BackLogTraces : public TraceSink {
 public:
  BackLogTraces() { LibApp().SetTraceSink(this); }
  ~BackLogTraces() override {
    if (&LibApp().GetTraceSink() == this) LibApp().SetTraceSink(nullptr);
  }
  void OnTrace(const SrcPos* pos, u32, const char* message) override {
    if (pos && pos->path && std::string(pos->path).find("BackLog.cpp") != std::string::npos) lines.push_back(message);
  }
  std::vector<std::string> lines;
};

class BackLogVoiceTest : public BackLogTest {
 protected:
  void SetUp() override {
    BackLogTest::SetUp();
    ASSERT_TRUE(CreateSoundContext(&output, &soundSettings, 1));
    ASSERT_TRUE(GetSoundContext()->CreateLiveManager(GetTaskControler()));
  }
  void TearDown() override {
    ReleaseSoundContext();
    BackLogTest::TearDown();
  }
  FakeSoundSettings soundSettings;
  fake::SoundOutputLog output;
};

TEST_F(BackLogVoiceTest, AVoicedRowStopsThePlayingVoiceAndReplaysItsOwnOnceThatHasEnded) {
  GetSystemInf().SetCharaVoiceOn(1, true);
  Add(3, 100002);  // character 1, voice 2
  Add(4);
  // A voice of the story plays while the backlog opens: it is faded out.
  ASSERT_TRUE(FrameWith([] { ASSERT_TRUE(VoiceCommand(1, 7, 0, false, 0)); }));
  ASSERT_TRUE(Frames(1));
  ASSERT_TRUE(IsVoicePlaying(7));
  Open();
  ASSERT_TRUE(Frames(10));
  EXPECT_FALSE(IsVoicePlaying(7)) << "opening stops the story's voice";
  // Another voice is playing when the row is clicked (the story is parked:
  // the sound commands are given between frames).
  ASSERT_TRUE(VoiceCommand(1, 9, 0, false, 0));
  ASSERT_TRUE(Frames(1));
  BackLogTraces traces;
  ASSERT_TRUE(Play(Hover(0) + "+16 button down left\n+16 button up left\n", 3));
  BackLogWork* work = Work();
  EXPECT_EQ(work->m_pendingVoice, 100002u);
  EXPECT_EQ(GetSoundStatus(9, kBankVoice), 3) << "fading over 100 ms";
  EXPECT_FALSE(IsVoicePlaying(2));
  // While the old voice fades the replay waits; the wait is traced once.
  ASSERT_TRUE(Frames(12));
  EXPECT_EQ(work->m_pendingVoice, 0u);
  EXPECT_EQ(GetSoundStatus(2, kBankVoice), 2) << "the row's voice plays";
  EXPECT_EQ(std::count(traces.lines.begin(), traces.lines.end(), std::string("error.")), 1);
  EXPECT_EQ(hooks.heard, (std::vector<u32>{1}));
  // With the character's voice off, the character is marked but nothing plays.
  GetSystemInf().SetCharaVoiceOn(1, false);
  ASSERT_TRUE(VoiceCommand(0, 2, 0, false, 0));
  ASSERT_TRUE(Frames(2));
  ASSERT_TRUE(Play(Hover(0) + "+16 button down left\n+16 button up left\n", 6));
  EXPECT_EQ(GetSoundStatus(2, kBankVoice) == 2, false);
  EXPECT_EQ(hooks.heard, (std::vector<u32>{1, 1}));
  // Closing fades out a playing voice.
  ASSERT_TRUE(VoiceCommand(1, 3, 0, false, 0));
  ASSERT_TRUE(Frames(1));
  ASSERT_TRUE(Play("0 key down 27\n+16 key up 27\n", 3));
  EXPECT_EQ(GetRootTask(), base);
  EXPECT_EQ(GetSoundStatus(3, kBankVoice), 3);
}

TEST(BackLogStartUp, InitWithoutTheArtFailsAndReleaseDropsTheHistory) {
  testsupport::TempDir empty;
  char saved[kFolderBufferSize];
  std::snprintf(saved, sizeof saved, "%s", DataFolder());
  std::snprintf(DataFolder(), sizeof DataFolder(), "%s/", empty.Path().c_str());
  EXPECT_FALSE(BackLogInit());
  EXPECT_EQ(GetTextHistory(), nullptr);
  std::snprintf(DataFolder(), sizeof DataFolder(), "%s", saved);
  BackLogRelease();
  EXPECT_EQ(GetTextHistory(), nullptr);
  EXPECT_FALSE(BackLogAddMessage(nullptr, 0, 0, 0, false, nullptr, 0, 0));
}

}  // namespace
