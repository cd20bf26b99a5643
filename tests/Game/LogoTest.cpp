// The logo's first step without a stage: fast-forward in the very first
// frame skips the sequence before it fades, speaks or opens the draw gate.
#include <gtest/gtest.h>

#include "Game/Game/Logo/Logo.h"
#include "Game/Game/Title/GameTitleAction.h"
#include "LibGame/InputPlus.h"
#include "support/TaskTestKit.h"

namespace {

TEST(LogoTest, FastForwardInTheFirstFrameGoesStraightToTheTitle) {
  GameTask task;
  g_dwButtonPressed() = 0x200;
  TraceRecorder traces;
  EXPECT_EQ(Logo(&task), 0);
  EXPECT_EQ(task.GetAction(), &StartTitleFromLogo);
  EXPECT_EQ(task.GetWork(), nullptr);  // no work made, nothing to speak
  EXPECT_FALSE(traces.Contains("Logo : start"));
}

TEST(LogoTest, WithoutAStageTheFirstFadeFailsTheStep) {
  // No display objects and no frame stack: the cross-fade cannot start.
  GameTask task;
  g_dwButtonPressed() = 0;
  TraceRecorder traces;
  EXPECT_EQ(Logo(&task), -1);
  EXPECT_TRUE(traces.Contains("ETA_FAILED\n"));
  task.CallReleaseCallback();
}

}  // namespace
