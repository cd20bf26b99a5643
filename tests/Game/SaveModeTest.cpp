// The save/load screen headless through the program's task controller: the
// page it opens on, pages by wheel, the slot rows clicked once to highlight
// and again to save or load, the buttons that follow the highlighted slot,
// closing by right click, a new game from an empty slot, the comment asked
// for when saving, and the slot texts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "Game/AppGlobals.h"
#include "Game/BgControl/BG.h"
#include "Game/FrameSurfaces.h"
#include "Game/MenuCommandTasks.h"
#include "Game/SaveControl/CreateTumb.h"
#include "Game/SaveControl/LocalSaveFile.h"
#include "Game/SaveControl/SaveMode.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/Scenario/ScenarioMode.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/WindowControl/MessageDialog.h"
#include "Game/WindowControl/ScreenArt.h"
#include "Game/WindowControl/YesNoDialog.h"
#include "ScreenFixture.h"
#include "TextFieldFixture.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr u32 kStory = 0x204060;

i32 StoryDraw(GameTask*) {
  GetDrawTarget()->Cls(kStory, nullptr);
  return 0;
}
i32 StoryStep(GameTask*) { return 0; }
// Counts runs of StoryResumed. That action stays on the story task once it is set and may run on
// several frames, so the tests compare the count with zero and never with an exact number. A test
// that uses the count twice has to clear it in between.
int g_resumed = 0;
i32 StoryResumed(GameTask*) {
  ++g_resumed;
  return 0;
}
// Draws a white square over the story page, as the picture of a game window that is shown.
i32 WindowDraw(GameTask*) {
  const Rect r{100, 100, 200, 200};
  GetDrawTarget()->Cls(0xFFFFFF, &r);
  return 0;
}

// Builds a click in the middle of a slot row. Rows start at y 82 and are 92 apart, and 45 more
// reaches into the row: row 0 gives y 127, row 2 gives 82 + 184 + 45 = 311. A time with a plus
// sign counts from the event before it, so the button comes up 50 after it went down. Tests append
// "+300 button down left" for a second click on the same row without moving the pointer.
std::string RowClick(u32 row) {
  const int y = 82 + 92 * static_cast<int>(row) + 45;
  return "0 move 190 " + std::to_string(y) + "\n+0 button down left\n+50 button up left\n";
}
// The same click at a free position, used for the buttons along the bottom at y 563: delete at x
// 618, decide at 691 and close at 759.
std::string ButtonClick(int x, int y) {
  return "0 move " + std::to_string(x) + " " + std::to_string(y) + "\n+0 button down left\n+50 button up left\n";
}
// Happens at (600, 20), away from the rows and the bottom buttons. With a row highlighted it only
// removes the highlight; without one it closes the screen. Leaving from a highlighted row
// therefore takes two of these.
const char kRightClick[] = "0 move 600 20\n+0 button down right\n+50 button up right\n";

// Runs the save/load screen over a plain story page. Tests open it with Open, feed it scripted
// input through Play, and read its state through Screen. Two slot numberings meet here: the
// screen, the last slot and the newest slot count from 0, while slot files, WriteSlot and SlotPath
// count from 1. Row 2 on page 0 is thus file 3.
class SaveModeTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    fonts = std::make_unique<FakeTextFonts>();
    ASSERT_TRUE(fonts->loaded);
    // The save folder is a global buffer, so its old text is kept here and put back in TearDown.
    // In between, slot files go into the temporary directory.
    std::snprintf(savedSaveFolder, sizeof savedSaveFolder, "%s", SaveFolder());
    fs::create_directories(dir / "save");
    std::snprintf(SaveFolder(), sizeof SaveFolder(), "%s/", (dir / "save").c_str());
    ScenarioState& s = GetScenarioState();
    ASSERT_TRUE(s.localVariables.Create(kLocalVariableCount));
    ASSERT_TRUE(s.localVariables.SetName("score", 0));
    ASSERT_TRUE(LocalSaveUtilityInit(800, 600, GetTaskControler(), 10));
    ASSERT_TRUE(ResetLiveSaveState());
    SystemInf& settings = GetSystemInf();
    settings.SetWindowOpacity(256);
    settings.SetLastSlot(0);
    // -1 means that no slot is the newest. Tests rely on this start value to show that a refused
    // or cancelled save leaves it alone, and that deleting the newest slot brings it back.
    settings.SetNewestSlot(-1);
    settings.SetAskSaveComment(0);
    settings.SetSavePreview(true);
    settings.SetAutoSelectDefault(false);
    // Each test turns on the questions it asks.
    for (u32 n : {kConfirmSaveOver, kConfirmLoad, kConfirmDelete}) settings.SetConfirm(n, false);
    ASSERT_TRUE(SaveMode::LoadPictures(DataFolder()));
    ASSERT_TRUE(MessageDialogLoad(DataFolder()));
    ASSERT_TRUE(YesNoDialogLoad(DataFolder()));
    story = AddStoryPage(StoryStep, StoryDraw);
    ASSERT_NE(story, nullptr);
    // One frame runs before the root task is read, so that base is the root with only the story
    // page present. Later, a root equal to base is how the tests know that the screen has closed.
    ASSERT_TRUE(Frames(1));
    base = GetRootTask();
    g_resumed = 0;
  }
  GameTask* Story() { return story; }
  void TearDown() override {
    // The tasks stop first, because a screen left open by a failed test could still use the
    // pictures, fonts and save state released below.
    StopTaskSystem();
    SaveMode::ReleasePictures();
    MessageDialogRelease();
    YesNoDialogRelease();
    LocalSaveUtilityRelease();
    GetScenarioState().localVariables = ScenarioVariable();
    std::snprintf(SaveFolder(), sizeof SaveFolder(), "%s", savedSaveFolder);
    fonts.reset();
    ScreenTest::TearDown();
  }

  // Opens the screen and lets it build its first page.
  void Open(bool save) {
    GameTask* task = nullptr;
    ASSERT_TRUE(FrameWith([&] {
      task = save ? SaveMode::OpenSave(nullptr) : SaveMode::OpenLoad(nullptr, &loadResult);
    }));
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(Frames(8));
    ASSERT_EQ(GetRootTask(), task);
    ASSERT_EQ(Screen()->GetState(), 0u);
  }
  // Gives null once the screen has closed. The cast is unchecked, so it holds only while the
  // screen itself is the root: when a notice or question may be on top, compare GetRootTask with
  // the screen's task first.
  SaveMode* Screen() {
    return GetRootTask() == base ? nullptr : static_cast<SaveMode*>(GetRootTask()->GetWork());
  }
  std::string SlotPath(u32 n) {
    std::string p;
    MakeSlotPath(&p, n);
    return p;
  }
  // A slot file written from the live state.
  void WriteSlot(u32 n) {
    ASSERT_TRUE(SaveMode::CaptureThumbnails());
    ASSERT_TRUE(SaveSaveSlot(n, GetSmallThumbnail(), GetLargeThumbnail()));
  }

  std::unique_ptr<FakeTextFonts> fonts;
  GameTask* base = nullptr;
  GameTask* story = nullptr;
  // Starts at a value that is neither the cleared 0 nor the 1 of a finished load, so the first
  // opening visibly has to write it.
  u32 loadResult = 7;
  char savedSaveFolder[kFolderBufferSize] = {};
};

TEST_F(SaveModeTest, OpensOnThePageOfTheSlotUsedLast) {
  const struct {
    u32 lastSlot, page;
  } cases[] = {{0, 0}, {23, 4}, {49, 9}, {50, 0}, {1000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastSlot);
    GetSystemInf().SetLastSlot(c.lastSlot);
    Open(false);
    EXPECT_EQ(Screen()->GetPage(), c.page);
    EXPECT_EQ(loadResult, 0u);  // cleared by the opening
    for (u32 row = 0; row < 5; ++row) EXPECT_FALSE(Screen()->GetSlot(c.page * 5 + row).outOfDate) << row;
    ASSERT_TRUE(Play(kRightClick, 4));
    EXPECT_EQ(GetRootTask(), base);
    BgUnfreezeScreen();
  }
}

TEST_F(SaveModeTest, WheelNotchesTurnPagesModuloTen) {
  GetSystemInf().SetLastSlot(15);  // page 3
  Open(false);
  // 1440 is twelve notches of 120, and a positive turn goes back: 3 - 12 = -9, which is 1 modulo
  // 10. The two negative turns go forward, 1 + 12 = 13 to page 3 and 3 + 12 = 15 to page 5. More
  // than ten notches at once shows that the wrap covers a full round.
  ASSERT_TRUE(Play("0 wheel 1440\n", 2));
  EXPECT_EQ(Screen()->GetPage(), 1u);
  ASSERT_TRUE(Frames(6));
  ASSERT_TRUE(Play("0 wheel -1440\n", 2));
  EXPECT_EQ(Screen()->GetPage(), 3u);
  ASSERT_TRUE(Frames(6));
  ASSERT_TRUE(Play("0 wheel -1440\n", 2));
  EXPECT_EQ(Screen()->GetPage(), 5u);
}

TEST_F(SaveModeTest, ClickingARowHighlightsItAndAgainSavesIntoItThenRightClicksClose) {
  Open(true);
  ASSERT_TRUE(Play(RowClick(2), 4));
  EXPECT_EQ(Screen()->GetHighlight(), 2);
  EXPECT_FALSE(fs::exists(SlotPath(3)));
  // The decide button may save the empty slot; delete has nothing to delete.
  EXPECT_FALSE(Screen()->GetItem(SaveMode::kDecide).widget->IsDisabled());
  EXPECT_TRUE(Screen()->GetItem(SaveMode::kDelete).widget->IsDisabled());
  ASSERT_TRUE(Play(RowClick(2), 12));
  ASSERT_TRUE(fs::exists(SlotPath(3)));
  // Both settings count from 0, so they hold 2 for the file numbered 3.
  EXPECT_EQ(GetSystemInf().GetLastSlot(), 2u);
  EXPECT_EQ(GetSystemInf().GetNewestSlot(), 2);
  EXPECT_EQ(Screen()->GetState(), 0u);
  EXPECT_TRUE(Screen()->GetSlot(2).hasData);
  // The saved slot has data now: it may be deleted.
  EXPECT_EQ(Screen()->GetHighlight(), -1);
  ASSERT_TRUE(Play(RowClick(2), 4));
  EXPECT_FALSE(Screen()->GetItem(SaveMode::kDelete).widget->IsDisabled());
  // A right click takes the highlight away, the next one closes the screen.
  ASSERT_TRUE(Play(kRightClick, 4));
  EXPECT_EQ(Screen()->GetHighlight(), -1);
  ASSERT_TRUE(Play(kRightClick, 4));
  EXPECT_EQ(GetRootTask(), base);
  BgUnfreezeScreen();
}

TEST_F(SaveModeTest, DecideSavesTheHighlightedSlotDeleteRemovesItAndCloseEndsTheScreen) {
  Open(true);
  ASSERT_TRUE(Play(RowClick(3), 4));
  ASSERT_TRUE(Play(ButtonClick(691, 563), 12));
  ASSERT_TRUE(fs::exists(SlotPath(4)));
  ASSERT_TRUE(Screen()->GetSlot(3).hasData);
  ASSERT_TRUE(Play(RowClick(3), 4));
  // The delete question is off in this fixture, so the button removes the file at once.
  ASSERT_TRUE(Play(ButtonClick(618, 563), 12));
  EXPECT_FALSE(fs::exists(SlotPath(4)));
  EXPECT_FALSE(Screen()->GetSlot(3).hasData);
  EXPECT_EQ(GetSystemInf().GetNewestSlot(), -1);  // the slot saved last is gone
  EXPECT_EQ(Screen()->GetState(), 0u);
  ASSERT_TRUE(Play(ButtonClick(759, 563), 8));
  EXPECT_EQ(GetRootTask(), base);
  BgUnfreezeScreen();
}

TEST_F(SaveModeTest, AProtectedSlotRefusesTheSaveWithANoticeAndAnOldOneIsKeptWhenTheQuestionIsCancelled) {
  GetSystemInf().SetConfirm(kConfirmSaveOver, true);
  WriteSlot(1);
  WriteSlot(2);
  ASSERT_EQ(::chmod(SlotPath(2).c_str(), 0444), 0);
  // The write time is compared again at the end: an unchanged time shows that the file was not
  // rewritten, which its mere existence would not.
  const auto before = fs::last_write_time(SlotPath(1));
  Open(true);
  GameTask* screen = GetRootTask();
  // Row 1 is protected: a notice, nothing written, the screen goes on.
  ASSERT_TRUE(Play(RowClick(1) + "+300 button down left\n+50 button up left\n", 40));
  EXPECT_NE(GetRootTask(), screen) << "no notice";
  ASSERT_TRUE(Play("400 move 600 20\n+0 button down left\n+50 button up left\n", 60));
  ASSERT_EQ(GetRootTask(), screen);
  EXPECT_EQ(Screen()->GetState(), 0u);
  EXPECT_FALSE(Screen()->GetRootItem()->IsDisabled());
  // Row 0 has a save: the question, answered by cancel, keeps it.
  ASSERT_TRUE(Play(RowClick(0) + "+300 button down left\n+50 button up left\n", 40));
  EXPECT_NE(GetRootTask(), screen) << "no question";
  // Key 27 is Escape, which answers the question with cancel.
  ASSERT_TRUE(Play("400 key down 27\n+50 key up 27\n", 60));
  ASSERT_EQ(GetRootTask(), screen);
  EXPECT_EQ(Screen()->GetState(), 0u);
  EXPECT_EQ(fs::last_write_time(SlotPath(1)), before);
  EXPECT_EQ(GetSystemInf().GetNewestSlot(), -1);
  ::chmod(SlotPath(2).c_str(), 0644);
}

TEST_F(SaveModeTest, TheButtonsFollowTheHighlightedSlot) {
  WriteSlot(2);
  WriteSlot(3);
  ASSERT_EQ(::chmod(SlotPath(3).c_str(), 0444), 0);
  // Row 0 is empty, row 1 has a save and row 2 has a read-only one. Decide is refused only for
  // saving over the read-only slot; loading from it is allowed, as is loading the empty one.
  // Delete needs a slot that has data and is not protected, in both modes.
  const struct {
    bool save;
    u32 row;
    bool decide, remove;
  } cases[] = {{true, 0, true, false}, {true, 1, true, true}, {true, 2, false, false},
               {false, 0, true, false}, {false, 1, true, true}, {false, 2, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.save ? "save" : "load") + " row " + std::to_string(c.row));
    Open(c.save);
    EXPECT_EQ(Screen()->GetSlot(2).protect, true);
    ASSERT_TRUE(Play(RowClick(c.row), 4));
    EXPECT_EQ(!Screen()->GetItem(SaveMode::kDecide).widget->IsDisabled(), c.decide);
    EXPECT_EQ(!Screen()->GetItem(SaveMode::kDelete).widget->IsDisabled(), c.remove);
    ASSERT_TRUE(Play(std::string(kRightClick) + "+200 button down right\n+50 button up right\n", 20));
    ASSERT_EQ(GetRootTask(), base);
    BgUnfreezeScreen();
  }
  ::chmod(SlotPath(3).c_str(), 0644);
}

TEST_F(SaveModeTest, LoadingASlotTakesItsSaveAndAnEmptySlotStartsANewGame) {
  GetSaveState().header.playTime = 3725000;
  WriteSlot(1);
  // The live play time is cleared after the slot is written, so the 3725000 found after loading
  // can only have come from the file.
  GetSaveState().header.playTime = 0;
  Open(false);
  ASSERT_TRUE(Play(RowClick(0) + "+300 button down left\n+50 button up left\n", 40));
  EXPECT_EQ(GetRootTask(), base);
  EXPECT_EQ(loadResult, 1u);
  EXPECT_EQ(SaveMode::GetLoadedSlot(), 1u);
  EXPECT_TRUE(SaveMode::IsLoadedSave());
  EXPECT_GE(GetLoadedSaveState()->m_header.playTime, 3725000u);
  BgUnfreezeScreen();

  Open(false);
  ASSERT_TRUE(Play(RowClick(3) + "+300 button down left\n+50 button up left\n", 40));
  EXPECT_EQ(GetRootTask(), base);
  // Opening clears the result, so this 1 belongs to the second load. A new game counts as a
  // successful choice too; what tells it apart is the loaded slot 0, a number no slot file has.
  EXPECT_EQ(loadResult, 1u);
  EXPECT_EQ(SaveMode::GetLoadedSlot(), 0u);
  EXPECT_FALSE(SaveMode::IsLoadedSave());
  // The loaded entry is a new game's.
  EXPECT_EQ(GetLoadedSaveState()->m_header.playTime, 0u);
  EXPECT_EQ(GetSystemInf().GetLastSlot(), 3u);
  BgUnfreezeScreen();
}

TEST_F(SaveModeTest, TheCommentIsAskedForWhenSavingAndCancellingSavesNothing) {
  GetSystemInf().SetAskSaveComment(1);
  testsupport::ScopedEnv env;
  // Forty full-width characters: the comment keeps 32 of them (64 bytes).
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "\xe3\x81\x82";  // あ in UTF-8, as the player types it
  // Three answers parted by bars, used up in order by the three saves below: a cancel, the forty
  // characters, and the same forty behind one letter.
  env.Set("KELMAR_TEXT_ANSWERS", "!cancel|" + forty + "|a" + forty);
  Open(true);
  ASSERT_TRUE(Play(RowClick(0) + "+300 button down left\n+50 button up left\n", 40));
  EXPECT_FALSE(fs::exists(SlotPath(1)));
  EXPECT_EQ(Screen()->GetState(), 0u);
  ASSERT_TRUE(Play(RowClick(0) + "+300 button down left\n+50 button up left\n", 40));
  ASSERT_TRUE(fs::exists(SlotPath(1)));
  LocalSaveHeader header{};
  ASSERT_TRUE(ReadSlotHeader(1, &header, nullptr, nullptr));
  EXPECT_EQ(std::strlen(header.comment), 64u);
  std::string cut;
  for (int i = 0; i < 32; ++i) cut += "\x82\xa0";  // あ in CP932
  EXPECT_EQ(std::string(header.comment), cut);
  // Behind one single-byte letter the 32nd character would be split: it is left out.
  ASSERT_TRUE(Play(RowClick(1) + "+300 button down left\n+50 button up left\n", 40));
  ASSERT_TRUE(ReadSlotHeader(2, &header, nullptr, nullptr));
  // The letter takes 1 byte and 31 characters take 62, which makes 63. One more would end at byte
  // 65, past the limit of 64.
  EXPECT_EQ(std::string(header.comment), "a" + cut.substr(0, 62));
}

TEST_F(SaveModeTest, WithoutPreviewsASlotShowsThePlaceholderAndItsPictureIsNeverDecoded) {
  WriteSlot(1);
  for (bool previews : {true, false}) {
    SCOPED_TRACE(previews);
    GetSystemInf().SetSavePreview(previews);
    Open(false);
    // The large picture is decoded only with previews on, while the small one in the list is there
    // either way.
    EXPECT_EQ(Screen()->GetSlot(0).large.GetWidth() > 0, previews);
    EXPECT_GT(Screen()->GetSlot(0).small.GetWidth(), 0);
    ASSERT_TRUE(Play(RowClick(0), 4));
    ASSERT_TRUE(Play("0 move 600 20\n", 3));
    const bool placeholder = Near(Pixel(500, 250), fixture::CellArtColour(11, 0), 3);
    EXPECT_EQ(placeholder, !previews);
    ASSERT_TRUE(Play(std::string(kRightClick) + "+200 button down right\n+50 button up right\n", 20));
    ASSERT_EQ(GetRootTask(), base);
    BgUnfreezeScreen();
  }
}

// The menu-command tasks that hand the story's task to these screens.

TEST_F(SaveModeTest, TheSaveTaskHidesTheWindowsOpensTheScreenAndResumesTheStoryAfterIt) {
  // Without a story task to hand over, the start is refused.
  EXPECT_FALSE(StartSaveMenuTask(nullptr, StoryResumed, 0));
  // Two game windows, one of them hidden already.
  GameTask** table = GetWindowTaskTable();
  ASSERT_TRUE(FrameWith([&] {
    for (u32 slot : {kChoiceMenuTask, kSkipAutoTask}) {
      GameTask* w = CreateTaskInTable(table, static_cast<i32>(slot), "window");
      w->SetAction(StoryStep, 0);
      w->SetDrawAction(WindowDraw, 0);
      w->AddFlags(GameTask::kAlive | (slot == kChoiceMenuTask ? GameTask::kVisible : 0));
      AddTask(0, w, true);
    }
    ASSERT_TRUE(StartSaveMenuTask(Story(), StoryResumed, 0));
  }));
  ASSERT_TRUE(Frames(10));
  ASSERT_NE(Screen(), nullptr);
  EXPECT_FALSE(table[kChoiceMenuTask]->IsVisible());
  ASSERT_TRUE(Play(kRightClick, 4));
  ASSERT_EQ(GetRootTask(), base);
  ASSERT_TRUE(Frames(4));
  EXPECT_GT(g_resumed, 0);
  EXPECT_EQ(story->GetAction(), StoryResumed);
  // Tests that open the screen directly call BgUnfreezeScreen themselves. Through the menu task,
  // the freeze is already gone when the story goes on.
  EXPECT_EQ(BgGetFreezeTask(), nullptr);
  // The window that was shown is shown again; the hidden one stays hidden.
  EXPECT_TRUE(table[kChoiceMenuTask]->IsVisible());
  EXPECT_FALSE(table[kSkipAutoTask]->IsVisible());
  // The thumbnails are the screen as it was when the save was asked for.
  EXPECT_EQ(GetLargeThumbnail()->GetWidth(), 400);
  EXPECT_EQ(GetSmallThumbnail()->GetWidth(), 100);
  for (u32 slot : {kChoiceMenuTask, kSkipAutoTask}) KillTaskAndSlot(table[slot]);
}

TEST_F(SaveModeTest, TheHideWindowsTaskWaitsForAClickOrAKeyAndThenResumes) {
  GameTask** table = GetWindowTaskTable();
  const struct {
    const char* input;
    bool resumes;
  } cases[] = {{"0 move 10 10\n", false},
               {"0 button down right\n+50 button up right\n", true},
               {"0 key down 13\n+50 key up 13\n", true},
               {"0 key down 72\n+50 key up 72\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    g_resumed = 0;
    ASSERT_TRUE(FrameWith([&] {
      GameTask* w = CreateTaskInTable(table, kChoiceMenuTask, "window");
      w->SetAction(StoryStep, 0);
      w->AddFlags(GameTask::kAlive | GameTask::kVisible);
      AddTask(0, w, true);
      ASSERT_TRUE(StartHideWindowsTask(Story(), StoryResumed, 0));
    }));
    ASSERT_TRUE(Frames(2));
    EXPECT_FALSE(table[kChoiceMenuTask]->IsVisible());
    ASSERT_TRUE(Play(c.input, 6));
    EXPECT_EQ(table[kChoiceMenuTask]->IsVisible(), c.resumes);
    EXPECT_EQ(g_resumed > 0, c.resumes);
    // Puts the story back to its idle step, which also leaves the wait still pending after the
    // move-only case, so each case starts alike.
    Story()->SetAction(StoryStep, 0);
    KillTaskAndSlot(table[kChoiceMenuTask]);
    ASSERT_TRUE(Frames(1));
  }
}

TEST_F(SaveModeTest, TheLoadTaskResumesWhenCancelledAndLeavesForANewGameFromAnEmptySlot) {
  ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(StartLoadMenuTask(Story(), StoryResumed, 0)); }));
  ASSERT_TRUE(Frames(10));
  ASSERT_NE(Screen(), nullptr);
  ASSERT_TRUE(Play(kRightClick, 8));
  EXPECT_EQ(GetRootTask(), base);
  EXPECT_GT(g_resumed, 0);
  story->SetAction(StoryStep, 0);
  g_resumed = 0;

  ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(StartLoadMenuTask(Story(), StoryResumed, 0)); }));
  ASSERT_TRUE(Frames(10));
  ASSERT_NE(Screen(), nullptr);
  // The new game's action is caught while the leaving steps hold it queued:
  // this fixture has no story to start.
  bool newGame = false;
  ASSERT_TRUE(Play(RowClick(4) + "+300 button down left\n+50 button up left\n", 200, [&](int) {
    // Looked at while Play runs its frames. Replacing the action as soon as it is seen in the
    // queue keeps NewGameAction from running.
    if (story->GetQueuedAction() == TaskArg(NewGameAction)) {
      newGame = true;
      story->SetAction(StoryStep, 0);
    }
  }));
  EXPECT_TRUE(newGame);
  // Leaving for a new game must not also resume the old story.
  EXPECT_EQ(g_resumed, 0);
  EXPECT_EQ(GetMenuCommandState().loadResult, 1u);
}

TEST(SaveSlotText, EmptyAndSavedSlotsReadAsTheListShowsThem) {
  LocalSaveHeader h{};
  // 2026-12-20 20:45:07 as a FILETIME, with some 100 ns ticks over.
  h.saveTime = 13442273107ull * 10000000ull + 9999999;
  std::strcpy(h.title, "鍵と鳥");
  std::strcpy(h.comment, "ひとこと");
  // In milliseconds: 3725 seconds are 1 hour, 2 minutes and 5 seconds, shown as 01:02:05.
  h.playTime = 3725000;
  EXPECT_EQ(FormatSlotText(7, nullptr), "No.07 - no data\nはじめから");
  const std::string text = FormatSlotText(50, &h);
  EXPECT_EQ(text, "No.50 - 2026/12/20 20:45:07 \n鍵と鳥\nひとこと\nプレイ時間　01:02:05");
  // A leap day.
  h.saveTime = 12596256059ull * 10000000ull;
  // The first 27 characters are the 8 of "No.01 - " and the 19 of the date and time. The year 2000
  // is a leap year because it divides by 400.
  EXPECT_EQ(FormatSlotText(1, &h).substr(0, 27), "No.01 - 2000/02/29 00:00:59");
}

}  // namespace
