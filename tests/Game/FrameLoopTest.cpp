/*
 * Drives MainFrame with a started task system and replaces the root task's action to see what one
 * frame does: it runs the root, advances virtual time, and aborts the window control when the
 * frame fails. Starting with a null compositor must leave no controller behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/MainFrame.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskStartup.h"
#include "Game/TaskUtility.h"
#include "Platform/Clock.h"
#include "support/TaskTestKit.h"

namespace {

class CountingControl : public WindowControl {
 public:
  void Abort() override { ++aborts; }
  void Close(plat::WindowHandle) override {}
  int aborts = 0;
};

TEST(FrameLoopTest, FramesRunThroughTheControlerFromTheRootsFirstAction) {
  SystemInf::ResetDefaults();
  plat::SetVirtualTime(100);
  ASSERT_EQ(StartTaskSystem(GetStandInCompositor(), GetStandInGuiControls(), GetStandInWidgetRoot()), 0u);
  // The action is a plain function pointer, so its lambda cannot capture; the counter is static
  // and reset by hand.
  static int runs;
  runs = 0;
  GetRootTask()->SetAction([](GameTask*) -> i32 {
    ++runs;
    return 0;
  }, 0);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(MainFrame());
  EXPECT_EQ(runs, 5);
  // The count covers the latest frame, not the total: it is 1 after five frames.
  EXPECT_EQ(GetTaskControler()->GetExecutedCount(), 1u);
  EXPECT_EQ(plat::GetTickMs(), 100u + 5 * 33);  // paced by the default 33 ms frame
  EXPECT_EQ(GetPresentedFrameCount(), 0u);      // the stand-in compositor never changes

  // The base root ending fails the frame, which aborts the main window.
  CountingControl control;
  FrameDriver().control.Set(&control);
  GetRootTask()->SetAction([](GameTask* t) -> i32 {
    // Clearing the flags is how the root reports its end, so returning 0 does not keep the frame
    // alive.
    t->SetFlags(0);
    return 0;
  }, 0);
  EXPECT_FALSE(MainFrame());
  EXPECT_EQ(control.aborts, 1);
  StopTaskSystem();
  EXPECT_EQ(GetTaskControler(), nullptr);
  EXPECT_FALSE(MainFrame());  // no controller: the frame fails
  EXPECT_EQ(control.aborts, 2);
}

TEST(FrameLoopTest, StartRefusesMissingPeers) {
  EXPECT_EQ(StartTaskSystem(nullptr, GetStandInGuiControls(), GetStandInWidgetRoot()), kStartControlerInit);
  EXPECT_EQ(GetTaskControler(), nullptr);
}

}  // namespace
