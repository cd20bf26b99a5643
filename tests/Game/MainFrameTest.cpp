#include <gtest/gtest.h>

#include "Game/AppMode.h"
#include "Game/FrameClock.h"
#include "Game/MainFrame.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibDx/DD.h"
#include "Platform/Clock.h"
#include "Platform/UserActivity.h"
#include "Platform/Window.h"
#include "support/TaskTestKit.h"

namespace {

u32 g_workMs = 0;  // virtual time each frame's root action spends
u32 g_held = 0;
u32 g_pressed = 0;
bool g_focused = true;
bool g_menuOverPicture = false;
bool g_moved = false;
int g_keepAlives = 0;
int g_presents = 0;
int g_aborts = 0;

i32 Work(GameTask*) {
  plat::AdvanceVirtualTime(g_workMs);
  return 0;
}

class TestInput : public FrameInput {
 public:
  bool Update(bool, u8) override { return g_moved; }
  u32 HeldWord() override { return g_held; }
  u32 PressedWord() override { return g_pressed; }
  void EndFrame(u32) override {}
};
class TestWindow : public FrameWindow {
 public:
  bool IsFocused() override { return g_focused; }
  bool IsActive() override { return g_focused; }
  bool IsMenuShownOverPicture() override { return g_menuOverPicture; }
};
class TestKeepAlive : public PadKeepAlive {
 public:
  void Send() override { ++g_keepAlives; }
};
class TestPresenter : public FramePresenter {
 public:
  void Present() override { ++g_presents; }
};
class TestControl : public WindowControl {
 public:
  void Abort() override { ++g_aborts; }
  void Close(plat::WindowHandle) override {}
};

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sys.initialised);
    sys.controler.GetRootTask()->SetAction(Work, 0);
    g_workMs = 0;
    g_held = g_pressed = 0;
    g_focused = true;
    g_menuOverPicture = false;
    g_keepAlives = g_presents = g_aborts = 0;
    g_moved = false;
    FrameDriverState& frame = FrameDriver();
    frame.input.Set(&input);
    frame.window.Set(&window);
    frame.keepAlive.Set(&keepAlive);
    frame.presenter.Set(&presenter);
    frame.control.Set(&control);
    plat::SetVirtualTime(5'000'000);
  }
  // Virtual milliseconds one frame takes.
  u32 TimedFrame() {
    u32 before = plat::GetTickMs();
    EXPECT_TRUE(MainFrame());
    return plat::GetTickMs() - before;
  }

  TestInput input;
  TestWindow window;
  TestKeepAlive keepAlive;
  TestPresenter presenter;
  TestControl control;
  TaskSystem sys;
};

TEST_F(MainFrameTest, FirstFrameStartsFromNowAndLongFramesAreClamped) {
  const FrameClock& clock = GetFrameClock();
  g_workMs = 250;
  EXPECT_TRUE(MainFrame());
  EXPECT_EQ(clock.elapsed, 0u);  // not the 5,000,000 ms since the clock's origin
  EXPECT_EQ(clock.totalElapsed, 0u);
  EXPECT_TRUE(MainFrame());
  EXPECT_EQ(clock.elapsed, 251u);  // the work and the yield's millisecond of the virtual clock
  EXPECT_EQ(clock.clampedElapsed, 100u);
  EXPECT_EQ(GetFrameElapsed(), 100u);
  EXPECT_EQ(clock.totalElapsed, 251u);
  EXPECT_EQ(clock.totalClamped, 100u);
}

TEST_F(MainFrameTest, ZeroLengthFrameCountsInTheNextOne) {
  FrameClock clock{};
  plat::SetVirtualTime(1000);
  clock.Start();
  clock.Tick();  // frame 1 measures nothing
  EXPECT_EQ(clock.lastTick, 1000u);
  plat::AdvanceVirtualTime(40);
  clock.previousFrameEnd = plat::GetTickMs();  // frame 1 ended at 1040
  EXPECT_EQ(clock.Tick(), 1040u);
  EXPECT_EQ(clock.elapsed, 40u);
  EXPECT_EQ(clock.lastTick, 1040u);
  clock.Tick();  // frame 2 "ended" before it started: 0 ms
  EXPECT_EQ(clock.elapsed, 0u);
  EXPECT_EQ(clock.lastTick, 1040u);
  plat::AdvanceVirtualTime(30);
  clock.previousFrameEnd = plat::GetTickMs();
  clock.Tick();
  EXPECT_EQ(clock.elapsed, 30u);
  EXPECT_EQ(clock.totalElapsed, 70u);
  clock.SetFrameTime(0);
  EXPECT_EQ(clock.clampedElapsed, 0u);
}

TEST_F(MainFrameTest, FramesArePacedByTheFrameTimeSetting) {
  struct Case {
    u8 choice;
    u32 work;
    bool skip;
    u32 held;
    u32 frameMs;
  };
  const Case cases[] = {
      {0, 5, false, 0, 66}, {1, 5, false, 0, 33}, {2, 5, false, 0, 16}, {3, 0, false, 0, 1},
      {3, 5, false, 0, 6},  // unlimited: only a yield (1 ms of the virtual clock) once a millisecond is spent
      {0, 40, false, 0, 66}, {2, 20, false, 0, 21},
      {0, 5, true, 0, 6},    // skip mode never sleeps, it yields
      {1, 5, false, kFastForwardButton, 6},
  };
  for (const Case& c : cases) {
    ResetFrameDriver();
    GetSystemInf().SetFrameRateIndex(c.choice);
    SetSkipMode(c.skip);
    g_held = c.held;
    g_workMs = c.work;
    TimedFrame();  // the first frame starts the clock
    EXPECT_EQ(TimedFrame(), c.frameMs) << int(c.choice) << " work " << c.work;
    EXPECT_EQ(TimedFrame(), c.frameMs) << int(c.choice) << " work " << c.work;
  }
}

TEST_F(MainFrameTest, HeldPadButtonSendsKeepAliveAtOnceThenOncePerSecond) {
  g_workMs = 0;
  GetSystemInf().SetFrameRateIndex(0);  // 66 ms frames
  MainFrame();
  g_held = 0x10;
  g_pressed = 0x10;
  MainFrame();
  EXPECT_EQ(g_keepAlives, 1);
  g_pressed = 0;
  for (int i = 0; i < 14; ++i) MainFrame();  // 924 ms held
  EXPECT_EQ(g_keepAlives, 1);
  for (int i = 0; i < 2; ++i) MainFrame();
  EXPECT_EQ(g_keepAlives, 2);
  g_focused = false;
  g_pressed = 0x10;
  for (int i = 0; i < 20; ++i) MainFrame();
  EXPECT_EQ(g_keepAlives, 2);
}

TEST_F(MainFrameTest, PadKeepAliveReachesThePlatformAsUserActivity) {
  UserActivityKeepAlive real;
  FrameDriver().keepAlive.Set(&real);
  GetSystemInf().SetFrameRateIndex(0);  // 66 ms frames
  MainFrame();
  for (int i = 0; i < 10; ++i) MainFrame();
  EXPECT_TRUE(plat::GetUserActivityReports().empty()) << "no input, nothing reported";

  // A press reports at once, in its own frame.
  const u32 pressedAt = plat::GetTickMs();
  g_held = g_pressed = 0x80;
  MainFrame();
  std::vector<u32> reports = plat::GetUserActivityReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_LT(reports[0] - pressedAt, 66u);

  // Held for 5 s: once a second, never sooner, never much later.
  g_pressed = 0;
  while (plat::GetTickMs() - pressedAt < 5000) MainFrame();
  reports = plat::GetUserActivityReports();
  ASSERT_EQ(reports.size(), 5u);
  for (size_t i = 1; i < reports.size(); ++i) {
    EXPECT_GE(reports[i] - reports[i - 1], 1000u);
    EXPECT_LE(reports[i] - reports[i - 1], 1000u + 66u);
  }

  // A second press within the second reports at once again.
  g_pressed = 0x80;
  MainFrame();
  EXPECT_EQ(plat::GetUserActivityReports().size(), 6u);

  // Without the focus nothing is reported, pressed or held.
  g_focused = false;
  for (int i = 0; i < 40; ++i) MainFrame();
  EXPECT_EQ(plat::GetUserActivityReports().size(), 6u);
}

TEST_F(MainFrameTest, TheMenuBarOverTheFullScreenPictureIsBroughtToTheFrontEachFrame) {
  ASSERT_TRUE(CDD::Init(nullptr));
  MainFrame();
  MainFrame();
  EXPECT_EQ(plat::GetDesktopSurfaceFlipCount(), 0u);
  g_menuOverPicture = true;
  for (int i = 0; i < 3; ++i) MainFrame();
  EXPECT_EQ(plat::GetDesktopSurfaceFlipCount(), 3u);
  g_menuOverPicture = false;
  MainFrame();
  EXPECT_EQ(plat::GetDesktopSurfaceFlipCount(), 3u);
  // A message box of the drawing device is shown in front of the picture as well.
  CDD::MsgBox(nullptr, plat::MB_OK, "c", "%s", "t");
  EXPECT_EQ(plat::GetDesktopSurfaceFlipCount(), 4u);
  // Without a device there is nothing to flip.
  CDD::ReleaseDevice();
  EXPECT_TRUE(CDD::FlipGDI());
  EXPECT_EQ(plat::GetDesktopSurfaceFlipCount(), 4u);
}

TEST_F(MainFrameTest, PresentsOnUpdatesOrOncePerSecond) {
  GetSystemInf().SetFrameRateIndex(1);  // 33 ms
  for (int i = 0; i < 32; ++i) MainFrame();  // 0 + 31 x 33 ms without changes
  EXPECT_EQ(g_presents, 0);
  MainFrame();
  EXPECT_EQ(g_presents, 1);
  EXPECT_EQ(GetPresentedFrameCount(), 1u);
  sys.compositor.hasUpdates = true;
  MainFrame();
  MainFrame();
  EXPECT_EQ(g_presents, 3);
  sys.compositor.hasUpdates = false;
  MainFrame();
  EXPECT_EQ(g_presents, 3);
  RequestFullPresent();
  MainFrame();
  EXPECT_EQ(g_presents, 4);
}

TEST_F(MainFrameTest, MouseModeFollowsTheHeldButtons) {
  struct Case {
    bool moved;
    u32 held;
    u32 mouseMode;
  };
  // A moved pointer sets the flag, mouse buttons set it, other buttons clear
  // it; 0x200 alone leaves it as the pointer set it.
  const Case cases[] = {{false, 0x01, 1}, {false, 0x10, 0}, {false, 0x02, 1}, {false, 0x200, 0},
                        {true, 0x200, 1},  {true, 0x00, 1},  {true, 0x10, 0},  {false, 0x00, 0}};
  for (const Case& c : cases) {
    g_moved = c.moved;
    g_held = c.held;
    MainFrame();
    EXPECT_EQ(GetMouseMode(), c.mouseMode) << c.moved << " " << c.held;
  }
}

TEST_F(MainFrameTest, FailedControlerFrameAbortsTheMainWindow) {
  sys.controler.GetRootTask()->SetAction([](GameTask*) -> i32 { return 1; }, 0);
  EXPECT_FALSE(MainFrame());
  EXPECT_EQ(g_aborts, 1);
  EXPECT_EQ(g_presents, 0);
}

TEST(FrameRateMeterTest, CountsFramesPerSecond) {
  FrameRateMeter meter{};
  plat::SetVirtualTime(10'000);
  meter.Reset();
  meter.sampleTime = 10'000;
  for (int i = 0; i < 30; ++i) {
    plat::AdvanceVirtualTime(50);
    meter.Count();
  }
  EXPECT_EQ(meter.frameCount, 30u);
  EXPECT_EQ(meter.framesPerSecond, 20u);  // sampled after 20 frames of 50 ms
  EXPECT_EQ(meter.sampleCount, 20u);
}

}  // namespace
