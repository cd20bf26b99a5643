// The System a test installs: a fresh one has none of the old one's state,
// and the clock's ticks wrap safely.
#include "Platform/System.h"

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/GamePad.h"
#include "Platform/Headless/HeadlessSystem.h"
#include "Platform/Headless/ScriptedPads.h"
#include "Platform/Instance.h"
#include "Platform/MessageBox.h"
#include "Platform/Surface.h"
#include "Platform/UserActivity.h"
#include "Platform/Window.h"
#include "support/TempDir.h"

namespace {

intptr_t CountingProc(plat::WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

plat::WindowHandle OpenWindow() {
  plat::WindowDesc desc;
  desc.proc = CountingProc;
  return plat::CreateMainWindow(desc);
}

class SystemTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::InstallHeadlessSystem(); }
  void TearDown() override { plat::ReleaseSystem(); }
};

TEST_F(SystemTest, AFreshSystemHasNoneOfTheOldOnesState) {
  plat::System& old = plat::Sys();
  old.SetDisplayLayout(plat::PixelLayout::Rgb555);
  old.SetPitchPadding(8);
  old.SetRestoreFailure(true);
  plat::SetVirtualTime(5000);
  plat::PostMessage(nullptr, plat::WM_APP, 1, 2);
  plat::WindowHandle window = OpenWindow();
  ASSERT_TRUE(plat::IsWindow(window));

  plat::HeadlessOptions options;
  options.startTime = 100;
  plat::System& fresh = plat::InstallHeadlessSystem(options);
  EXPECT_EQ(&plat::Sys(), &fresh);
  EXPECT_EQ(fresh.Kind(), plat::BackendKind::Headless);
  EXPECT_EQ(fresh.DisplayLayout(), plat::PixelLayout::Bgrx32);
  EXPECT_EQ(fresh.PitchPadding(), 0u);
  EXPECT_FALSE(fresh.RestoreFails());
  EXPECT_EQ(plat::GetTickMs(), 100u);
  EXPECT_FALSE(plat::IsWindow(window));
  plat::Message m;
  EXPECT_FALSE(plat::PeekMessage(m));
}

// The execution state holds until changed and starts over with each System;
// the scripted pads tell how many of their handles are open and acquired.
TEST_F(SystemTest, TheExecutionStateAndThePadHandlesAreReadBack) {
  EXPECT_EQ(plat::GetExecutionStateCount(), 0u);
  EXPECT_FALSE(plat::IsDisplayRequired());
  for (bool display : {true, true, false}) plat::SetExecutionState(display);
  EXPECT_EQ(plat::GetExecutionStateCount(), 3u);
  EXPECT_FALSE(plat::IsDisplayRequired());
  plat::SetExecutionState(true);
  EXPECT_TRUE(plat::IsDisplayRequired());

  const int raw = plat::headless::AttachScriptedPad("pad");
  std::unique_ptr<plat::PadDevice> a = plat::GetPadSystem().Open(raw), b = plat::GetPadSystem().Open(raw);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->Acquire(), plat::PadResult::Ok);
  EXPECT_EQ(plat::headless::DescribeScriptedPads(), "pad 1 handles 2 acquired 1\n");
  a->Unacquire();
  b.reset();
  EXPECT_EQ(plat::headless::DescribeScriptedPads(), "pad 1 handles 1 acquired 0\n");

  plat::InstallHeadlessSystem();
  EXPECT_EQ(plat::GetExecutionStateCount(), 0u);
  EXPECT_FALSE(plat::IsDisplayRequired());
  EXPECT_EQ(plat::headless::DescribeScriptedPads(), "");
}

TEST_F(SystemTest, OptionsSetTheDisplayOfNewSurfaces) {
  plat::HeadlessOptions options;
  options.display.layout = plat::PixelLayout::Bgr24;
  options.display.pitchPadding = 5;  // rounded up to 4 bytes
  plat::InstallHeadlessSystem(options);
  plat::Surface* s = plat::Surface::Create(3, 2, false);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Layout(), plat::PixelLayout::Bgr24);
  EXPECT_EQ(s->Pitch(), 12 + 8);
  s->Release();
}

// The captured screen matches the screen's bits after each draw, whether the
// draw converted the whole image or only its changed part, also when a new
// screen surface takes the old one's place.
TEST_F(SystemTest, TheCapturedScreenFollowsEveryDraw) {
  for (plat::PixelLayout layout : {plat::PixelLayout::Bgrx32, plat::PixelLayout::Rgb565}) {
    plat::Sys().SetDisplayLayout(layout);
    const uint32_t white = layout == plat::PixelLayout::Rgb565 ? 0xFFFFu : 0xFFFFFFu;
    for (int round = 0; round < 2; ++round) {
      plat::Surface* screen = plat::Surface::CreateScreen(round == 1);
      ASSERT_NE(screen, nullptr);
      // A new screen starts black, whatever the last one showed.
      const plat::PixelRect dot{10, 10, 12, 12};
      ASSERT_EQ(screen->Fill(&dot, white), plat::SurfaceResult::Ok);
      const plat::CapturedFrame& f = plat::GetLastFrame();
      ASSERT_EQ(f.rgb.size(), 800u * 600u);
      EXPECT_EQ(f.rgb[10 * 800 + 10], 0xFFFFFFu);
      EXPECT_EQ(f.rgb[0], 0u) << "round " << round;
      ASSERT_EQ(screen->Fill(nullptr, white), plat::SurfaceResult::Ok);
      const plat::PixelRect band{100, 200, 300, 260};
      ASSERT_EQ(screen->Fill(&band, 0), plat::SurfaceResult::Ok);
      EXPECT_EQ(f.rgb[230 * 800 + 150], 0u);
      EXPECT_EQ(f.rgb[199 * 800 + 150], 0xFFFFFFu);
      EXPECT_EQ(f.rgb[599 * 800 + 799], 0xFFFFFFu);
      if (screen->HasBackBuffer()) {
        // A flip shows the back buffer whole (still black).
        ASSERT_EQ(screen->Flip(), plat::SurfaceResult::Ok);
        EXPECT_EQ(f.rgb[599 * 800 + 799], 0u);
        EXPECT_EQ(screen->Fill(&dot, white), plat::SurfaceResult::Ok);
        EXPECT_EQ(f.rgb[10 * 800 + 10], 0xFFFFFFu);
        EXPECT_EQ(f.rgb[230 * 800 + 150], 0u);
      }
      // The screen's bits, read back, are what was captured.
      uint8_t* bits = nullptr;
      int32_t pitch = 0;
      ASSERT_EQ(screen->Lock(nullptr, &bits, &pitch), plat::SurfaceResult::Ok);
      const bool white565 = layout == plat::PixelLayout::Rgb565;
      for (int32_t y = 0; y < 600; y += 7)
        for (int32_t x = 0; x < 800; x += 5) {
          const uint8_t* p = bits + y * pitch + x * (white565 ? 2 : 4);
          const bool lit = white565 ? (p[0] | p[1]) != 0 : (p[0] | p[1] | p[2]) != 0;
          ASSERT_EQ(f.rgb[static_cast<size_t>(y) * 800 + x] != 0, lit) << x << "," << y;
        }
      screen->Unlock();
      screen->Release();
    }
  }
}

// Every byte of the screen image reaches the capture as the layout reads
// it: each display layout, a whole image of varied pixels, then a part.
TEST_F(SystemTest, TheCaptureConvertsEveryLayoutExactly) {
  for (plat::PixelLayout layout : {plat::PixelLayout::Bgrx32, plat::PixelLayout::Bgr24, plat::PixelLayout::Rgb565,
                                   plat::PixelLayout::Rgb555}) {
    SCOPED_TRACE(static_cast<int>(layout));
    plat::Sys().SetDisplayLayout(layout);
    plat::Surface* screen = plat::Surface::CreateScreen(false);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->Layout(), layout);
    const uint32_t bytes = plat::LayoutBytes(layout);
    uint32_t seed = 12345;
    for (int pass = 0; pass < 2; ++pass) {
      uint8_t* bits = nullptr;
      int32_t pitch = 0;
      ASSERT_EQ(screen->Lock(nullptr, &bits, &pitch), plat::SurfaceResult::Ok);
      for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800 * static_cast<int32_t>(bytes); ++x) {
          seed = seed * 1103515245u + 12345u;
          bits[y * pitch + x] = static_cast<uint8_t>(seed >> 16);
        }
      ASSERT_EQ(screen->Unlock(), plat::SurfaceResult::Ok);
      // The second pass changes only a band, which alone is converted again.
      if (pass == 1) {
        const plat::PixelRect band{33, 101, 517, 230};
        ASSERT_EQ(screen->Fill(&band, 0x123456), plat::SurfaceResult::Ok);
      }
      ASSERT_EQ(screen->Lock(nullptr, &bits, &pitch), plat::SurfaceResult::Ok);
      const plat::CapturedFrame& f = plat::GetLastFrame();
      ASSERT_EQ(f.rgb.size(), 800u * 600u);
      for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x) {
          const uint32_t want = plat::PixelToRgb(layout, plat::ReadLayoutPixel(bits + y * pitch + x * bytes, bytes));
          ASSERT_EQ(f.rgb[static_cast<size_t>(y) * 800 + x], want) << x << "," << y << " pass " << pass;
        }
      // Unlocking after reading presents the same image again.
      ASSERT_EQ(screen->Unlock(), plat::SurfaceResult::Ok);
    }
    screen->Release();
  }
}

TEST_F(SystemTest, MessageBoxAnswersStartOverWithEachSystem) {
  testsupport::ScopedEnv env;
  env.Set("KELMAR_MSGBOX_ANSWERS", "no,cancel");
  EXPECT_EQ(plat::ShowMessageBox(nullptr, "a", "b", plat::MB_YESNOCANCEL), plat::IDNO);
  EXPECT_EQ(plat::ShowMessageBox(nullptr, "a", "b", plat::MB_YESNOCANCEL), plat::IDCANCEL);
  EXPECT_EQ(plat::ShowMessageBox(nullptr, "a", "b", plat::MB_YESNOCANCEL), plat::IDYES);  // the default button
  plat::InstallHeadlessSystem();
  EXPECT_EQ(plat::ShowMessageBox(nullptr, "a", "b", plat::MB_YESNOCANCEL), plat::IDNO);
}

TEST_F(SystemTest, ReleasedSystemIsRebuiltOnNextUse) {
  plat::SetVirtualTime(777);
  plat::ReleaseSystem();
  EXPECT_FALSE(plat::HasSystem());
  EXPECT_EQ(plat::GetTickMs(), 0u);  // a new headless clock
  EXPECT_TRUE(plat::HasSystem());
}

int g_built = 0;
std::unique_ptr<plat::System> CountingFactory() {
  ++g_built;
  return plat::CreateHeadlessSystem();
}

TEST_F(SystemTest, InitBackendChoosesOnceAndReplacesOnlyAStandIn) {
  testsupport::ScopedEnv env;
  env.Set("KELMAR_PLATFORM", "headless");
  plat::RegisterSystemFactory(plat::BackendKind::Headless, CountingFactory);
  g_built = 0;
  // A System built on first use stands in until the program chooses.
  plat::ReleaseSystem();
  plat::SetVirtualTime(5);
  EXPECT_EQ(g_built, 1);
  ASSERT_TRUE(plat::InitBackend());
  EXPECT_EQ(g_built, 2);
  EXPECT_EQ(plat::GetTickMs(), 0u);
  // Chosen: later calls keep it.
  plat::SetVirtualTime(9);
  ASSERT_TRUE(plat::InitBackend());
  EXPECT_EQ(g_built, 2);
  EXPECT_EQ(plat::GetTickMs(), 9u);
  // An installed System is kept as well.
  plat::InstallHeadlessSystem();
  ASSERT_TRUE(plat::InitBackend());
  EXPECT_EQ(g_built, 2);
  plat::RegisterSystemFactory(plat::BackendKind::Headless, nullptr);  // the backend's own factory again
}

TEST_F(SystemTest, ABackendTheProgramLacksCannotBeChosen) {
  testsupport::ScopedEnv env;
  env.Set("KELMAR_PLATFORM", "desktop");
  EXPECT_EQ(plat::SelectedBackendKind(), plat::BackendKind::Desktop);
  plat::ReleaseSystem();
  EXPECT_FALSE(plat::InitBackend());  // these tests link no desktop backend
  EXPECT_FALSE(plat::HasSystem());
  env.Unset("KELMAR_PLATFORM");
  EXPECT_EQ(plat::SelectedBackendKind(), plat::BackendKind::Headless);
  EXPECT_TRUE(plat::InitBackend());
  EXPECT_EQ(plat::GetBackendKind(), plat::BackendKind::Headless);
}

TEST_F(SystemTest, TicksWrapSafely) {
  EXPECT_EQ(plat::TickDiff(5u, 0xFFFFFFFBu), 10u);
  EXPECT_EQ(plat::TickDiff(0x80000000u, 0x7FFFFFFFu), 1u);
  plat::SetVirtualTime(0xFFFFFFF0u);
  const uint32_t start = plat::GetTickMs();
  plat::AdvanceVirtualTime(0x20);
  EXPECT_EQ(plat::GetTickMs(), 0x10u);
  EXPECT_EQ(plat::TickDiff(plat::GetTickMs(), start), 0x20u);
  plat::SleepMs(0x10);  // the headless clock moves by sleeping
  EXPECT_EQ(plat::TickDiff(plat::GetTickMs(), start), 0x30u);
  plat::SleepMs(0);  // a yield still lets time pass, or a loop of yields would never see its timers
  EXPECT_EQ(plat::TickDiff(plat::GetTickMs(), start), 0x31u);
}

TEST_F(SystemTest, WindowTimersFireAcrossTheWrap) {
  plat::SetVirtualTime(0xFFFFFF00u);
  plat::WindowHandle window = OpenWindow();
  ASSERT_TRUE(plat::SetTimer(window, 7, 0x200));
  auto timerDue = [] {
    plat::Message m;
    bool fired = false;
    while (plat::PeekMessage(m)) {
      fired |= m.message == plat::WM_TIMER && m.wParam == 7;
      plat::DispatchMessage(m);
    }
    return fired;
  };
  plat::AdvanceVirtualTime(0x1FF);  // 0x000000FF: one short of the period
  EXPECT_FALSE(timerDue());
  plat::AdvanceVirtualTime(1);
  EXPECT_TRUE(timerDue());
  plat::AdvanceVirtualTime(0x100);
  EXPECT_FALSE(timerDue());
  plat::AdvanceVirtualTime(0x100);
  EXPECT_TRUE(timerDue());
}

class InstanceTest : public SystemTest {
 protected:
  void SetUp() override {
    env.Set("XDG_RUNTIME_DIR", dir.path());
    SystemTest::SetUp();
  }
  testsupport::TempDir dir;
  testsupport::ScopedEnv env;
};

TEST_F(InstanceTest, OneHolderAtATimeAndASecondStartRaisesTheFirst) {
  int raises = 0;
  plat::Sys().SetRaiseRequestHandler([&raises] { ++raises; });
  ASSERT_TRUE(plat::TryAcquireSingleInstance("Kelmar"));
  EXPECT_TRUE(plat::HoldsSingleInstance());
  EXPECT_TRUE(plat::TryAcquireSingleInstance("Kelmar"));  // held already: at once
  EXPECT_GE(plat::RaiseRequestFd(), 0);

  // A second start (another System, as another process would be).
  std::unique_ptr<plat::System> first = plat::SwapSystem(plat::CreateHeadlessSystem());
  EXPECT_FALSE(plat::TryAcquireSingleInstance("Kelmar"));
  EXPECT_FALSE(plat::HoldsSingleInstance());
  EXPECT_FALSE(plat::AcquireSingleInstance("Kelmar"));  // and asks the first to show itself
  EXPECT_TRUE(plat::TryAcquireSingleInstance("Other game"));
  plat::ReleaseSingleInstance();

  std::unique_ptr<plat::System> second = plat::SwapSystem(std::move(first));
  EXPECT_EQ(raises, 0);
  plat::PollRaiseRequests();
  EXPECT_EQ(raises, 1);
  plat::PollRaiseRequests();
  EXPECT_EQ(raises, 1);

  // Released, the lock goes to the next start; dropping a System releases it too.
  plat::ReleaseSingleInstance();
  EXPECT_FALSE(plat::HoldsSingleInstance());
  EXPECT_FALSE(plat::SendRaiseRequest("Kelmar"));  // nobody listens any more
  plat::SwapSystem(std::move(second)).reset();
  ASSERT_TRUE(plat::TryAcquireSingleInstance("Kelmar"));
  plat::InstallHeadlessSystem();
  EXPECT_TRUE(plat::TryAcquireSingleInstance("Kelmar"));
}

}  // namespace
