// The message command and its waits with the real text window, headless
// through the task controller: a page typed and waited for, a click going
// on, the line waits by frames, skip passing only read text, auto mode; the
// window rebuilt from the text history when the scenario mode starts again
// (a loaded game, the end of a movie).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StoryMessageFixture.h"

using namespace storyfixture;

namespace {

TEST_F(StoryMessageTest, APageIsTypedWaitsAndAClickGoesOn) {
  Run("TextMode 2\nTextOption autopagefeed on\nOpenTextWindow\nMessage name=\"N\" \"AAAA\" \"AA\"");
  // Typing: the window's wait state is 1 until the text is complete.
  EXPECT_EQ(FrameOfMark(3), 0);
  ASSERT_NE(GetTextWindowTask(), nullptr);
  EXPECT_EQ(WaitState(), 1u);
  EXPECT_EQ(FrameOfMark(40), 0);
  EXPECT_EQ(WaitState(), 3u);  // the page wait
  EXPECT_FALSE(ReadTextFlags().IsRead(0, 0));
  Click();
  EXPECT_EQ(FrameOfMark(3), 2);  // passed in the click's frame, the next command in the next
  EXPECT_TRUE(ReadTextFlags().IsRead(0, 0));
  EXPECT_EQ(m_pack->text.GetCount(), 0u);  // the page went into the history, the pack is empty
}

// Text mode 2 without the AutoPageFeed option: the script waits itself.
// A message opens the face window and starts the face's actions; the line
// and page waits stop them when they are passed.
TEST_F(StoryMessageTest, TheFaceRunsWhileItsMessageIsShownToTheLineWait) {
  Run("TextMode 2\nOpenTextWindow\nMessage \"AAAA\"\nbr\nMessage \"AA\"\nbr");
  EXPECT_EQ(FrameOfMark(40), 0);
  EXPECT_EQ(m_screens.log, "open start0 ");
  Click();
  EXPECT_EQ(FrameOfMark(40), 0);
  EXPECT_EQ(m_screens.log, "open start0 stop0 open start0 ");
}

TEST_F(StoryMessageTest, TheFaceRunsWhileItsMessageIsShownToThePageWait) {
  Run("TextMode 2\nTextOption autopagefeed on\nOpenTextWindow\nMessage \"AAAA\"");
  EXPECT_EQ(FrameOfMark(40), 0);
  EXPECT_EQ(m_screens.log, "open start0 ");
  Click();
  EXPECT_EQ(FrameOfMark(3), 2);
  EXPECT_EQ(m_screens.log, "open start0 stop0 ");
}

TEST_F(StoryMessageTest, WithoutAutoPageFeedTheMessageGoesOnAndBrWaits) {
  Run("TextMode 2\nOpenTextWindow\nMessage \"AAAA\"\nSetVariable rv 5\nbr");
  EXPECT_EQ(FrameOfMark(2), 0);
  EXPECT_EQ(*FindScenarioVariable("rv"), 5u);  // the message did not wait
  EXPECT_TRUE(ReadTextFlags().IsRead(0, 0));   // and was marked read at once
  EXPECT_EQ(FrameOfMark(40), 0);
  EXPECT_EQ(WaitState(), 2u);
  Click();
  EXPECT_EQ(FrameOfMark(2), 1);  // a line wait goes on in the same frame
}

// Opening the window, starting a line wait and ending it each empty the
// program's GUI control registry.
TEST_F(StoryMessageTest, TheWindowAndWaitCommandsEmptyTheGuiRegistry) {
  IdleGuiControl probe;
  ASSERT_TRUE(RegisterProbe(&probe));
  Run("TextMode 2\nOpenTextWindow wait\nMessage \"AAAA\"\nbr\nMessage \"BB\"\np");
  for (int f = 0; f < 3 && !GetTextWindowTask(); ++f) ASSERT_TRUE(StepFrame());
  ASSERT_NE(GetTextWindowTask(), nullptr);
  EXPECT_TRUE(RegistryEmpty());
  // The line wait empties it as it starts.
  ASSERT_TRUE(RegisterProbe(&probe));
  for (int f = 0; f < 40 && WaitState() != 2; ++f) ASSERT_TRUE(StepFrame());
  ASSERT_EQ(WaitState(), 2u);
  EXPECT_TRUE(RegistryEmpty());
  // So does the page wait, and its end.
  ASSERT_TRUE(RegisterProbe(&probe));
  Click();
  EXPECT_EQ(FrameOfMark(40), 0);
  ASSERT_EQ(WaitState(), 3u);
  EXPECT_TRUE(RegistryEmpty());
  ASSERT_TRUE(RegisterProbe(&probe));
  g_InputPlus().Update(true, false);  // the first click's release
  Click();
  const int f = FrameOfMark(40);
  EXPECT_GT(f, 0) << WaitState();
  EXPECT_TRUE(RegistryEmpty());
}

TEST_F(StoryMessageTest, BrnStartsANewLineAfterTheClick) {
  Run("TextMode 2\nOpenTextWindow\nMessage \"AAAA\"\nbrn\nMessage \"AA\"\np");
  EXPECT_EQ(FrameOfMark(40), 0);
  const u32 before = m_pack->text.GetCount();
  Click();
  EXPECT_EQ(FrameOfMark(40), 0);
  EXPECT_EQ(m_pack->text.GetCount(), before + 1);
}

TEST_F(StoryMessageTest, SkipPassesReadTextAndStopsAtUnreadText) {
  ReadTextFlags().SetFlag(0, 0);  // the first message was read before
  GetSystemInf().SetConfirm(0, true);
  Run("TextMode 2\nTextOption autopagefeed on\nOpenTextWindow\nMessage \"AAAA\"\nMessage \"AA\"");
  SetSkipMode(true);
  // The read page passes without a click; the unread one ends skip mode.
  EXPECT_EQ(FrameOfMark(60), 0);
  EXPECT_FALSE(IsSkipMode());
  EXPECT_EQ(WaitState(), 3u);
}

TEST_F(StoryMessageTest, AutoModeGoesOnAfterTheTyping) {
  Run("TextMode 2\nTextOption autopagefeed on\nOpenTextWindow\nMessage \"AAAA\"");
  SetAutoMode(true);
  EXPECT_GT(FrameOfMark(60), 0);
}

TEST_F(StoryMessageTest, WaitsWithAPackSelectorAboveOneFail) {
  fixture::TraceCapture trace;
  Run("TextMode 2\nOpenTextWindow\nMessage \"AAAA\"\np pack=2");
  EXPECT_EQ(FrameOfMark(3), -1);
  EXPECT_TRUE(trace.Contains(u8"ETA_FAILED"));
}

// A loaded game's window: the three pages of the text history, each with an
// empty line after it, then the page that was on screen, all complete; the
// same lines as the window that showed them.
TEST_F(StoryMessageTest, ALoadedSceneShowsItsThreeSavedPagesAndThePageOnScreen) {
  Run("TextMode 2\nTextOption autopagefeed on\nOpenTextWindow\nMessage \"AAAA\"\nMessage \"BB\"\n"
      "Message \"CCC\"\nMessage \"DDDDD\"");
  for (int page = 0; page < 3; ++page) {
    ASSERT_EQ(FrameOfMark(40), 0);
    ASSERT_EQ(WaitState(), 3u);
    g_InputPlus().Update(true, false);  // the last click's release, so this one is a new press
    Click();
  }
  ASSERT_EQ(FrameOfMark(40), 0);
  ASSERT_EQ(WaitState(), 3u);
  ASSERT_EQ(GetTextHistoryCount(), 3u);
  EXPECT_EQ(m_pack->text.GetCount(), 1u);
  auto lines = [] {
    std::vector<i32> counts;
    TextWindow* w = GetTextWindowWork(GetTextWindowTask());
    if (w)
      for (const LineBox& box : w->GetText().GetTextField().GetLineBoxes()) counts.push_back(box.count);
    return counts;
  };
  const std::vector<i32> shown = lines();
  ASSERT_GE(shown.size(), 7u);

  // The window goes as on a load; the scene state alone brings it back.
  ASSERT_TRUE(FrameWith([] { ResetScenarioScreen(0, false, false); }));
  ASSERT_EQ(GetTextWindowTask(), nullptr);
  i32 restored = -2;
  ASSERT_TRUE(FrameWith([&] { restored = RestoreTextWindowFromHistory(); }));
  EXPECT_EQ(restored, 1);
  ASSERT_NE(GetTextWindowTask(), nullptr);
  EXPECT_TRUE(TextWindowIsTextComplete(GetTextWindowTask()));
  EXPECT_EQ(lines(), shown);
  EXPECT_EQ(m_pack->text.GetCount(), 1u);  // the page on screen stays the current one
  EXPECT_EQ(GetTextHistoryCount(), 3u);

  // Without any text nothing is put back and the windows stay hidden.
  ASSERT_TRUE(FrameWith([] { ResetScenarioScreen(0, false, false); }));
  ClearTextHistoryEntries();
  m_pack->Reset();
  ASSERT_TRUE(FrameWith([&] { restored = RestoreTextWindowFromHistory(); }));
  EXPECT_EQ(restored, 0);
  EXPECT_EQ(GetTextWindowTask(), nullptr);
}

// After a movie the scenario mode starts again over the text history: the
// window comes back with the page shown before the movie, hidden (no page is
// on screen), and the next message shows it again and is typed after that
// page, visible.
TEST_F(StoryMessageTest, AfterAMovieTheNextMessageIsTypedOverTheRebuiltWindow) {
  ASSERT_TRUE(StartSound());
  Run("TextMode 2\nTextOption autopagefeed on\nOpenTextWindow\nMessage \"AAAA\"\nPlayMovie 1\nMessage \"BB\"");
  ASSERT_EQ(FrameOfMark(40), 0);
  ASSERT_EQ(WaitState(), 3u);
  Click();
  auto lines = [] {
    std::vector<i32> counts;
    if (TextWindow* w = GetTextWindowWork(GetTextWindowTask()))
      for (const LineBox& box : w->GetText().GetTextField().GetLineBoxes()) counts.push_back(box.count);
    return counts;
  };
  // Frames until the message after the movie has started typing.
  bool typing = false;
  for (int f = 0; f < 10 && !typing; ++f) {
    ASSERT_TRUE(StepFrame());
    typing = m_screens.movies == 1 && m_pack->text.GetCount() == 1 && !TextWindowIsTextComplete(GetTextWindowTask());
  }
  ASSERT_TRUE(typing) << "the message after the movie did not start typing";
  GameTask* task = GetTextWindowTask();
  ASSERT_NE(task, nullptr);
  TextWindow* w = GetTextWindowWork(task);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(TextWindowIsShown(task));
  ASSERT_NE(w->GetText().GetTask(), nullptr);
  EXPECT_TRUE(w->GetText().GetTask()->IsVisible()) << "the window is shown but its text is not";
  // The page from before the movie, the empty line after it, the new text.
  const std::vector<i32> shown = lines();
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.front(), 4);
  EXPECT_EQ(shown.back(), 2);
  EXPECT_EQ(FrameOfMark(40), 0);
  EXPECT_TRUE(TextWindowIsTextComplete(GetTextWindowTask()));
  EXPECT_EQ(WaitState(), 3u);
}

}  // namespace
