#include "Game/MessageLoop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "Game/AppGlobals.h"

namespace {

int g_frames = 0;
int g_quitAfter = 0;
std::vector<uint32_t> g_handled;

bool CountingFrame() {
  if (++g_frames == g_quitAfter) plat::PostQuitMessage(7);
  return true;
}

intptr_t Recorder(const plat::Message& m) {
  g_handled.push_back(m.message);
  if (m.message == plat::WM_APP + 9) plat::PostQuitMessage(0);
  return 0;
}

bool SwallowAppFive(const plat::Message& m) { return m.message == plat::WM_APP + 5; }

class MessageLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ResetMessageQueue();
    g_frames = 0;
    g_quitAfter = 0;
    g_handled.clear();
    SetFrameFunction(CountingFrame);
    SetMessageHandler(Recorder);
    SetAcceleratorFunction(nullptr);
  }
  void TearDown() override {
    SetFrameFunction(nullptr);
    SetMessageHandler(nullptr);
    SetAcceleratorFunction(nullptr);
    FrameGate = 0;
  }
};

TEST_F(MessageLoopTest, FramesRunWhileAllFourGateBitsAreSet) {
  FrameGate = kGateAll;
  g_quitAfter = 3;
  EXPECT_EQ(RunMessageLoop(), 7);
  EXPECT_EQ(g_frames, 3);
}

TEST_F(MessageLoopTest, AnyMissingGateBitStopsFramesButNotMessages) {
  for (u32 missing : {kGateInitialised, kGateColourDepth, kGateNoModeSwitch, kGateWindowUsable}) {
    plat::ResetMessageQueue();
    g_frames = 0;
    g_handled.clear();
    FrameGate = kGateAll & ~missing;
    std::thread poster([] {
      ::usleep(30 * 1000);
      plat::PostMessage(nullptr, plat::WM_APP + 1, 0, 0);
      plat::PostMessage(nullptr, plat::WM_APP + 9, 0, 0);
    });
    EXPECT_EQ(RunMessageLoop(), 0);
    poster.join();
    EXPECT_EQ(g_frames, 0) << missing;
    EXPECT_EQ(g_handled, (std::vector<uint32_t>{plat::WM_APP + 1, plat::WM_APP + 9}));
  }
}

TEST_F(MessageLoopTest, MessagesGoBeforeFramesAndAcceleratorsBeforeDispatch) {
  FrameGate = kGateAll;
  g_quitAfter = 1;
  SetAcceleratorFunction(SwallowAppFive);
  plat::PostMessage(nullptr, plat::WM_APP + 5, 0, 0);
  plat::PostMessage(nullptr, plat::WM_APP + 6, 0, 0);
  EXPECT_EQ(RunMessageLoop(), 7);
  EXPECT_EQ(g_handled, (std::vector<uint32_t>{plat::WM_APP + 6}));
  EXPECT_EQ(g_frames, 1);
}

TEST_F(MessageLoopTest, DefaultHandlerTurnsACloseRequestIntoAnOrderlyQuit) {
  SetMessageHandler(nullptr);
  FrameGate = kGateAll;
  plat::PostMessage(nullptr, plat::WM_CLOSE, 0, 0);
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_EQ(FrameGate, 0u);  // shut-down closed the gate
  EXPECT_EQ(g_frames, 0);
}

}  // namespace
