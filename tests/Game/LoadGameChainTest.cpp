// Slots saved at the story's waits and loaded through the chained load
// actions, as the load screen hands them to the scenario task.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StoryMessageFixture.h"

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

}  // namespace
