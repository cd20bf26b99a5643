// Slots saved at the story's waits and loaded through the chained load
// actions, as the load screen hands them to the scenario task.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "Game/SelectControl/Dest2.h"
#include "Game/UserInterface/UIFControl.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "LibGaf/GafFormat.h"
#include "StoryMessageFixture.h"
#include "support/VarcWriter.h"

using namespace storyfixture;

namespace {

// A slot saved on a page of the story and loaded over a new game through
// the chained load actions, as the load screen hands them to the scenario
// task: the 1500 ms cross-fade, the restore under it, then the scenario mode
// started again with the background, the window and its pages, the music
// and the variables of the saved scene.
TEST_F(LoadGameChainTest, ASlotLoadedThroughTheChainedActionsBringsBackTheScene) {
  Run("TextMode 2\nOpenTextWindow\nSetVariable score 1234\nBgmPlay 2\nMessage \"AAAA\"\np\nMessage \"BB\"\np",
      "var score local 0\n");
  ASSERT_TRUE(FrameWith([] {
    CObject* bg = GetObjectManager()->CreateObject(1, 0, LayerFlags(1, 1), "bg-1");
    ASSERT_NE(bg, nullptr);
    bg->SetImageId(10000000 + 64);
    bg->SetPosition(200, 40);
    ASSERT_TRUE(bg->UpdateImage());
  }));
  ASSERT_EQ(FrameOfMark(40), 0);
  ASSERT_EQ(WaitState(), 3u);
  Click();
  ASSERT_EQ(FrameOfMark(40), 0);
  ASSERT_EQ(WaitState(), 3u);  // the second page's wait, the first page in the history
  ASSERT_EQ(GetTextHistoryCount(), 1u);
  const std::vector<i32> lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  const std::vector<u8> stage = StageImage(), sounds = SoundImage(), backdrop = Backdrop();
  ASSERT_EQ(m_sound->output.Count("BM0000.bin:1 loop"), 1u);
  CDDS large, small;
  ASSERT_TRUE(large.CreateSurface(kLargeThumbWidth, kLargeThumbHeight, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  ASSERT_TRUE(small.CreateSurface(kSmallThumbWidth, kSmallThumbHeight, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  ASSERT_TRUE(SaveSaveSlot(3, &small, &large));

  // The story moves on from a new game: no window, no objects, no sounds, the variables cleared.
  ASSERT_TRUE(FrameWith([] {
    ResetScenarioScreen(0, true, true);
    ASSERT_TRUE(ResetLiveSaveState());
  }));
  ASSERT_TRUE(StepFrame());
  ASSERT_EQ(GetTextWindowTask(), nullptr);
  ASSERT_EQ(*FindScenarioVariable("score"), 0u);
  ASSERT_NE(StageImage(), stage);

  // The load screen's end: the slot read, the scenario task handed to the load.
  ASSERT_TRUE(LoadSaveSlot(3, nullptr, nullptr));
  m_task->SetAction(LoadGameAction, 0);
  ASSERT_TRUE(StepFrame());
  EXPECT_TRUE(IsTransitionRunning());
  // The scene comes back under the cross-fade; the scenario mode waits for its end.
  int started = 0;
  for (int f = 1; f <= 80 && !started; ++f) {
    ASSERT_TRUE(StepFrame());
    if (GetTextWindowTask()) started = f;
    if (f == 2) {
      EXPECT_EQ(*FindScenarioVariable("score"), 1234u) << "the save was not applied under the fade";
      EXPECT_EQ(StageImage(), stage);
    }
  }
  ASSERT_GT(started, 0) << "the scenario mode did not start after the load";
  EXPECT_GE(started * 33, 1500 - 66) << "the scenario started before the cross-fade ended";
  EXPECT_LE(started * 33, 1500 + 200);
  EXPECT_FALSE(IsTransitionRunning());
  ASSERT_TRUE(StepFrame());

  // The saved scene: its background drawn as before, its window with both
  // pages complete, its music playing again, its variables.
  EXPECT_EQ(StageImage(), stage);
  EXPECT_EQ(Backdrop(), backdrop);
  ASSERT_NE(GetTextWindowTask(), nullptr);
  EXPECT_TRUE(TextWindowIsShown(GetTextWindowTask()));
  EXPECT_TRUE(TextWindowIsTextComplete(GetTextWindowTask()));
  EXPECT_EQ(Lines(), lines);
  EXPECT_EQ(m_pack->text.GetCount(), 1u);
  EXPECT_EQ(SoundImage(), sounds);
  EXPECT_EQ(m_sound->output.Count("BM0000.bin:1 loop"), 2u) << "the music was not started again";
  EXPECT_EQ(*FindScenarioVariable("score"), 1234u);
  EXPECT_EQ(GetAppMode(), kAppModeScenario);
  // The story goes on from the page wait it was saved in.
  for (int f = 0; f < 5; ++f) ASSERT_TRUE(StepFrame());
  EXPECT_EQ(WaitState(), 3u);
  g_InputPlus().Update(true, false);
  Click();
  EXPECT_GT(FrameOfMark(5), 0);
}

// What the player sees of the story at a wait and what a slot keeps of it:
// the window's lines, the page's text, the wait state, the choice menu, the
// pages behind it. (The read flags and "rv" are the global save's.)
struct StoryAtWait {
  bool window = false;
  std::vector<i32> lines;
  std::vector<std::string> records;
  u32 waitState = 99;
  u32 choices = 0;
  u32 history = 0;
  bool operator==(const StoryAtWait&) const = default;
};

std::ostream& operator<<(std::ostream& os, const StoryAtWait& s) {
  os << "window " << s.window << ", lines";
  for (i32 n : s.lines) os << ' ' << n;
  os << ", records";
  for (const std::string& r : s.records) os << " \"" << r << '"';
  return os << ", wait state " << s.waitState << ", choices " << s.choices << ", history " << s.history;
}

// A wait the story reaches, and the input that takes it on.
struct WaitCase {
  const char* name;
  std::string script;
  bool choice;  // the wait is a choice menu, taken on by deciding its second item
  int passed;   // waits passed by a click before the one saved at
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class LoadAtWaitTest : public LoadGameChainTest, public ::testing::WithParamInterface<WaitCase> {
 protected:
  void SetUp() override {
    LoadGameChainTest::SetUp();
    // The choice menu's art beside the window's.
    fixture::Gaf4Shape shape;
    shape.fileName = "Dest.4ag";
    shape.typeName = gaf::kGenericTypeName;
    for (auto [w, h] : {std::pair{540u, 248u}, {540u, 248u}, {24u, 24u}, {24u, 24u}})
      shape.frames.push_back(fixture::Gaf4Frame{{fixture::PictChunk(fixture::PatternPng(w, h, 6, w + h))}, "DSET", {}, false});
    std::vector<fixture::VarcEntry> art = WindowArt();
    art.push_back({"Dest.4ag", fixture::BuildGaf4(shape).bytes});
    const auto archive = fixture::BuildVarc(art);
    ASSERT_TRUE(fixture::WriteBytes(std::string(DataFolder()) + "wnd.arc", archive.bytes));
  }
  StoryAtWait Now() {
    StoryAtWait s;
    s.window = GetTextWindowTask() != nullptr;
    s.lines = Lines();
    for (u32 i = 0; i < m_pack->text.GetCount(); ++i) {
      const u8* r = m_pack->text.GetRecord(i);
      u32 len;
      std::memcpy(&len, r, 4);
      s.records.emplace_back(reinterpret_cast<const char*>(r + 4), len);
    }
    s.waitState = WaitState();
    if (Dest2* menu = GetChoiceMenu()) s.choices = menu->GetVisibleCount();
    s.history = GetTextHistoryCount();
    return s;
  }
  // Frames until the story waits (a page typed and waiting, or the menu
  // ready), then a few more, in which nothing may change.
  bool ReachWait(bool choice, int limit) {
    for (int f = 0; f < limit; ++f) {
      if (!StepFrame()) return false;
      Dest2* menu = GetChoiceMenu();
      const bool waiting = choice ? menu && (menu->GetFlags() & Dest2::kReady)
                                  : WaitState() >= 2 && WaitState() <= 4 && TextWindowIsTextComplete(GetTextWindowTask());
      if (!waiting) continue;
      const StoryAtWait at = Now();
      for (int g = 0; g < 10; ++g)
        if (!StepFrame()) return false;
      EXPECT_EQ(Now(), at) << "the story did not stay at its wait";
      return true;
    }
    return false;
  }
  // What the save screen does with the frame on screen.
  bool SaveSlot(u32 slot) {
    CDDS large, small;
    return large.CreateSurface(kLargeThumbWidth, kLargeThumbHeight, DDSCAPS_SYSTEMMEMORY, kNoColorKey) &&
           small.CreateSurface(kSmallThumbWidth, kSmallThumbHeight, DDSCAPS_SYSTEMMEMORY, kNoColorKey) &&
           CaptureThumbnails(Picture(), &large, &small) && SaveSaveSlot(slot, &small, &large);
  }
  void TakeOn(bool choice) {
    if (choice) {
      Dest2* menu = GetChoiceMenu();
      ASSERT_NE(menu, nullptr);
      UIFNotifyData n{kUIFButtonDecide, menu->GetRecord(1).button, 0, nullptr};
      menu->GetRoot()->Send(kUIFNotify, &n);
    } else {
      g_InputPlus().Update(true, false);  // any earlier click's release, so this one is a new press
      Click();
    }
  }
};

// A slot saved at a wait and loaded through the chained actions shows the
// story as it was at that wait, once, and the story goes on from it exactly
// as it went on from the wait before the save. At a message's own wait (the
// page wait of a message with AutoPageFeed) the saved position is the
// message command itself, and its text is already on the saved page.
TEST_P(LoadAtWaitTest, TheLoadedStoryWaitsAsBeforeTheSaveAndGoesOnTheSame) {
  const WaitCase& c = GetParam();
  Run(c.script, "var score local 0\n");  // a slot saves its local variables by name
  for (int i = 0; i < c.passed; ++i) {
    ASSERT_TRUE(ReachWait(false, 60)) << "the story did not reach wait " << i;
    TakeOn(false);
  }
  ASSERT_TRUE(ReachWait(c.choice, 60)) << "the story did not reach its wait";
  const StoryAtWait saved = Now();
  ASSERT_TRUE(saved.window || c.choice);
  ASSERT_TRUE(SaveSlot(4));
  // What taking the wait on gives without a load: the next wait.
  TakeOn(c.choice);
  ASSERT_TRUE(ReachWait(false, 80)) << "the story did not go on to its next wait";
  const StoryAtWait next = Now();
  ASSERT_NE(next, saved);

  // The story moves on from a new game, then the slot is loaded.
  ASSERT_TRUE(FrameWith([] {
    ResetScenarioScreen(0, true, true);
    ASSERT_TRUE(ResetLiveSaveState());
  }));
  ASSERT_TRUE(StepFrame());
  ASSERT_TRUE(LoadSaveSlot(4, nullptr, nullptr));
  m_task->SetAction(LoadGameAction, 0);
  ASSERT_TRUE(ReachWait(c.choice, 90)) << "the loaded story did not wait";
  EXPECT_FALSE(IsTransitionRunning());
  EXPECT_EQ(Now(), saved);
  TakeOn(c.choice);
  ASSERT_TRUE(ReachWait(false, 80)) << "the loaded story did not go on to its next wait";
  EXPECT_EQ(Now(), next);
  if (c.choice) EXPECT_EQ(*FindScenarioVariable("rv"), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, LoadAtWaitTest,
    ::testing::Values(
        WaitCase{"TheMessagesOwnWait",
                 "TextMode 2\nTextOption autopagefeed on\nOpenTextWindow\nMessage \"AAAA\"\nMessage \"BB\"", false, 0},
        WaitCase{"TheMessagesOwnWaitWithANameOnASecondPage",
                 "TextMode 2\nTextOption autopagefeed on\nOpenTextWindow\nMessage \"AAAA\"\n"
                 "Message name=\"N\" \"BBB\" \"CC\"\nMessage \"DD\"",
                 false, 1},
        WaitCase{"APageWait", "TextMode 2\nOpenTextWindow\nMessage \"AAAA\"\np\nMessage \"BB\"\np", false, 0},
        WaitCase{"ALineWait", "TextMode 2\nOpenTextWindow\nMessage \"AAAA\"\nbr\nMessage \"BB\"\np", false, 0},
        WaitCase{"AChoice",
                 "TextMode 2\nOpenTextWindow\nMessage \"AAAA\"\nSelect \"a\" \"bb\" \"ccc\"\njeqn rv 2 second\n"
                 "Message \"no\"\np\n*second\nMessage \"BB\"\np",
                 true, 0}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// The scenario mode started again by the resume action over a slot applied
// to the scene state, as a game loaded from the title starts, at a message's
// own wait: the window is rebuilt with the page it showed, and the message
// is not shown a second time.
TEST_F(LoadAtWaitTest, TheResumeActionAtAMessagesOwnWaitShowsItOnce) {
  Run("TextMode 2\nTextOption autopagefeed on\nOpenTextWindow\nMessage \"AAAA\"\nMessage \"BB\"", "var score local 0\n");
  ASSERT_TRUE(ReachWait(false, 60));
  const StoryAtWait at = Now();
  ASSERT_EQ(at.records, std::vector<std::string>{"AAAA"});
  ASSERT_FALSE(ReadTextFlags().IsRead(0, 0));
  ASSERT_TRUE(SaveSlot(5));
  ASSERT_TRUE(FrameWith([] {
    ResetScenarioScreen(0, true, true);
    ASSERT_TRUE(ResetLiveSaveState());
  }));
  ASSERT_TRUE(LoadSaveSlot(5, nullptr, nullptr));
  ASSERT_TRUE(FrameWith([] { ASSERT_TRUE(ApplyLoadedSave()); }));
  m_task->SetAction(ResumeScenarioAction, 0);
  ASSERT_TRUE(ReachWait(false, 20)) << "the resumed story did not wait";
  EXPECT_EQ(Now(), at);
  TakeOn(false);
  ASSERT_TRUE(ReachWait(false, 60));
  EXPECT_EQ(Now().records, std::vector<std::string>{"BB"});
  EXPECT_EQ(Now().history, 1u);
  EXPECT_TRUE(ReadTextFlags().IsRead(0, 0));
}

}  // namespace
