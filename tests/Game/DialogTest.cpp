// The message and yes/no dialogs headless through the program's task
// controller: shown over the darkened page in their own task level, closed
// by click, decide and cancel, the confirmation check box, every answer of
// the yes/no dialog by mouse and keys, its default button and its result word.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AppGlobals.h"
#include "Game/AppMode.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameSurfaces.h"
#include "Game/PopupMenu.h"
#include "Game/PopupMenuTask.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/StoryPeers.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/WindowControl/MessageDialog.h"
#include "Game/WindowControl/YesNoDialog.h"
#include "Platform/Window.h"
#include "ScreenFixture.h"
#include "TextFieldFixture.h"

namespace {

constexpr u32 kPage = 0x204060;

i32 PageDraw(GameTask*) {
  GetDrawTarget()->Cls(kPage, nullptr);
  return 0;
}

class DialogTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The fonts exist before the dialogs are loaded, and TearDown drops them only after the
    // dialogs are released.
    fonts = std::make_unique<FakeTextFonts>();
    ASSERT_TRUE(fonts->loaded);
    SystemInf& s = GetSystemInf();
    s.SetWindowOpacity(256);
    s.SetTextDecoration(false);
    s.SetAntialias(3);
    // All fifteen confirmations start on, so a case that needs a notice or question off turns it
    // off itself.
    for (u32 n = 0; n < 15; ++n) s.SetConfirm(n, true);
    ASSERT_TRUE(MessageDialogLoad(DataFolder()));
    ASSERT_TRUE(YesNoDialogLoad(DataFolder()));
    ASSERT_TRUE(FrameWith([] {
      GameTask* page = CreateTask(nullptr, "page");
      // The page's action does nothing but must exist as a lasting root: the dialogs push their
      // level above it and come back to it.
      page->SetAction([](GameTask*) -> i32 { return 0; }, 0);
      page->SetDrawAction(PageDraw, 0);
      const Rect all{0, 0, 800, 600};
      page->SetRect(&all);
      page->AddFlags(GameTask::kAlive | GameTask::kVisible);
      AddTask(0, page, true);
      InvalidateTask(page, nullptr);
    }));
    // The pointer rests: the toolkit leaves the focus where a dialog puts it.
    ASSERT_TRUE(Frames(10));
    // Taken only now that the page is the root; OpenWith, Closes and the cases compare against
    // this pointer to tell whether a dialog is up.
    base = GetRootTask();
  }
  void TearDown() override {
    // A case that stopped early can leave a dialog open, so the transition and the tasks end
    // before the art and fonts they draw with are released.
    KillTransitionAndSlot();
    StopTaskSystem();
    MessageDialogRelease();
    YesNoDialogRelease();
    fonts.reset();
    ScreenTest::TearDown();
  }
  // Opens in one frame and runs until the fade-in has ended.
  void OpenWith(const std::function<bool()>& open) {
    bool opened = false;
    // The opening call has to run inside a frame, so its result is carried out through a captured
    // flag and checked afterwards.
    ASSERT_TRUE(FrameWith([&] { opened = open(); }));
    ASSERT_TRUE(opened);
    ASSERT_TRUE(Frames(20));
    ASSERT_NE(GetRootTask(), base) << "the dialog is the root of its own level";
  }
  // Runs until the dialog's level has ended (at most 40 frames).
  bool Closes() {
    // Stops at the first frame where the root is base again. False means that a frame failed or
    // that the level was still there after 40 frames.
    for (int i = 0; i < 40 && GetRootTask() != base; ++i)
      if (!Frames(1)) return false;
    // The frame after the pop redraws the parked screen.
    return GetRootTask() == base && Frames(1);
  }
  // Goes from the root task's work to its frame task and that task's work. The casts are
  // unchecked, so call this only while a message dialog is the root, and fetch the pointer anew
  // for each opening.
  MessageDialogFrame* Message() {
    auto* work = static_cast<MessageDialogWork*>(GetRootTask()->GetWork());
    return work && work->m_frame ? static_cast<MessageDialogFrame*>(work->m_frame->GetWork()) : nullptr;
  }
  // The same path for the yes/no dialog, through m_dialog, with the same precondition: the root
  // must be a yes/no dialog.
  YesNoDialog* Question() {
    auto* work = static_cast<YesNoDialogWork*>(GetRootTask()->GetWork());
    return work && work->m_dialog ? static_cast<YesNoDialog*>(work->m_dialog->GetWork()) : nullptr;
  }
  // Aims 5 pixels inside the item's top left corner: an item at 300, 310 gives "move 305 315". A
  // time with a plus counts from the line before, so the press follows the move by 32 and the
  // release follows the press by 32.
  static std::string ClickAt(const UIFItem* item) {
    const std::string at = std::to_string(item->GetAbsX() + 5) + " " + std::to_string(item->GetAbsY() + 5);
    return "0 move " + at + "\n+32 button down left\n+32 button up left\n";
  }

  std::unique_ptr<FakeTextFonts> fonts;
  GameTask* base = nullptr;
};

TEST_F(DialogTest, MessageDialogShowsOverTheDarkPageAndClosesByClickDecideAndCancel) {
  // A left click, then key 13 (Enter, decide), then key 27 (Escape, cancel), each used on a
  // freshly opened dialog.
  const char* scripts[] = {"0 button down left\n+32 button up left\n", "0 key down 13\n+16 key up 13\n",
                           "0 key down 27\n+16 key up 27\n"};
  for (const char* script : scripts) {
    OpenWith([] { return MessageDialogOpen("Notice", kConfirmAlways); });
    MessageDialogFrame* frame = Message();
    ASSERT_NE(frame, nullptr);
    // A short text gives the narrowest dialog, centred, always 144 high.
    EXPECT_EQ(frame->m_width, 260);
    EXPECT_EQ(frame->m_height, 144);
    EXPECT_EQ(frame->m_checkPicture, nullptr) << "id 17 has no check box";
    // Centred on the 800 wide screen, a 260 wide dialog spans x 270 to 530, so 275 is just inside
    // its left edge and 540 below is just past its right one.
    EXPECT_TRUE(Near(Pixel(275, 232), fixture::CellArtColour(1, 0))) << "the frame art";
    // Each channel of the page keeps 200/256 of its value: 0x20, 0x40 and 0x60 (32, 64, 96) become
    // 25, 50 and 75, which is 0x19324B.
    EXPECT_TRUE(Near(Pixel(100, 100), 0x19324B, 2)) << std::hex << Pixel(100, 100);
    EXPECT_FALSE(Near(Pixel(540, 300), fixture::CellArtColour(1, 0))) << "nothing beyond its width";
    ASSERT_TRUE(Play(script, 3));
    EXPECT_TRUE(Closes()) << script;
    EXPECT_TRUE(Near(Pixel(275, 232), kPage, 2)) << "the page is back";
  }
}

TEST_F(DialogTest, MessageDialogIsNotShownWhenItsNoticeIsOff) {
  GetSystemInf().SetConfirm(kConfirmQuickSave, false);
  for (u32 id : {kConfirmQuickSave, kConfirmNever}) {
    bool opened = false;
    ASSERT_TRUE(FrameWith([&] { opened = MessageDialogOpen("Saved", id); }));
    // A notice that is switched off still reports success, so a caller cannot tell from the result
    // whether anything was shown; only the unchanged root shows it.
    EXPECT_TRUE(opened);
    ASSERT_TRUE(Frames(2));
    EXPECT_EQ(GetRootTask(), base) << id;
  }
}

TEST_F(DialogTest, TheCheckBoxTogglesWithoutClosingAndTurnsTheNoticeOffWhenClosed) {
  OpenWith([] { return MessageDialogOpen("Quick save done", kConfirmQuickSave); });
  MessageDialogFrame* frame = Message();
  ASSERT_NE(frame, nullptr);
  // Unlike kConfirmAlways, this id has a confirmation option to turn off, so the dialog carries a
  // check box and a flag word.
  ASSERT_NE(frame->m_checkItem, nullptr);
  ASSERT_NE(frame->m_flag, nullptr);
  // The box: unchecked, normal.
  const i32 bx = frame->m_checkItem->GetAbsX() + 3, by = frame->m_checkItem->GetAbsY() + 3;
  EXPECT_TRUE(Near(Pixel(bx, by), fixture::CellArtColour(4, 0)));
  // A click on it ticks it and the dialog stays.
  ASSERT_TRUE(Play(ClickAt(frame->m_checkItem), 6));
  // The tick is held in the dialog's own flag word; the option itself is looked at only after the
  // dialog has closed.
  EXPECT_EQ(*frame->m_flag, 1u);
  EXPECT_NE(GetRootTask(), base);
  EXPECT_TRUE(Near(Pixel(bx, by), fixture::CellArtColour(4, 5))) << "checked, pressed";
  // Away from the box, a click closes it; the notice is off from now on.
  ASSERT_TRUE(Play("0 move 100 100\n+120 button down left\n+32 button up left\n", 12));
  EXPECT_TRUE(Closes());
  EXPECT_FALSE(GetSystemInf().IsConfirm(kConfirmQuickSave));
  bool opened = false;
  ASSERT_TRUE(FrameWith([&] { opened = MessageDialogOpen("Quick save done", kConfirmQuickSave); }));
  EXPECT_TRUE(opened);
  ASSERT_TRUE(Frames(2));
  EXPECT_EQ(GetRootTask(), base);
}

TEST_F(DialogTest, CancelClosesEvenWithTheBoxFocusedAndLeavesTheNoticeOn) {
  OpenWith([] { return MessageDialogOpen("Load done", kConfirmLoad); });
  MessageDialogFrame* frame = Message();
  const std::string at =
      std::to_string(frame->m_checkItem->GetAbsX() + 5) + " " + std::to_string(frame->m_checkItem->GetAbsY() + 5);
  // The pointer only moves onto the box and never presses it, so the box stays unticked. The
  // cancel key must still reach the dialog and close it, leaving the option as it was.
  ASSERT_TRUE(Play("0 move " + at + "\n+32 key down 27\n+16 key up 27\n", 4));
  EXPECT_TRUE(Closes());
  EXPECT_TRUE(GetSystemInf().IsConfirm(kConfirmLoad));
}

TEST_F(DialogTest, MessageDialogLaysOutAtMostTwoLines) {
  OpenWith([] { return MessageDialogOpen("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\nAA\nAAA", kConfirmAlways); });
  MessageDialogFrame* frame = Message();
  // The text has three lines; the third is dropped.
  EXPECT_EQ(frame->m_lineCount, 2u);
  // Two lines of 16 with a gap of 10 between them, 42 in all.
  EXPECT_EQ(frame->m_textHeight, 16 + 10 + 16);
  // The width is the text plus 40, but at least 260, so the minimum holds up to a text width of
  // 220. The check below that the text is wider than 300 makes sure this case measures the text
  // and not the minimum.
  EXPECT_EQ(frame->m_width, std::max(frame->m_textWidth + 40, 260));
  EXPECT_GT(frame->m_textWidth, 300);
}

TEST_F(DialogTest, OpeningWhileAnotherRootPushIsPendingIsRefused) {
  bool first = false, second = true, third = true;
  u32 answer = 7;
  ASSERT_TRUE(FrameWith([&] {
    // All three calls share one frame, so the first dialog's push is still waiting when the other
    // two ask for theirs.
    first = MessageDialogOpen("One", kConfirmAlways);
    second = MessageDialogOpen("Two", kConfirmAlways);
    third = YesNoDialogOpen(&answer, "Three", nullptr, nullptr, 0, nullptr);
  }));
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_FALSE(third);
  EXPECT_EQ(answer, 7u) << "a refused question leaves the answer word alone";
}

TEST_F(DialogTest, YesNoAnswersByEachButtonAndWritesTheResultWord) {
  for (u32 button : {0u, 1u}) {
    // 99 is neither answer, so a word that was never written shows up as a failure.
    u32 answer = 99;
    // The dialog takes the address of the answer word and writes it when a button is chosen, long
    // after this call has returned, so the word must outlive the dialog.
    OpenWith([&] { return YesNoDialogOpen(&answer, "Overwrite?", "Yes", "No", 0, nullptr); });
    YesNoDialog* q = Question();
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->IsOpen());
    // The labels differ in length, yet both buttons get one common width.
    EXPECT_EQ(q->m_buttons[0].width, q->m_buttons[1].width);
    EXPECT_EQ(q->m_width, 260);
    EXPECT_TRUE(q->m_buttons[2].item->IsDisabled()) << "no check word: the box is disabled";
    ASSERT_TRUE(Play(ClickAt(q->m_buttons[button].item), 6));
    EXPECT_TRUE(Closes());
    // The answer is not the button's index: the first button (0) writes 1 and the second (1)
    // writes 0.
    EXPECT_EQ(answer, button == 0 ? 1u : 0u);
  }
}

TEST_F(DialogTest, YesNoDefaultButtonAnswersByTheDecideKey) {
  struct Case {
    u32 flags;
    u32 answer;
  };
  // With both focus flags set the first button wins, so the decide key gives 1, as with
  // kYesNoFocusFirst alone.
  for (const Case& c : {Case{kYesNoFocusFirst, 1}, Case{kYesNoFocusSecond, 0}, Case{kYesNoFocusFirst | kYesNoFocusSecond, 1}}) {
    u32 answer = 99;
    OpenWith([&] { return YesNoDialogOpen(&answer, "Quit?", nullptr, nullptr, c.flags, nullptr); });
    ASSERT_TRUE(Play("0 key down 13\n+16 key up 13\n", 3));
    EXPECT_TRUE(Closes()) << c.flags;
    EXPECT_EQ(answer, c.answer) << c.flags;
  }
}

TEST_F(DialogTest, RightClickAnswersNoOnlyWithItsFlag) {
  u32 answer = 99;
  OpenWith([&] { return YesNoDialogOpen(&answer, "Title?", nullptr, nullptr, 0, nullptr); });
  ASSERT_TRUE(Play("0 button down right\n+16 button up right\n+16 key down 27\n+16 key up 27\n", 6));
  EXPECT_TRUE(Question()->IsOpen()) << "right click and cancel do nothing without flag 0x01";
  EXPECT_EQ(answer, 99u);
  // Answering by the first button ends this dialog, so the openings below start from base again.
  ASSERT_TRUE(Play(ClickAt(Question()->m_buttons[0].item), 6));
  ASSERT_TRUE(Closes());
  // With the flag set, right click and cancel are tried one at a time, since either alone must
  // close the dialog with 0.
  for (const char* script : {"0 button down right\n+16 button up right\n", "0 key down 27\n+16 key up 27\n"}) {
    answer = 99;
    OpenWith([&] { return YesNoDialogOpen(&answer, "Title?", nullptr, nullptr, kYesNoCancelAnswersNo, nullptr); });
    ASSERT_TRUE(Play(script, 3));
    EXPECT_TRUE(Closes());
    EXPECT_EQ(answer, 0u) << script;
  }
}

TEST_F(DialogTest, TheCheckWordIsKeptByTheFirstButtonAndClearedByTheSecond) {
  for (u32 button : {0u, 1u}) {
    // The check word starts at 5 so that the 0 expected after opening can only come from the
    // dialog clearing it.
    u32 answer = 99, check = 5;
    OpenWith([&] { return YesNoDialogOpen(&answer, "Delete?\nIt cannot be undone.", nullptr, nullptr, 0, &check); });
    YesNoDialog* q = Question();
    EXPECT_EQ(check, 0u) << "the word starts cleared";
    EXPECT_TRUE(q->m_twoLines);
    ASSERT_TRUE(Play(ClickAt(q->m_buttons[2].item), 6));
    // The tick is written to the caller's word at once, while the question is still open and
    // unanswered.
    EXPECT_EQ(check, 1u);
    EXPECT_TRUE(q->IsOpen());
    const i32 bx = q->m_buttons[2].item->GetAbsX() + 3, by = q->m_buttons[2].item->GetAbsY() + 3;
    EXPECT_TRUE(Near(Pixel(bx, by), fixture::CellArtColour(4, 3)) || Near(Pixel(bx, by), fixture::CellArtColour(4, 5)));
    ASSERT_TRUE(Play(ClickAt(q->m_buttons[button].item), 6));
    EXPECT_TRUE(Closes());
    EXPECT_EQ(answer, button == 0 ? 1u : 0u);
    // The box was ticked in both rounds, but the second button sets the word back to 0, so a tick
    // counts only together with the first answer.
    EXPECT_EQ(check, button == 0 ? 1u : 0u);
  }
}

// The popup menu's return question over a story's task: "do not ask again"
// answered yes turns the confirmation off and the story leaves for the
// title; answered no the confirmation stays and the task resumes.
class PopupQuestionTest : public DialogTest {
 protected:
  struct TitleScreens : NoStoryScreens {
    // Counts the starts and parks the task on Idle, so it stays alive for the case to inspect and
    // kill.
    bool StartTitle(GameTask* task) override {
      ++titles;
      task->SetAction(Idle, 0);
      return true;
    }
    TaskProc ExtraMenuAction() override { return ExtraMenu; }
    int titles = 0;
  };
  struct PlayModeScene : NoScene {};
  static i32 Idle(GameTask*) { return 0; }
  // Replaces itself with Idle on its first run, so the counter rises once per entry and not once
  // per frame. SceneSelection works the same way.
  static i32 ExtraMenu(GameTask* task) {
    ++extraMenus;
    task->SetAction(Idle, 0);
    return 0;
  }
  static i32 SceneSelection(GameTask* task) {
    ++sceneSelections;
    task->SetAction(Idle, 0);
    return 0;
  }
  // Static because task actions are plain functions with no fixture to reach; the values therefore
  // outlast a round and are reset before each one.
  static inline int extraMenus = 0, sceneSelections = 0;

  // A story's task that opens the popup menu and picks the command.
  GameTask* OpenMenuOnStory(u32 command) {
    GameTask* story = CreateTask(nullptr, "story");
    story->AddFlags(GameTask::kAlive);
    AddTask(0, story, false);
    // Static so that the address handed to SetPopupAnswers stays valid after this function
    // returns.
    static uint32_t answer;
    answer = command;
    plat::SetPopupAnswers(&answer, 1);
    // Idle is the action the story task gets back when it resumes, which the return question case
    // checks after a no.
    return StartPopupMenuTask(story, Idle) ? story : nullptr;
  }

  void SetUp() override {
    DialogTest::SetUp();
    plat::WindowDesc desc;
    desc.proc = [](plat::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) { return plat::DefWindowProc(w, m, wp, lp); };
    MainWindow() = plat::CreateMainWindow(desc);
    ASSERT_NE(MainWindow(), nullptr);
    // The peers hold pointers to members of this fixture, so TearDown must set them back to null
    // before the fixture goes.
    GetStoryPeers().screens.Set(&screens);
    GetStoryPeers().scene.Set(&scene);
    SetAppMode(kAppModeScenario);
    // The leaving steps paint the background black.
    ASSERT_TRUE(CreateObjectManager(800, 600, GetTaskControler(), 10));
  }
  void TearDown() override {
    SetAppMode(kAppModeNone);
    // The tasks end before the object manager, the peers and the window go away. The base TearDown
    // stops the task system again, so that call has to bear being repeated.
    StopTaskSystem();
    ReleaseObjectManager();
    GetStoryPeers().screens.Set(nullptr);
    GetStoryPeers().scene.Set(nullptr);
    // The scenario state outlives the fixture, so the return action set by one case is cleared
    // here.
    GetScenarioState().replayReturn = nullptr;
    plat::DestroyWindow(MainWindow());
    MainWindow() = nullptr;
    DialogTest::TearDown();
  }
  TitleScreens screens;
  PlayModeScene scene;
};

TEST_F(PopupQuestionTest, DoNotAskAgainWithYesTurnsTheReturnQuestionOff) {
  for (u32 button : {0u, 1u}) {
    SCOPED_TRACE(button);
    // The first round turns this option off; without setting it again the second round would get
    // no question at all.
    GetSystemInf().SetConfirm(kConfirmTitle, true);
    screens.titles = 0;
    GameTask* story = nullptr;
    OpenWith([&] { return (story = OpenMenuOnStory(kMenuReturn)) != nullptr; });
    YesNoDialog* q = Question();
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(Play(ClickAt(q->m_buttons[2].item), 6));
    ASSERT_TRUE(Play(ClickAt(q->m_buttons[button].item), 6));
    EXPECT_TRUE(Closes());
    ASSERT_TRUE(Frames(80));  // the fade and the leaving steps
    // Both rounds tick the box. Yes turns the option off and starts the title once; no clears the
    // tick, so the option stays on and no title starts.
    EXPECT_EQ(GetSystemInf().IsConfirm(kConfirmTitle), button != 0);
    EXPECT_EQ(screens.titles, button == 0 ? 1 : 0);
    if (button != 0) EXPECT_EQ(story->GetAction(), &Idle) << "the task did not resume";
    // The story task outlives its question, so it is killed and a frame run before the next round
    // makes a new one.
    KillTask(story);
    ASSERT_TRUE(Frames(1));
  }
}

TEST_F(PopupQuestionTest, AReplayReturnsToItsSceneSelectionAnExtraPlayToTheExtraMenu) {
  // Neither is asked: both confirmations are off.
  GetSystemInf().SetConfirm(kConfirmTitle, false);
  GetSystemInf().SetConfirm(12, false);
  GetScenarioState().replayReturn = SceneSelection;
  for (u32 playMode : {1u, 2u}) {
    SCOPED_TRACE(playMode);
    extraMenus = sceneSelections = 0;
    scene.SetPlayMode(playMode);
    GameTask* story = nullptr;
    // OpenWith cannot be used here, because it demands a dialog level and this case expects none.
    ASSERT_TRUE(FrameWith([&] { story = OpenMenuOnStory(kMenuReturn); }));
    ASSERT_NE(story, nullptr);
    ASSERT_TRUE(Frames(80));
    // A question would wait for an answer and still be the root after 80 frames.
    EXPECT_EQ(GetRootTask(), base) << "a question was asked";
    // Play mode 1 leaves through replayReturn and mode 2 through ExtraMenuAction; checking both
    // counters in each round shows that the other way was not taken as well.
    EXPECT_EQ(sceneSelections, playMode == 1 ? 1 : 0);
    EXPECT_EQ(extraMenus, playMode == 2 ? 1 : 0);
    EXPECT_EQ(scene.GetPlayMode(), 0u) << "the replay did not end";
    KillTask(story);
    ASSERT_TRUE(Frames(1));
  }
}

}  // namespace
