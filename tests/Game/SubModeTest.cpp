// The sub-mode family's shared pieces on the real task controller and widget
// toolkit, headless: the shared object and its layout, the frame's opening
// and mode buttons, the animated item, the character selector and the
// thumbnail grid; the family's music over the live sound manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Game/EffectControl/Transition/Trans_Mask.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/Game/SubModeCommon/ChocoItemA.h"
#include "Game/Game/SubModeCommon/SubModeCharaSelector.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/Game/SubModeCommon/SubModeInterface.h"
#include "Game/Game/SubModeCommon/SubModeThumbnail.h"
#include "Game/PopupMenuTask.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "LibApp/Random.h"
#include "LibGame/AlphaSurface.h"
#include "ScreenFixture.h"
#include "SoundFixture.h"
#include "support/PngFixture.h"
#include "support/TraceCapture.h"
#include "support/VarcWriter.h"
#include "support/WindowArtWriter.h"

namespace {

using fixture::CellArtFrame;

// Builds a small picture archive, creates the shared sub-mode object in a controller frame and
// drives the frame, the character selector and the thumbnail grid in 16 ms steps. The frame is
// initialised first, because the other two take its address and hang their widgets under its root.
// Button events arrive either through Notify, straight at the parent's handler, or through played
// mouse and key input. Plain tests check the arithmetic of paging, layout and animation without a
// controller, and the last fixture runs the music over a sound manager.
CellArtFrame Strip(u32 w, u32 h, u32 pieces = 4) { return {w, h * pieces, w, h}; }

// "gd.arc" with the shared layout in the sizes its users take and two
// thumbnail sheets (character 0 category 0, character 2 category 1).
std::vector<u8> SubModeArchive() {
  // The order of the pushes gives the frame numbers used with LoadFrame: 0 to 4 the character
  // buttons, 5 the selector's cursor, 6 to 9 the frame's buttons, 11 the background, 13 the closed
  // thumbnail, 15 the last.
  std::vector<CellArtFrame> frames;
  for (int i = 0; i < 5; ++i) frames.push_back({206, 136, 103, 34});
  frames.push_back({29, 30, 29, 30});
  // Strip stacks its pieces, so 84 by 30 becomes a sheet of 84 by 120 with four states one below
  // the other.
  frames.insert(frames.end(), {Strip(84, 30), Strip(56, 30), Strip(42, 30), Strip(56, 30)});
  frames.push_back({160, 40, 160, 40});
  frames.push_back({800, 600, 800, 600});
  frames.insert(frames.end(), {{108, 83, 108, 83}, {108, 83, 108, 83}, Strip(100, 75, 3), {30, 16, 30, 16}});
  // A sheet of 432 by 332 holds four columns and four rows of 108 by 83 cells. That makes sixteen,
  // the most the grid takes. The file name carries the character in two digits and then the
  // category.
  return fixture::BuildVarc({{"SubModeCommon.4ag", fixture::CellArtPicture("SubModeCommon.4ag", frames)},
                             {"SubModeThumb-00-0.png", fixture::PatternPng(432, 332, 6, 3)},
                             {"SubModeThumb-02-1.png", fixture::PatternPng(432, 332, 6, 4)}})
      .bytes;
}

// Calls the parent's handler at once and outside a frame, so the result can be checked on the next
// line.
void Notify(UIFItem* button, u32 code) {
  ASSERT_NE(button, nullptr);
  UIFNotifyData n{code, button, 0, nullptr};
  button->NotifyParent(kUIFNotify, &n);
}

class SubModeTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    const std::vector<u8> archive = SubModeArchive();
    // The temporary stream closes the file at the end of the statement, before the shared object
    // is created over it.
    std::ofstream(dir / "gd.arc", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    // The effect setting is process-wide; the old value is kept here and put back in TearDown.
    savedEffect = GetSystemInf().GetScreenEffect(true);
    GetSystemInf().SetScreenEffect(1);
    ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(CreateSubModeCommon(DataFolder(), -1, nullptr, 0)); }));
    common = GetSubModeCommon();
    ASSERT_NE(common, nullptr);
  }
  void TearDown() override {
    // The grid and the selector have their widgets under the frame's root, so they are released
    // before it.
    thumbnail.Release();
    selector.Release();
    frame.Release();
    GetSystemInf().SetScreenEffect(savedEffect);
    // A missing layout is reported as broken data; the next test starts clean.
    ClearFatalReport();
    ScreenTest::TearDown();
  }

  // Steps a component once a frame, from the root task's action, until it is idle.
  int StepUntilIdle(const std::function<bool(u32)>& step, const std::function<bool()>& idle, int limit = 200) {
    // Returns the number of frames used, -1 for a failed frame, or the limit when the component
    // never came to rest. Idle is asked after a step, so even a component at rest costs one frame.
    // The step's own result is not looked at.
    for (int i = 0; i < limit; ++i) {
      if (!FrameWith([&] { step(16); })) return -1;
      if (idle()) return i + 1;
    }
    return limit;
  }
  bool InitFrame(i32 mode, bool plainFade = false) {
    bool ok = false;
    FrameWith([&] { ok = frame.Initialize(common, mode, false, plainFade); });
    return ok;
  }
  // Hands over the address of frame, so InitFrame has to succeed first.
  bool InitSelector(const CharaButtonRow* records, u32 character, bool withCurrent, bool noMark) {
    bool ok = false;
    FrameWith([&] { ok = selector.Initialize(common, &frame, records, character, withCurrent, 0, noMark, 0); });
    return ok;
  }
  // Needs InitFrame as well. It may be called again on a built grid; tests do so after a refused
  // build and after a closed grid.
  bool BuildGrid(u32 count, const u8* open, u32 character, u32 category, ThumbnailQuery query = nullptr,
                 void* owner = nullptr) {
    bool ok = false;
    FrameWith([&] {
      ok = thumbnail.Build(common, &frame, false, false, count, open, character, 1, category, false, false, query,
                           owner);
    });
    return ok;
  }

  SubModeCommon* common = nullptr;
  // Declared before the selector and the grid, so it is destroyed after them.
  SubModeInterface frame;
  SubModeCharaSelector selector;
  SubModeThumbnail thumbnail;
  u32 savedEffect = 0;
};

// ---- framework ----

TEST(SubModeFramework, FrameButtonsLeadToTheOtherSubModesAndTheTitle) {
  struct Case {
    i32 mode, button, expected;
  };
  // The first two buttons stand for modes 0 to 2 without the current one: from mode 1, button 0
  // gives 0 and button 1 gives 2. Button 2 gives 3, which is no known sub-mode, and button 3 gives
  // 5, the title. Buttons 4 and -1 give -1.
  const Case cases[] = {{2, 0, 0}, {2, 1, 1}, {0, 0, 1}, {1, 1, 2}, {1, 0, 0}, {0, 2, 3},
                        {0, 3, 5}, {1, 3, 5}, {2, 3, 5}, {0, 4, -1}, {2, -1, -1}};
  for (const Case& c : cases) EXPECT_EQ(SubModeFromButton(c.mode, c.button), c.expected) << c.mode << "," << c.button;
  EXPECT_FALSE(IsKnownSubMode(3));
  EXPECT_TRUE(IsKnownSubMode(5));
}

TEST(SubModeFramework, PagesBeforeAndAfterWithNoPagesAtAll) {
  // The count comes first and the index second: of three pages, index 2 is the last and index 1
  // has one more after it.
  EXPECT_FALSE(HasNextPage(3, 2));
  EXPECT_TRUE(HasNextPage(3, 1));
  // No categories: nothing follows, whatever the index.
  EXPECT_FALSE(HasNextPage(0, 0));
  EXPECT_FALSE(HasNextPage(0, 5));
  EXPECT_FALSE(HasPreviousPage(0));
  EXPECT_TRUE(HasPreviousPage(1));
}

TEST(SubModeFramework, SelectingACharacterMovesOnlyFromAnUnavailableOne) {
  SubModeCommon c;
  const u8 all[5] = {1, 1, 1, 1, 1};
  // Entries 0 and 3 are unavailable: 0 serves as the character to move away from, 3 as the target
  // that is refused.
  const u8 noFirst[5] = {0, 1, 1, 0, 1};
  c.SetCharacter(2);
  EXPECT_TRUE(c.SelectCharacter(all, 4));
  EXPECT_EQ(c.GetCharacter(), 2);  // available: kept
  c.SetCharacter(0);
  EXPECT_TRUE(c.SelectCharacter(noFirst, 4));
  EXPECT_EQ(c.GetCharacter(), 4);  // unavailable: moved to the index
  // Refused: no table, an index of 5, an unavailable index, a current character out of range.
  EXPECT_FALSE(c.SelectCharacter(nullptr, 1));
  EXPECT_FALSE(c.SelectCharacter(all, 5));
  // The current character is 4 here and available, yet the call fails: the requested index is
  // judged even when no move is needed.
  EXPECT_FALSE(c.SelectCharacter(noFirst, 3));
  // SetCharacter stores 5 without a range check, so SelectCharacter has to refuse it before using
  // it as a table index.
  c.SetCharacter(5);
  EXPECT_FALSE(c.SelectCharacter(all, 1));
  EXPECT_EQ(c.GetCharacter(), 5);
}

TEST(SubModeFramework, LayoutSkipsThePlaceOfACharacterWithoutAButton) {
  CharaButtonRow records[5];
  // A kind of 1 marks a character without a button.
  records[2].kind = 1;
  ASSERT_TRUE(LayoutCharaButtons(records, 5, 10, 20));
  // Four buttons lie 46 apart from 330. Record 2 takes no place, so record 3 gets the same 422 and
  // record 4 follows at 468.
  const i32 expected[5] = {330, 376, 422, 422, 468};
  for (int i = 0; i < 5; ++i) {
    // The x is the given 10 plus a fixed 68, the same for each record.
    EXPECT_EQ(records[i].x, 78);
    EXPECT_EQ(records[i].y, 20 + expected[i]) << i;
  }
  // Six with buttons: 40 apart.
  CharaButtonRow six[6];
  ASSERT_TRUE(LayoutCharaButtons(six, 6, 0, 0));
  EXPECT_EQ(six[5].y, 330 + 5 * 40);
  EXPECT_FALSE(LayoutCharaButtons(records, 0, 0, 0));
  EXPECT_FALSE(LayoutCharaButtons(nullptr, 5, 0, 0));
}

TEST_F(SubModeTest, OpeningsAlternateTheirMasks) {
  // The turn is remembered between calls, so it takes three to see it come round. The sign of the
  // edge width changes along with the mask.
  const SubModeWipe first = NextSubModeWipe();
  const SubModeWipe second = NextSubModeWipe();
  const SubModeWipe third = NextSubModeWipe();
  EXPECT_EQ(first.mask, 11);
  EXPECT_EQ(first.edgeWidth, -100);
  EXPECT_EQ(second.mask, 6);
  EXPECT_EQ(second.edgeWidth, 100);
  EXPECT_EQ(third.mask, 11);
}

TEST_F(SubModeTest, SharedObjectLivesInItsTaskAndSurvivesASecondCreate) {
  EXPECT_EQ(common->GetCurrentMusic(), 1);
  // Loaded before the second create, so that its width afterwards proves the object and its
  // pictures were kept.
  ASSERT_TRUE(common->LoadFrame(11));
  common->SetCharacter(3);
  const u8 table[5] = {1, 1, 1, 1, 1};
  ASSERT_TRUE(FrameWith([&] { EXPECT_TRUE(CreateSubModeCommon(DataFolder(), -1, table, 1)); }));
  EXPECT_EQ(GetSubModeCommon(), common);
  EXPECT_EQ(common->GetCharacter(), 3);
  EXPECT_EQ(common->GetFrame(11)->GetWidth(), 800);
  // A table whose entry is unavailable fails, and the object stays.
  const u8 none[5] = {0, 0, 0, 0, 0};
  ASSERT_TRUE(FrameWith([&] { EXPECT_FALSE(CreateSubModeCommon(DataFolder(), -1, none, 1)); }));
  EXPECT_EQ(GetSubModeCommon(), common);
  // Ending the task deletes the object and forgets it.
  ASSERT_TRUE(FrameWith([&] { KillTaskAndSlot(GetSubModeState().commonTask); }));
  // The kill was asked for during a frame; another frame passes before the pointer is expected to
  // be gone.
  ASSERT_TRUE(Frames(1));
  EXPECT_EQ(GetSubModeCommon(), nullptr);
}

TEST_F(SubModeTest, LayoutFramesLoadOnceAndBrokenDataFails) {
  for (u32 k = 0; k < SubModeCommon::kFrameCount; ++k) EXPECT_TRUE(common->LoadFrame(k)) << k;
  EXPECT_EQ(common->GetFrame(0)->GetWidth(), 206);
  EXPECT_EQ(common->GetFrame(14)->GetHeight(), 225);
  // The valid numbers end at 15. A number past them has no surface at all, unlike a valid frame
  // that failed to load.
  EXPECT_FALSE(common->LoadFrame(16));
  EXPECT_EQ(common->GetFrame(16), nullptr);
  // Loaded frames are kept even when the archive goes; new ones then fail.
  std::remove((dir / "gd.arc").c_str());
  SubModeCommon fresh;
  // Initialize succeeds without the archive, because the layout is first read by LoadFrame.
  ASSERT_TRUE(fresh.Initialize(DataFolder(), -1));
  EXPECT_TRUE(common->LoadFrame(5));
  EXPECT_FALSE(fresh.LoadFrame(5));
  // A valid number still gives a surface, only an empty one of width 0.
  EXPECT_EQ(fresh.GetFrame(5)->GetWidth(), 0);
}

TEST_F(SubModeTest, MenuKeyOpensThePopupMenuAndResumesTheAction) {
  GameTask* root = GetRootTask();
  const TaskProc before = root->GetAction();
  OpenSubModePopupMenu(root);
  EXPECT_EQ(GetPopupMenuState().resumeAction, before);
  EXPECT_NE(root->GetAction(), before);
  // Puts the root's own action back, so the frames of the teardown do not run the menu.
  root->SetAction(before, 0);
}

TEST_F(SubModeTest, SkipInputStaysSeenOnceSeen) {
  // Both start at the opposite of what is expected, so a callback that never ran fails the test.
  u8 before = 1, during = 0;
  ASSERT_TRUE(Play("", 1, [&](int) { before = common->CheckSkipInput(); }));
  EXPECT_EQ(before, 0);
  // The decide key is a command input; the request stays after it is released.
  ASSERT_TRUE(Play("0 key down 13\n+16 key up 13\n", 4, [&](int) { during = common->CheckSkipInput(); }));
  EXPECT_EQ(during, 1);
  // The key is up again by now, so the 1 comes from the remembered request.
  EXPECT_EQ(common->CheckSkipInput(), 1);
}

// ---- animated item ----

TEST(ChocoItem, MoveFadeRunsAtLeastOneMillisecondAndStartsAtOnceWithoutDelay) {
  ChocoItemA item;
  item.SetSize(10, 10);
  item.opacity = 0;
  // The arguments after the point are the target opacity, the delay and the duration. A duration
  // of 0 is raised to 1, so one millisecond completes the move.
  item.StartMoveFade(Point{100, 50}, 256, 0, 0);
  EXPECT_EQ(item.fade.GetDuration(), 1u);
  EXPECT_EQ(item.fade.GetState(), FadeTimer::kRunning);
  EXPECT_EQ(item.opacity, 0);  // the item follows from the next update
  item.Update(1);
  EXPECT_TRUE(item.IsIdle());
  EXPECT_EQ(item.opacity, 256);
  EXPECT_EQ(item.x, 100);
  // A move that runs to its end clears the kind, whereas Stop leaves it, as the next test shows.
  EXPECT_EQ(item.kind, ChocoItemA::kKindNone);
  EXPECT_EQ(item.GetRect().left, 100);

  // Half way after the delay.
  item.StartMoveFade(Point{0, 50}, 0, 20, 100);
  item.Update(10);
  // 10 ms lie within the delay of 20, so nothing has moved yet.
  EXPECT_EQ(item.x, 100);
  // 70 ms in all less the delay of 20 is 50 of 100 ms. Half way from 100 to 0 is 50, and half way
  // from 256 to 0 is 128.
  item.Update(60);
  EXPECT_EQ(item.x, 50);
  EXPECT_EQ(item.opacity, 128);
}

TEST(ChocoItem, StopPutsTheItemAtItsTargetAtOnce) {
  ChocoItemA item;
  item.SetSize(4, 4);
  item.StartMoveFade(Point{30, 40}, 0, 50, 300);
  // With a delay of 50 and a duration of 300, the item is stopped in the middle of its move.
  item.Update(100);
  item.Stop();
  EXPECT_TRUE(item.IsIdle());
  EXPECT_EQ(item.x, 30);
  EXPECT_EQ(item.y, 40);
  EXPECT_EQ(item.opacity, 0);
  EXPECT_EQ(item.kind, ChocoItemA::kKindMoveFade);  // the kind stays
  EXPECT_EQ(item.GetRect().top, 40);
  // Sizes below 1 are refused; positions need a point.
  EXPECT_FALSE(item.SetSize(0, 5));
  // A refused size leaves the old one as it was, including the valid half of the call.
  EXPECT_EQ(item.width, 4);
  EXPECT_FALSE(item.SetPosition(nullptr));
}

TEST(ChocoItem, GlowChangesEveryTenToAHundredAndNineMilliseconds) {
  // A fixed seed makes the sequence of waits the same on every run.
  SeedEngineRandom(7);
  ChocoItemA item;
  item.flags = ChocoItemA::kGlow;
  // The first update draws the first countdown and level.
  item.Update(1);
  for (int change = 0; change < 20; ++change) {
    const i32 wait = item.glowCountdown;
    EXPECT_GE(wait, 10);
    EXPECT_LE(wait, 109);
    EXPECT_GE(item.glowLevel, 0);
    EXPECT_LE(item.glowLevel, 127);
    // One millisecond short of the change the countdown must read 1. The wait is at least 10, so
    // the subtraction cannot wrap.
    item.Update(static_cast<u32>(wait) - 1);
    EXPECT_EQ(item.glowCountdown, 1);
    item.Update(1);
  }
}

TEST_F(SubModeTest, GlowIsDrawnOnlyForTheFocusedAndPressedPieces) {
  CDDS target;
  ASSERT_TRUE(common->LoadFrame(0));
  auto drawAt = [&](u32 state) {
    target.Release();
    EXPECT_TRUE(target.CreateSurface(200, 200, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
    ChocoItemA item;
    item.flags = ChocoItemA::kGlow;
    // The highest level the glow reaches, so that its trace is as strong as it can be.
    item.glowLevel = 127;
    item.SetPicture(common->GetFrame(0), 0, 0);
    item.SetSize(103, 34);
    item.x = 50;
    item.y = 80;
    item.pictureState = state;
    EXPECT_TRUE(item.Draw(&target, nullptr));
    // Left of the item's own rectangle only the enlarged glow can land.
    u8* bits;
    i32 pitch;
    // The item begins at x 50 and covers rows 80 to 113. This strip is one row of five pixels, 40
    // to 44, so it lies outside the item but beside it.
    const Rect r{40, 90, 45, 91};
    // A failed lock gives 0, which would pass for the normal piece but fails the two checks for a
    // glow.
    if (!target.Lock(&bits, &pitch, &r)) return 0u;
    u32 sum = 0;
    for (int i = 0; i < 5 * 4; ++i) sum += bits[i];
    target.Unlock(&r);
    return sum;
  };
  EXPECT_EQ(drawAt(0), 0u);
  EXPECT_GT(drawAt(1), 0u);
  EXPECT_GT(drawAt(2), 0u);
}

// ---- frame ----

TEST_F(SubModeTest, FrameOpeningWithSkipSetStartsNoTransition) {
  ASSERT_TRUE(InitFrame(SubModeCommon::kModeMusicRoom));
  CDDS own;
  ASSERT_TRUE(own.CreateSurface(800, 600, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  // The frame keeps the address and not a copy, so the surface has to live while the frame is
  // stepped and drawn.
  frame.SetBackground(&own);
  frame.Open();
  frame.SetSkip();
  bool transition = false;
  // The transition flag is gathered after each step, since a transition could start and end before
  // the frame comes to rest.
  const int frames = StepUntilIdle(
      [&](u32 ms) {
        const bool r = frame.Step(ms);
        transition = transition || IsTransitionRunning();
        return r;
      },
      [&] { return frame.IsIdle(); });
  // A full opening takes more than 80 frames, so fewer than 20 shows that the waits were cut
  // short.
  EXPECT_LT(frames, 20);
  EXPECT_FALSE(transition);
  EXPECT_EQ(frame.GetBackground(), &own);
  EXPECT_EQ(frame.GetTitleX(), 621);
  EXPECT_EQ(frame.GetTitleOpacity(), 256);
  EXPECT_TRUE(frame.GetFrontTask()->IsVisible());
  EXPECT_TRUE(frame.GetBackTask()->IsVisible());
  EXPECT_EQ(frame.GetBackTask()->GetDrawPriority(), 0x0A000000u);
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(frame.GetButton(i)->x, SubModeInterface::GetButtonRow(i).x);
    EXPECT_EQ(frame.GetButton(i)->y, 530);
  }
  // The buttons are drawn at their places: the gallery button's normal piece.
  ASSERT_TRUE(Frames(2));
  // The point is 15 rows into the button row at y 530. The expected colour is piece 0 of layout
  // frame 6.
  EXPECT_TRUE(Near(Pixel(60, 545), fixture::CellArtColour(6, 0)));
  own.Release();
}

TEST_F(SubModeTest, FrameOpeningRunsItsTransitionsAndTheTitleSlide) {
  ASSERT_TRUE(InitFrame(SubModeCommon::kModeSceneReplay, true));
  frame.Open();
  ASSERT_TRUE(FrameWith([&] { frame.Step(16); }));
  EXPECT_TRUE(IsTransitionRunning());
  std::vector<i32> xs;
  const int frames = StepUntilIdle(
      [&](u32 ms) {
        const bool r = frame.Step(ms);
        // The title's position is collected in states 5 and 6 only, where it slides.
        if (frame.GetState() == 5 || frame.GetState() == 6) xs.push_back(frame.GetTitleX());
        return r;
      },
      [&] { return frame.IsIdle(); });
  // The 1000 ms cross-fade, the 200 ms slide and the 200 ms cross-fade.
  EXPECT_GT(frames, (1000 + 200 + 200) / 16 - 4);
  // The lower bound is 1400 / 16 = 87 less 4, so 83. The helper returns 200 when the limit runs
  // out, which this line catches.
  EXPECT_LT(frames, 200);
  ASSERT_FALSE(xs.empty());
  // The slide starts right of its resting place and moves left to 621.
  EXPECT_GT(xs.front(), 621);
  EXPECT_EQ(xs.back(), 621);
  // With no background set, the frame falls back to picture 11 of the shared layout.
  EXPECT_EQ(frame.GetBackground(), common->GetFrame(11));
}

TEST_F(SubModeTest, FrameDisablesTheButtonThatLeadsNowhereAndKeepsItDisabled) {
  ASSERT_TRUE(InitFrame(SubModeCommon::kModeGallery));
  // The third button would be sub-mode 3, which no screen is.
  for (u32 i = 0; i < 4; ++i) {
    // For the gallery, mode 0, button 2 maps to 3. State 3 is the picture of a disabled button.
    const bool leadsNowhere = i == 2;
    EXPECT_EQ(frame.GetButton(i)->widget->IsDisabled(), leadsNowhere) << i;
    EXPECT_EQ(frame.GetButton(i)->pictureState, leadsNowhere ? 3u : 0u) << i;
  }
  Notify(frame.GetButton(1)->widget, kUIFCodeFocusGot);
  EXPECT_EQ(frame.GetButton(1)->pictureState, 1u);
  Notify(frame.GetButton(3)->widget, kUIFButtonClicked);
  EXPECT_EQ(frame.GetClicked(), 3);
  EXPECT_EQ(SubModeFromButton(SubModeCommon::kModeGallery, frame.GetClicked()), SubModeCommon::kModeTitle);
  // Forgets the click and the focus picture but leaves the disabled button in state 3, so a reset
  // cannot bring it back to life.
  frame.ResetButtons();
  EXPECT_EQ(frame.GetClicked(), -1);
  EXPECT_EQ(frame.GetButton(1)->pictureState, 0u);
  EXPECT_EQ(frame.GetButton(2)->pictureState, 3u);
  Notify(frame.GetButton(0)->widget, kUIFButtonCancel);
  EXPECT_EQ(frame.GetCancel(), 1);
  // A cancel is reported apart from a click, so a caller has to ask for both.
  EXPECT_EQ(frame.GetClicked(), -1);
}

TEST_F(SubModeTest, FrameFocusAcceptsOnlyTheFirstButtonAndInputFollowsTheRoot) {
  ASSERT_TRUE(InitFrame(SubModeCommon::kModeMusicRoom));
  // The frame takes -1 as the request for its first button; 0 is refused although a button 0
  // exists.
  EXPECT_FALSE(frame.FocusFirstButton(0));
  ASSERT_TRUE(frame.EnableInput(true));
  EXPECT_TRUE(frame.FocusFirstButton(-1));
  EXPECT_TRUE(frame.GetButton(0)->widget->HasFocus());
  ASSERT_TRUE(frame.EnableInput(false));
  // Input is held back by blocking, which is a different flag from the disabled one checked in the
  // gallery test.
  EXPECT_TRUE(frame.GetButton(0)->widget->IsBlocked());
  frame.Release();
  // With the root gone there is nothing to enable, and the call reports that by returning false.
  EXPECT_FALSE(frame.EnableInput(true));
  EXPECT_EQ(frame.GetFrontTask(), nullptr);
}

TEST_F(SubModeTest, FrameFailsWithoutItsLayout) {
  std::remove((dir / "gd.arc").c_str());
  SubModeCommon bare;
  ASSERT_TRUE(bare.Initialize(DataFolder(), -1));
  // Starts true, so that only a refused Initialize can turn it false.
  bool ok = true;
  ASSERT_TRUE(FrameWith([&] { ok = frame.Initialize(&bare, 0, false, false); }));
  EXPECT_FALSE(ok);
  EXPECT_FALSE(frame.SetState(9));
}

TEST_F(SubModeTest, DemoLayoutAndMasksServeTheFrameAndItsWipes) {
  // Points the shared folder buffer at the demo data, so the object below reads that layout and
  // not the archive written in SetUp.
  std::snprintf(DataFolder(), sizeof DataFolder(), "%s/HD/", KELMAR_DEMO_DATA);
  SubModeCommon demo;
  ASSERT_TRUE(demo.Initialize(DataFolder(), -1));
  for (u32 k = 0; k < SubModeCommon::kFrameCount; ++k) EXPECT_TRUE(demo.LoadFrame(k)) << k;
  // The sizes the frame, the selector and the grid cut their pieces by.
  struct Size {
    u32 frame;
    i32 minWidth, minHeight;
  };
  // The heights are a piece's height times the pieces needed: three of 34, four of 30, three of
  // 75. Larger pictures pass too.
  for (const Size& s : {Size{0, 103, 34 * 3}, Size{5, 29, 30}, Size{6, 84, 30 * 4}, Size{8, 42, 30 * 4},
                        Size{11, 800, 600}, Size{12, 108, 83}, Size{14, 100, 75 * 3}}) {
    EXPECT_GE(demo.GetFrame(s.frame)->GetWidth(), s.minWidth) << s.frame;
    EXPECT_GE(demo.GetFrame(s.frame)->GetHeight(), s.minHeight) << s.frame;
  }
  for (u32 number : {11u, 6u}) {
    AlphaSurface plane;
    ASSERT_TRUE(LoadMaskPlane(&plane, number)) << number;
    // The two start at the wrong ends, so any pixel pulls them in. A wipe needs a mask that runs
    // from nearly black to nearly white.
    u8 low = 255, high = 0;
    for (u32 y = 0; y < plane.GetHeight(); ++y)
      for (u32 x = 0; x < plane.GetWidth(); ++x) {
        low = std::min(low, plane.GetRow(y)[x]);
        high = std::max(high, plane.GetRow(y)[x]);
      }
    EXPECT_LE(low, 30) << number;
    EXPECT_GE(high, 220) << number;
  }
  // Two openings in a row, each starting its wipe.
  for (int opening = 0; opening < 2; ++opening) {
    // Two rounds, because the masks take turns and each of them should get to start a wipe.
    bool ok = false;
    ASSERT_TRUE(FrameWith([&] { ok = frame.Initialize(&demo, SubModeCommon::kModeMusicRoom, false, false); }));
    ASSERT_TRUE(ok);
    frame.Open();
    ASSERT_TRUE(FrameWith([&] { frame.Step(16); }));
    EXPECT_TRUE(IsTransitionRunning()) << opening;
    StepUntilIdle([&](u32 ms) { return frame.Step(ms); }, [&] { return frame.IsIdle(); });
    EXPECT_TRUE(frame.IsIdle());
    // Released while demo still exists, and so that the next round initialises from nothing.
    frame.Release();
  }
}

// ---- character selector ----

class SelectorTest : public SubModeTest {
 protected:
  void SetUp() override {
    SubModeTest::SetUp();
    // The selector's root goes under this frame, so the frame is made before a test builds a
    // selector.
    ASSERT_TRUE(InitFrame(SubModeCommon::kModeSceneReplay));
    ASSERT_TRUE(LayoutCharaButtons(records, 5, 0, 0));
  }
  // A member, as the selector is given a pointer to it; tests also change a record and initialise
  // a new selector from it.
  CharaButtonRow records[5];
};

TEST_F(SelectorTest, WithCurrentTheCurrentCharacterIsShownPressedAndCannotBeChosen) {
  ASSERT_TRUE(InitSelector(records, 1, true, false));
  EXPECT_EQ(selector.GetButtonCount(), 5u);
  // Character 1 is the current one: its button shows the pressed picture, state 2, and is disabled
  // at the same time.
  for (u32 i = 0; i < 5; ++i) {
    EXPECT_EQ(selector.GetItem(i)->widget->IsDisabled(), i == 1) << i;
    EXPECT_EQ(selector.GetItem(i)->pictureState, i == 1 ? 2u : 0u) << i;
    EXPECT_EQ(selector.GetItem(i)->picture, common->GetFrame(i));
  }
  // 0 is also what choosing character 0 gives, so this value alone does not say whether a click
  // happened.
  EXPECT_EQ(selector.GetChosen(), 0u);  // nothing clicked
  Notify(selector.GetItem(3)->widget, kUIFButtonClicked);
  EXPECT_EQ(selector.GetClicked(), 3);
  EXPECT_EQ(selector.GetChosen(), 3u);
  // A rebuild without reset keeps the items' opacity; with reset it is full again.
  selector.GetItem(4)->opacity = 100;
  // The 100 set above is a marker that a reset to full opacity would wipe out.
  ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(selector.Build(1, false)); }));
  EXPECT_EQ(selector.GetItem(4)->opacity, 100);
  ASSERT_TRUE(FrameWith([&] { ASSERT_TRUE(selector.Build(1, true)); }));
  EXPECT_EQ(selector.GetItem(4)->opacity, 256);
  // With no mark the current character may be chosen.
  selector.Release();
  SubModeCharaSelector other;
  bool ok = false;
  ASSERT_TRUE(FrameWith([&] { ok = other.Initialize(common, &frame, records, 1, true, 0, true, 0); }));
  ASSERT_TRUE(ok);
  EXPECT_FALSE(other.GetItem(1)->widget->IsDisabled());
  other.Release();
}

TEST_F(SelectorTest, WithoutCurrentTheButtonsSkipTheCurrentCharacter) {
  ASSERT_TRUE(InitSelector(records, 2, false, false));
  EXPECT_EQ(selector.GetButtonCount(), 4u);
  struct Case {
    u32 button, character;
  };
  // Buttons below the current character keep its number and later ones move up by one: with 2 left
  // out, button 2 is character 3 and button 3 is character 4.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{3, 4}}) {
    ChocoItemA* item = selector.GetItem(c.button);
    EXPECT_EQ(selector.CharacterOf(c.button), c.character);
    // Each button shows and sits at the character it stands for.
    EXPECT_EQ(item->picture, common->GetFrame(c.character)) << c.button;
    EXPECT_EQ(item->y, records[c.character].y) << c.button;
    Notify(item->widget, kUIFButtonDecide);
    EXPECT_EQ(selector.GetChosen(), c.character) << c.button;
  }
  // A character without a button: disabled, nothing drawn.
  records[4].kind = 1;
  selector.Release();
  SubModeCharaSelector other;
  bool ok = false;
  ASSERT_TRUE(FrameWith([&] { ok = other.Initialize(common, &frame, records, 2, false, 0, false, 0); }));
  ASSERT_TRUE(ok);
  // Button 3 is character 4, whose record was just marked as having no button. It keeps its place
  // in the count but cannot be used.
  EXPECT_TRUE(other.GetItem(3)->widget->IsDisabled());
  EXPECT_EQ(other.GetItem(3)->picture, nullptr);
  other.Release();
}

TEST_F(SelectorTest, OpensClosesAndReplacesThroughItsStates) {
  ASSERT_TRUE(InitSelector(records, 0, true, false));
  selector.Open();
  ASSERT_TRUE(FrameWith([&] { selector.Step(16); }));
  EXPECT_TRUE(IsTransitionRunning());
  // The first step starts the transition with the buttons still invisible.
  EXPECT_EQ(selector.GetItem(0)->opacity, 0);
  const int opening = StepUntilIdle([&](u32 ms) { return selector.Step(ms); }, [&] { return selector.IsIdle(); });
  // The opening is taken as at least 400 ms, 25 frames of 16 ms, with two frames of slack.
  EXPECT_GT(opening, 400 / 16 - 2);
  EXPECT_TRUE(selector.IsOpened());
  EXPECT_TRUE(selector.GetDrawTask()->IsVisible());
  for (u32 i = 0; i < 5; ++i) {
    EXPECT_EQ(selector.GetItem(i)->opacity, 256) << i;
    EXPECT_EQ(selector.GetItem(i)->y, records[i].y) << i;
  }
  // The focused button is marked by the cursor frame left of it.
  ASSERT_TRUE(frame.EnableInput(true));
  // Input is enabled just before, and -1 asks for the first button that can take the focus.
  ASSERT_TRUE(selector.SetFocus(-1));
  EXPECT_TRUE(selector.GetItem(1)->widget->HasFocus());  // 0 is the current one, disabled
  // A point 20 right and 10 down from the corner lies inside a button of 103 by 34.
  const std::string over = std::to_string(records[2].x + 20) + " " + std::to_string(records[2].y + 10);
  ASSERT_TRUE(Play("0 move " + over + "\n", 3));
  EXPECT_TRUE(selector.GetItem(2)->widget->HasFocus());
  EXPECT_TRUE(Near(Pixel(records[2].x - 20, records[2].y + 15), fixture::CellArtColour(5, 0)));
  // Button 1 had the focus before the move, so its cursor must be gone and not merely joined by a
  // second one.
  EXPECT_FALSE(Near(Pixel(records[1].x - 20, records[1].y + 15), fixture::CellArtColour(5, 0)));
  // A click there is the character chosen.
  ASSERT_TRUE(Play("0 button down left\n+16 button up left\n", 3));
  // The mouse was not moved again, so the click lands on the button under the cursor from the play
  // before.
  EXPECT_EQ(selector.GetChosen(), 2u);
  EXPECT_FALSE(selector.SetFocus(5));

  selector.Close();
  selector.SetSkip();
  // Skipping ends the close in fewer than six frames and leaves no transition running behind the
  // hidden selector.
  EXPECT_LT(StepUntilIdle([&](u32 ms) { return selector.Step(ms); }, [&] { return selector.IsIdle(); }), 6);
  EXPECT_FALSE(selector.GetDrawTask()->IsVisible());
  EXPECT_FALSE(IsTransitionRunning());

  selector.Reopen();
  // Reopen makes the selector visible at once, before its first step.
  EXPECT_TRUE(selector.GetDrawTask()->IsVisible());
  StepUntilIdle([&](u32 ms) { return selector.Step(ms); }, [&] { return selector.IsIdle(); });
  EXPECT_TRUE(selector.IsOpened());
  EXPECT_FALSE(selector.SetState(11));
}

// ---- thumbnail grid ----

u32 EvenEntriesAreNew(u32 code, const u32* context, void* owner) {
  *static_cast<u32*>(owner) = context[0] * 100 + context[1];
  return code == 1 && context[2] % 2 == 0;
}

TEST_F(SubModeTest, GridPlacesFiveThumbnailsAndWrapsMovesInsideAColumn) {
  ASSERT_TRUE(InitFrame(SubModeCommon::kModeSceneReplay));
  const u8 open[5] = {1, 0, 1, 1, 1};
  ASSERT_TRUE(BuildGrid(5, open, 0, 0));
  // Entry ids start at 9, so the fifth thumbnail is 13.
  UIFItem* fifth = thumbnail.GetItem(13)->widget;
  ASSERT_NE(fifth, nullptr);
  EXPECT_EQ(fifth->GetAbsX(), 286);
  EXPECT_EQ(fifth->GetAbsY(), 222);
  // Rows hold four, so the fifth stands alone below the first. Both moves inside that column
  // therefore lead to id 9, one directly and one by wrapping round.
  EXPECT_EQ(fifth->GetDesc().neighbour[0], 9u);
  EXPECT_EQ(fifth->GetDesc().neighbour[1], 9u);
  // Open entries show their cell of the sheet, closed ones the closed frame.
  EXPECT_EQ(thumbnail.GetItem(9 + 3)->picture, &thumbnail.GetSheet());
  // Entry 3 is the last cell of the first row, and entry 4 begins the second row at y 83.
  EXPECT_EQ(thumbnail.GetItem(9 + 3)->sourceX, 3 * 108);
  EXPECT_EQ(thumbnail.GetItem(9 + 4)->sourceY, 83);
  EXPECT_EQ(thumbnail.GetItem(9 + 1)->picture, common->GetFrame(13));
  // Without a query no entry is new.
  for (u32 n = 0; n < 5; ++n) EXPECT_FALSE(thumbnail.HasNewMark(9 + n));
}

TEST_F(SubModeTest, GridRefusesSeventeenAndAMissingSheet) {
  ASSERT_TRUE(InitFrame(SubModeCommon::kModeSceneReplay));
  const u8 open[17] = {};
  {
    fixture::TraceCapture trace;
    // The grid has sixteen places, so seventeen is one too many and is reported in the trace.
    EXPECT_FALSE(BuildGrid(17, open, 0, 0));
    EXPECT_NE(trace.Text().find("error."), std::string::npos);
  }
  EXPECT_FALSE(BuildGrid(4, open, 1, 0));  // no sheet for character 1
  // Without open flags every entry is closed.
  ASSERT_TRUE(BuildGrid(3, nullptr, 0, 0));
  for (u32 id = 9; id < 12; ++id) {
    EXPECT_FALSE(thumbnail.IsOpen(id)) << id;
    EXPECT_EQ(thumbnail.GetItem(id)->picture, common->GetFrame(13)) << id;
  }
  CDDS sheet;
  // The archive has a sheet for character 2 in category 1 only, so category 0 fails below.
  EXPECT_TRUE(LoadThumbnailSheet(&sheet, 2, 1));
  EXPECT_EQ(sheet.GetWidth(), 432);
  EXPECT_FALSE(LoadThumbnailSheet(&sheet, 2, 0));
}

TEST_F(SubModeTest, ClosedThumbnailIsOnlyFocusedWhenClicked) {
  ASSERT_TRUE(InitFrame(SubModeCommon::kModeSceneReplay));
  const u8 open[3] = {1, 0, 1};
  ASSERT_TRUE(BuildGrid(3, open, 0, 0));
  // Ids 10 and 11 are entries 1 and 2 of the flags, one closed and one open.
  Notify(thumbnail.GetItem(10)->widget, kUIFButtonClicked);
  EXPECT_EQ(thumbnail.GetClicked(), -1);
  EXPECT_EQ(thumbnail.GetItem(10)->pictureState, 1u);
  Notify(thumbnail.GetItem(11)->widget, kUIFCodeFocusGot);
  EXPECT_EQ(thumbnail.GetFocused(), 11);
  Notify(thumbnail.GetItem(11)->widget, kUIFButtonDecide);
  EXPECT_EQ(thumbnail.GetClicked(), 11);
  EXPECT_EQ(thumbnail.GetItem(11)->pictureState, 2u);
  // A cancel also takes back the earlier choice and the focus, so no stale click is left to act
  // on.
  Notify(thumbnail.GetItem(11)->widget, kUIFButtonCancel);
  EXPECT_EQ(thumbnail.GetCancel(), 1);
  EXPECT_EQ(thumbnail.GetClicked(), -1);
  EXPECT_EQ(thumbnail.GetFocused(), -1);
  thumbnail.ResetButtons();
  EXPECT_EQ(thumbnail.GetItem(10)->pictureState, 0u);
}

TEST_F(SubModeTest, GridAsksItsOwnerWhichEntriesAreNew) {
  ASSERT_TRUE(InitFrame(SubModeCommon::kModeSceneReplay));
  common->SetCharacter(2);
  const u8 open[6] = {1, 1, 1, 1, 1, 1};
  u32 asked = 0;
  ASSERT_TRUE(BuildGrid(6, open, 2, 1, EvenEntriesAreNew, &asked));
  // The query writes on each call, so this holds the values of the last one; they are the same for
  // all six entries.
  EXPECT_EQ(asked, 201u);  // the shared character and the category
  for (u32 n = 0; n < 6; ++n) EXPECT_EQ(thumbnail.HasNewMark(9 + n), n % 2 == 0) << n;
}

TEST_F(SubModeTest, GridFadesInAndOutAndAnEmptyGridEndsAtOnce) {
  ASSERT_TRUE(InitFrame(SubModeCommon::kModeSceneReplay));
  const u8 open[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  ASSERT_TRUE(BuildGrid(8, open, 0, 0));
  thumbnail.Open(false);
  const int in = StepUntilIdle([&](u32 ms) { return thumbnail.Step(ms); }, [&] { return thumbnail.IsIdle(); });
  // The last of eight starts 70 ms late and takes 300 ms.
  EXPECT_GE(in, 370 / 16);
  // 370 / 16 is 23, so the fade may take 23 to 26 frames.
  EXPECT_LE(in, 370 / 16 + 3);
  EXPECT_EQ(thumbnail.GetItem(16)->opacity, 256);
  EXPECT_EQ(thumbnail.GetCursorTask()->GetDrawPriority(), 0x1400000Au);
  ASSERT_TRUE(Frames(2));
  // Thumbnail 0 shows the sheet's first cell.
  EXPECT_FALSE(Near(Pixel(290, 136), 0));

  thumbnail.Close(false);
  thumbnail.SetSkip();
  // With skip set, even the last thumbnail is gone within two frames.
  EXPECT_LE(StepUntilIdle([&](u32 ms) { return thumbnail.Step(ms); }, [&] { return thumbnail.IsIdle(); }), 2);
  EXPECT_EQ(thumbnail.GetItem(16)->opacity, 0);

  // A count of zero is a valid build, and its opening and closing must still end by themselves or
  // a caller would wait for ever.
  ASSERT_TRUE(BuildGrid(0, nullptr, 0, 0));
  thumbnail.Open(false);
  EXPECT_EQ(StepUntilIdle([&](u32 ms) { return thumbnail.Step(ms); }, [&] { return thumbnail.IsIdle(); }), 2);
  thumbnail.Close(false);
  EXPECT_EQ(StepUntilIdle([&](u32 ms) { return thumbnail.Step(ms); }, [&] { return thumbnail.IsIdle(); }), 2);
}

TEST_F(SubModeTest, ShowNowShowsTheGridWithoutItsOpening) {
  ASSERT_TRUE(InitFrame(SubModeCommon::kModeSceneReplay));
  const u8 open[4] = {1, 1, 1, 1};
  ASSERT_TRUE(BuildGrid(4, open, 0, 0));
  // A frame passes first, to show that building alone does not make the grid visible.
  ASSERT_TRUE(Frames(1));
  EXPECT_FALSE(thumbnail.GetImageTask()->IsVisible());
  ASSERT_TRUE(FrameWith([&] { thumbnail.ShowNow(); }));
  EXPECT_TRUE(thumbnail.IsIdle());
  EXPECT_TRUE(thumbnail.GetImageTask()->IsVisible());
  EXPECT_EQ(thumbnail.GetImageTask()->GetDrawPriority(), 0x1400000Au);
  EXPECT_EQ(thumbnail.GetCursorTask()->GetDrawPriority(), 0x1400000Bu);
  ASSERT_TRUE(Frames(1));
  // The fourth thumbnail's cell is drawn where its button is.
  const Point at = SubModeThumbnail::ThumbnailPosition(3);
  int drawn = 0;
  // Twelve samples, 9 pixels apart, cross the cell of 108. More than half must be drawn, which
  // leaves room for black pixels in the pattern.
  for (int dx = 0; dx < 108; dx += 9)
    if (Pixel(at.x + dx, at.y + 40) != 0) ++drawn;
  EXPECT_GT(drawn, 6);
}

TEST_F(SubModeTest, ReleasingTheFrameFirstLeavesNoDanglingWidgets) {
  ASSERT_TRUE(InitFrame(SubModeCommon::kModeSceneReplay));
  CharaButtonRow records[5];
  ASSERT_TRUE(LayoutCharaButtons(records, 5, 0, 0));
  ASSERT_TRUE(InitSelector(records, 0, true, false));
  const u8 open[2] = {1, 1};
  ASSERT_TRUE(BuildGrid(2, open, 0, 0));
  ASSERT_NE(selector.GetRootWidget(), nullptr);
  // The frame's root holds the selector's and the grid's: they go with it.
  frame.Release();
  // The selector and the grid must notice that their widgets are gone and drop the pointers, or
  // their own release would touch freed widgets.
  EXPECT_EQ(selector.GetRootWidget(), nullptr);
  EXPECT_EQ(selector.GetItem(0)->widget, nullptr);
  EXPECT_EQ(thumbnail.GetRootWidget(), nullptr);
  EXPECT_EQ(thumbnail.GetItem(9)->widget, nullptr);
  // With no root left, asking for the focus is refused.
  EXPECT_FALSE(selector.SetFocus(-1));
  // Releasing after the frame, the reverse of the usual order, must work too; the frame run
  // afterwards shows that the controller still steps.
  selector.Release();
  thumbnail.Release();
  ASSERT_TRUE(Frames(1));
}

// ---- music ----

class SubModeMusicTest : public SoundFixture {};

TEST_F(SubModeMusicTest, TheCurrentMusicIsNotRestartedAndMinusOneRestartsIt) {
  ASSERT_TRUE(created);
  SubModeCommon c;
  ASSERT_TRUE(c.Initialize("HD\\", -1));
  Adopt();
  // Initialising with -1 starts music 1 and makes it the current one.
  EXPECT_EQ(c.GetCurrentMusic(), 1);
  EXPECT_TRUE(IsBgmPlaying(1));
  // Stopped meanwhile: asking for the current music does nothing.
  BgmCommand(0, 0, false, 0, 256);
  Frame(16);
  ASSERT_FALSE(IsBgmPlaying(1));
  // The music was stopped past the shared object, so its current number is still 1. The same
  // number is then taken as nothing to do, even in silence.
  c.PlayMusic(1, 0);
  Adopt();
  EXPECT_FALSE(IsBgmPlaying(1));
  // -1 starts the current music again.
  c.PlayMusic(-1, 0);
  Adopt();
  EXPECT_TRUE(IsBgmPlaying(1));
  EXPECT_EQ(c.GetCurrentMusic(), 1);
  // Another number becomes the current music; fading out keeps the number.
  c.PlayMusic(3, 0);
  Adopt();
  EXPECT_TRUE(IsBgmPlaying(3));
  EXPECT_EQ(c.GetCurrentMusic(), 3);
  c.FadeOutMusic(0);
  // A few frames let the fade of length 0 take effect.
  for (int i = 0; i < 5; ++i) Frame(16);
  EXPECT_FALSE(IsBgmPlaying(3));
  // Because the number is kept, a later request with -1 can bring the same music back.
  EXPECT_EQ(c.GetCurrentMusic(), 3);
}

}  // namespace
