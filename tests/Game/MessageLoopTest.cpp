/*
 * Runs the real message loop with a recording client and checks when frames run, who gets a
 * message first and how the loop ends. The client counts frames and notes handled messages in
 * file-wide variables that the fixture clears before each test. A loop returns only on a quit
 * message, so each test arranges one, and its exit code tells which path posted it: 7 from a
 * frame, 0 from a handled message or the program's shut-down, 3 from the window control.
 */
#include "Game/MessageLoop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "Game/AppGlobals.h"
#include "Game/AppInit.h"
#include "Game/MainFrame.h"

namespace {

int g_frames = 0;
// 0 means no frame quits: the counter is raised before it is compared, so the first value compared
// is 1.
int g_quitAfter = 0;
std::vector<uint32_t> g_handled;

// Counts frames, records what it handles and swallows WM_APP + 5 as an
// accelerator when asked to.
class RecordingClient : public LoopClient {
 public:
  bool Frame() override {
    if (++g_frames == g_quitAfter) plat::PostQuitMessage(7);
    return true;
  }
  bool TranslateAccelerator(const plat::Message& m) override { return swallowAppFive && m.message == plat::WM_APP + 5; }
  // WM_APP + 9 is the way out for tests whose closed gate lets no frame run.
  intptr_t Handle(const plat::Message& m) override {
    g_handled.push_back(m.message);
    if (m.message == plat::WM_APP + 9) plat::PostQuitMessage(0);
    return 0;
  }
  void Enter() override {}
  bool swallowAppFive = false;
};

class MessageLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_frames = 0;
    g_quitAfter = 0;
    g_handled.clear();
    GetLoopClient().Set(&client);
  }
  RecordingClient client;
};

TEST_F(MessageLoopTest, FramesRunWhileAllFourGateBitsAreSet) {
  FrameGate() = kGateAll;
  g_quitAfter = 3;
  EXPECT_EQ(RunMessageLoop(), 7);
  EXPECT_EQ(g_frames, 3);
}

TEST_F(MessageLoopTest, AnyMissingGateBitStopsFramesButNotMessages) {
  for (u32 missing : {kGateInitialised, kGateColourDepth, kGateNoModeSwitch, kGateWindowUsable}) {
    // Each round starts with an empty queue, so nothing left from the round before can end this
    // loop early or show up in g_handled.
    plat::ResetMessageQueue();
    g_frames = 0;
    g_handled.clear();
    FrameGate() = kGateAll & ~missing;
    // Posting from another thread after 30 ms gives the loop time to run idle first, so the
    // messages have to reach a loop that has no frames to run.
    std::thread poster([] {
      ::usleep(30 * 1000);
      plat::PostMessage(nullptr, plat::WM_APP + 1, 0, 0);
      plat::PostMessage(nullptr, plat::WM_APP + 9, 0, 0);
    });
    EXPECT_EQ(RunMessageLoop(), 0);
    // A thread must be joined before its object goes out of scope, or the program is terminated.
    poster.join();
    EXPECT_EQ(g_frames, 0) << missing;
    EXPECT_EQ(g_handled, (std::vector<uint32_t>{plat::WM_APP + 1, plat::WM_APP + 9}));
  }
}

TEST_F(MessageLoopTest, MessagesGoBeforeFramesAndAcceleratorsBeforeDispatch) {
  FrameGate() = kGateAll;
  g_quitAfter = 1;
  client.swallowAppFive = true;
  plat::PostMessage(nullptr, plat::WM_APP + 5, 0, 0);
  plat::PostMessage(nullptr, plat::WM_APP + 6, 0, 0);
  EXPECT_EQ(RunMessageLoop(), 7);
  // WM_APP + 5 stops at the accelerator step and never reaches Handle; WM_APP + 6 passes it and is
  // recorded.
  EXPECT_EQ(g_handled, (std::vector<uint32_t>{plat::WM_APP + 6}));
  EXPECT_EQ(g_frames, 1);
}

TEST_F(MessageLoopTest, ProgramLoopTurnsACloseRequestIntoAnOrderlyQuit) {
  // Without a main window a close request is the shut-down itself.
  WireProgramPeers();
  FrameGate() = kGateAll;
  plat::PostMessage(nullptr, plat::WM_CLOSE, 0, 0);
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_EQ(FrameGate(), 0u);  // shut-down closed the gate
}

// Before the program's client is in place, a close request goes to the
// window control's shut-down.
TEST(PacingLoopClientTest, ACloseRequestGoesToTheWindowControl) {
  class ClosingControl : public WindowControl {
   public:
    void Abort() override {}
    void Close(plat::WindowHandle window) override {
      ++closes;
      closed = window;
      plat::PostQuitMessage(3);
    }
    int closes = 0;
    // Starts as a non-null dummy, so finding null afterwards proves that Close was really handed
    // null.
    plat::WindowHandle closed = reinterpret_cast<plat::WindowHandle>(1);
  } control;
  FrameDriver().control.Set(&control);
  plat::PostMessage(nullptr, plat::WM_CLOSE, 0, 0);
  EXPECT_EQ(RunMessageLoop(), 3);
  EXPECT_EQ(control.closes, 1);
  EXPECT_EQ(control.closed, nullptr);  // no main window yet
}

}  // namespace
