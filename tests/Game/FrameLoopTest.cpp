#include <gtest/gtest.h>

#include "Game/MainFrame.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskStartup.h"
#include "Game/TaskUtility.h"
#include "Platform/Clock.h"
#include "support/TaskTestKit.h"

namespace {

int g_closeRequests = 0;

TEST(FrameLoopTest, FramesRunThroughTheControlerWithTheLogoAsRoot) {
  SystemInf::ResetDefaults();
  plat::SetVirtualTime(100);
  ResetFrameDriver();
  ASSERT_EQ(StartTaskSystem(GetStandInCompositor(), GetStandInGuiControls(), GetStandInWidgetRoot()), 0u);
  EnterLogo();
  TraceRecorder traces;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(MainFrame());
  EXPECT_EQ(traces.Count("Logo : "), 1u);
  EXPECT_EQ(GetTaskControler()->GetExecutedCount(), 2u);  // the root and the placeholder painter
  EXPECT_EQ(plat::GetTickMs(), 100u + 5 * 33);  // paced by the default 33 ms frame
  EXPECT_EQ(GetPresentedFrameCount(), 0u);      // the stand-in compositor never changes

  // The base root ending fails the frame; the default abort asks the loop to close.
  SetMainWindowCloseRequest([] { ++g_closeRequests; });
  GetRootTask()->SetAction([](GameTask* t) -> i32 {
    t->SetFlags(0);
    return 0;
  }, 0);
  EXPECT_FALSE(MainFrame());
  EXPECT_EQ(g_closeRequests, 1);
  SetMainWindowCloseRequest(nullptr);
  StopTaskSystem();
  EXPECT_EQ(GetTaskControler(), nullptr);
  EXPECT_FALSE(MainFrame());  // no controller: the frame fails
  ResetLiveSettings();
}

TEST(FrameLoopTest, StartRefusesMissingPeers) {
  EXPECT_EQ(StartTaskSystem(nullptr, GetStandInGuiControls(), GetStandInWidgetRoot()), kStartControlerInit);
  EXPECT_EQ(GetTaskControler(), nullptr);
}

}  // namespace
