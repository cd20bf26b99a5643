/*
 * Drives a live main window through scripted messages and a virtual clock, then checks what it did
 * to the frame gate, display surfaces, cursor, input objects and menus. The base fixture opens one
 * window per test and stands in for the message loop: script text is queued, then drained through
 * the accelerator and dispatch steps before the call returns, so checks can follow at once.
 * Settings, gate and input are program-wide state, which is why set-up puts defaults in place
 * before the window is opened. A derived fixture adds an 800x600 picture and reads back the pixels
 * of the last frame presented.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Game/AppGlobals.h"
#include "Game/AppInit.h"
#include "Game/InputFeed.h"
#include "Game/MainWindow.h"
#include "Game/PngFrameDump.h"
#include "Game/SaveControl/KeyAssignInfo.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibGame/InputPlus.h"
#include "LibGame/WheelAccumulator.h"
#include "Platform/Clock.h"
#include "Platform/System.h"
#include "Platform/VirtualKey.h"
#include "support/MessageBoxLog.h"
#include "support/SettingsFileWriter.h"
#include "support/TempDir.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;

class MainWindowTest : public ::testing::Test {
 protected:
  // The order matters: defaults and the position (40, 30) must be stored before OpenMainWindow,
  // because tests expect the client area to start from them.
  void SetUp() override {
    plat::SetVirtualTime(1000);
    SystemInf::ResetDefaults();
    GetSystemInf().SetWindowPos(40, 30);
    // A destroyed window runs the program's shut-down.
    WireProgramPeers();
    // Three of the four gate bits are given here. The missing one, kGateWindowUsable, has to come
    // from opening the window and pumping its messages, which the first test sees as kGateAll.
    FrameGate() = kGateInitialised | kGateColourDepth | kGateNoModeSwitch;
    StartInput();
    // Zero means success. The assertion is fatal, so no test body runs against a window that
    // failed to open.
    ASSERT_EQ(OpenMainWindow(), 0u);
    window = MainWindow();
    Pump();
  }
  void TearDown() override {
    // Tests that close the window leave MainWindow() null, and then there is nothing left to
    // destroy.
    if (MainWindow()) plat::DestroyWindow(MainWindow());
  }
  // What the message loop does, until the queue is empty.
  void Pump() {
    plat::Message m;
    while (plat::PeekMessage(m)) {
      // WM_QUIT is only noted, not obeyed: messages queued behind it are still drained, and the
      // test can ask later whether it came.
      if (m.message == plat::WM_QUIT) {
        quit = true;
        continue;
      }
      // Accelerators look first and a message they take is not dispatched, so Alt+Enter works here
      // as it does in a running loop.
      if (!TranslateMainWindowAccelerator(m)) DispatchMainWindowMessage(m);
    }
  }
  // Queues and drains in one call, so the effects are visible on return. One text may hold several
  // events, separated by line breaks.
  void Script(const char* text) {
    plat::QueueWindowScript(window, text);
    Pump();
  }
  plat::WindowHandle window = nullptr;
  bool quit = false;
};

TEST_F(MainWindowTest, CreationOpensTheGateAndSetsUpTheWindowedDisplay) {
  EXPECT_EQ(FrameGate(), kGateAll);
  EXPECT_FALSE(plat::IsImeEnabled(window));
  EXPECT_TRUE(MainWindowActive());
  EXPECT_FALSE(plat::IsFullScreen(window));
  EXPECT_TRUE(plat::IsMenuBarVisible(window));
  EXPECT_EQ(DesktopBits(), 32u);
  EXPECT_EQ(DisplayFormat().redPos, 16);
  // Client area below the menu bar at the stored position.
  EXPECT_EQ(GetClientScreenRect().left, 40);
  EXPECT_EQ(GetClientScreenRect().top, 30 + plat::GetMenuBarHeight(window));
  // Windowed: an 800x600 off-screen back surface, a primary without chain.
  DDSurfaceDesc desc{};
  ASSERT_EQ(GetBackSurface().GetSurfaceDesc(&desc), DD_OK);
  EXPECT_EQ(desc.width, 800u);
  EXPECT_EQ(desc.height, 600u);
  EXPECT_EQ(desc.backBufferCount, 0u);
  int count = 0;
  const plat::MenuItem* items = GetMainMenuItems(&count);
  ASSERT_EQ(count, 5);
  EXPECT_EQ(items[0].command, kCommandSettings);
  EXPECT_EQ(items[1].command, kCommandScreenMode);
  // The entry without text still takes up an index, so reset and exit sit at 3 and 4 and the count
  // is 5.
  EXPECT_EQ(items[2].text, nullptr);
  EXPECT_EQ(items[3].command, kCommandReset);
  EXPECT_EQ(items[4].command, kCommandExit);
}

TEST_F(MainWindowTest, ActivationMinimisingAndDisplayChangesFollowTheGate) {
  Script("0 deactivate");
  EXPECT_FALSE(MainWindowActive());
  Script("0 activate");
  EXPECT_TRUE(MainWindowActive());

  Script("0 minimise");
  EXPECT_TRUE(plat::IsIconic(window));
  EXPECT_EQ(FrameGate() & kGateWindowUsable, 0u);
  EXPECT_FALSE(MainWindowActive());
  Script("0 restore");
  EXPECT_EQ(FrameGate(), kGateAll);
  EXPECT_TRUE(MainWindowActive());

  // Another colour depth closes the gate and minimises the game until the
  // depth is back.
  Script("0 display 16");
  EXPECT_EQ(FrameGate() & kGateColourDepth, 0u);
  EXPECT_TRUE(plat::IsIconic(window));
  // Restoring while the depth is wrong tells the player and minimises again.
  TempDir dir;
  ScopedEnv env;
  // The log is named only now, so the single box counted below belongs to the restore and not to
  // the depth change before it.
  env.Set("KELMAR_MSGBOX_LOG", dir / "boxes.txt");
  Script("0 restore");
  EXPECT_TRUE(plat::IsIconic(window));
  EXPECT_EQ(FrameGate() & kGateWindowUsable, 0u);
  auto boxes = testsupport::ReadMessageBoxLog(dir / "boxes.txt");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "32 ビットカラーにしてから実行して下さい。");
  EXPECT_EQ(boxes[0].caption, "情報");

  Script("0 display 32");
  // The depth bit returns while the window is still minimised; the whole gate opens only after the
  // restore that follows.
  EXPECT_EQ(FrameGate() & kGateColourDepth, kGateColourDepth);
  Script("0 restore");
  EXPECT_EQ(FrameGate(), kGateAll);
  // The display was set up again in the new depth's surfaces.
  EXPECT_NE(GetBackSurface().GetSurface(), nullptr);
}

TEST_F(MainWindowTest, AltEnterAndTheMenuCommandToggleFullScreen) {
  // 13 is the virtual key of Enter. With Alt it is taken in the accelerator step of Pump.
  Script("0 key 13 alt");
  EXPECT_TRUE(plat::IsFullScreen(window));
  EXPECT_FALSE(GetSystemInf().IsWindowMode());
  EXPECT_FALSE(plat::IsMenuBarVisible(window));
  EXPECT_EQ(FrameGate(), kGateAll);
  DDSurfaceDesc desc{};
  ASSERT_EQ(GetPrimarySurface().GetSurfaceDesc(&desc), DD_OK);
  EXPECT_EQ(desc.backBufferCount, 1u);

  // The pointer at the top edge shows the menu bar over the picture, away from it hides it.
  // The frame learns of it (it then brings the menu bar in front of the picture).
  EXPECT_FALSE(FrameDriver().window->IsMenuShownOverPicture());
  Script("0 move 400 5");
  EXPECT_TRUE(plat::IsMenuBarVisible(window));
  EXPECT_TRUE(FrameDriver().window->IsMenuShownOverPicture());
  Script("0 move 400 300");
  EXPECT_FALSE(plat::IsMenuBarVisible(window));
  EXPECT_FALSE(FrameDriver().window->IsMenuShownOverPicture());

  // Back to the window at the position it had (the placement is kept).
  Script("0 command 40001");
  // The same command enters and leaves full screen, so sending it now goes back to the window.
  EXPECT_TRUE(plat::IsFullScreen(window) == false);
  EXPECT_TRUE(GetSystemInf().IsWindowMode());
  EXPECT_EQ(GetSystemInf().GetWindowX(), 40);
  EXPECT_EQ(GetClientScreenRect().left, 40);

  // Alt+Enter while only full screen is possible does nothing; plain Enter is no accelerator.
  FullScreenOnly() = 1;
  Script("0 key 13 alt");
  EXPECT_FALSE(plat::IsFullScreen(window));
  // Put back before the plain Enter check: left at 1, it would block the switch by itself and the
  // check would prove nothing about Enter.
  FullScreenOnly() = 0;
  Script("0 key 13");
  EXPECT_FALSE(plat::IsFullScreen(window));
  // A minimised window ignores the toggle.
  Script("0 minimise");
  // Sent straight to the window instead of queued, so neither the accelerator step nor Pump is
  // involved.
  plat::SendMessage(window, kMessageScreenMode, 0, 0);
  EXPECT_FALSE(plat::IsFullScreen(window));
}

TEST_F(MainWindowTest, PauseAsksBeforeClosing) {
  TempDir dir;
  ScopedEnv env;
  // Answers are used up in order: the first Pause gets "no" and the window stays, the second gets
  // "yes" and it closes.
  env.Set("KELMAR_MSGBOX_ANSWERS", "no,yes");
  env.Set("KELMAR_MSGBOX_LOG", dir / "boxes.txt");
  Script("0 key 0x13");
  EXPECT_NE(MainWindow(), nullptr);
  EXPECT_FALSE(quit);
  Script("0 key 0x13");
  EXPECT_EQ(MainWindow(), nullptr);
  // The fixture still holds the old handle, so it can be asked about although MainWindow() is
  // already null.
  EXPECT_FALSE(plat::IsWindow(window));
  EXPECT_TRUE(quit);
  auto boxes = testsupport::ReadMessageBoxLog(dir / "boxes.txt");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "ゲームを終了します。\nよろしいですか？");
  EXPECT_EQ(boxes[0].style, plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2);
}

TEST_F(MainWindowTest, ACloseSignalEndsWithoutAsking) {
  // The request names no window, yet it must still bring the main window down and lead to WM_QUIT.
  plat::PostMessage(nullptr, plat::WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(MainWindow(), nullptr);
  EXPECT_TRUE(quit);
}

TEST_F(MainWindowTest, IdleCursorHidesOnTheTimerAndComesBackOnMovement) {
  GetSystemInf().SetCursorAutoHide(true);
  GetSystemInf().SetCursorHideDelay(1000);
  Script("0 move 100 100");
  EXPECT_TRUE(plat::IsCursorVisible(window));
  // Twelve steps of 100 ms make 1200 ms, past the 1000 ms delay. Pumping after each step lets the
  // timer messages be handled as time passes.
  for (int i = 0; i < 12; ++i) {
    plat::AdvanceVirtualTime(100);
    Pump();
  }
  EXPECT_FALSE(plat::IsCursorVisible(window));
  // A click makes the mouse busy again (movement does too, through the frame's position update).
  Script("0 down left\n0 up left");
  plat::AdvanceVirtualTime(100);
  Pump();
  EXPECT_TRUE(plat::IsCursorVisible(window));
  // Auto-hide off: it never hides.
  GetSystemInf().SetCursorAutoHide(false);
  // 1500 ms would be long enough to hide the cursor, so its staying visible is due to the setting
  // and not to too little time.
  for (int i = 0; i < 15; ++i) {
    plat::AdvanceVirtualTime(100);
    Pump();
  }
  EXPECT_TRUE(plat::IsCursorVisible(window));
}

TEST_F(MainWindowTest, MouseAndKeyMessagesReachTheInputObject) {
  Script("0 move 120 80\n0 down left\n0 keydown 0x41");
  // Messages are pumped first and the state is read between InputFrameBegin and InputFrameEnd; the
  // second round needs its own pair to see the releases.
  InputFrameBegin(true, 0);
  EXPECT_EQ(g_InputPlus().GetMouseX(), 120);
  EXPECT_EQ(g_InputPlus().GetMouseY(), 80);
  EXPECT_TRUE(g_InputPlus().IsKeyPressed(plat::VK_LBUTTON));
  EXPECT_TRUE(g_InputPlus().IsKeyDown(0x41));
  InputFrameEnd(16);
  Script("0 up left\n0 keyup 0x41\n0 dblclick left");
  InputFrameBegin(true, 0);
  EXPECT_EQ(g_InputPlus().GetDoubleClick() & 1u, 1u);
  EXPECT_FALSE(g_InputPlus().IsKeyDown(0x41));
  InputFrameEnd(16);
  Script("0 wheel -240");
  // One notch is 120 units, so -240 gives -2. The scroll line count is reported apart and is not
  // multiplied in.
  EXPECT_EQ(g_WheelAccumulator().GetWheelNotches(), -2);
  EXPECT_EQ(g_WheelAccumulator().GetScrollLines(), 3u);
}

TEST_F(MainWindowTest, PowerQueriesAreDeniedOnlyWhenSet) {
  EXPECT_NE(plat::SendMessage(window, plat::WM_POWERBROADCAST, plat::PBT_APMQUERYSUSPEND, 0), plat::BROADCAST_QUERY_DENY);
  // The setting has no setter: it comes from the settings file.
  TempDir folder;
  fixture::SettingsFileImage image = fixture::DefaultSettingsImage();
  // The assertion on IsDenySuspend below ties this index to the setting: if the field moved, the
  // test would stop there and not at a puzzling power reply.
  image.fields[47] = {1};
  ASSERT_TRUE(fixture::WriteBytes(folder / "KelmarSys.bin", fixture::BuildSettingsFile(image)));
  ASSERT_TRUE(SystemInf::ReadFile((folder / "KelmarSys.bin").c_str(), &GetSystemInf(), &GetKeyAssignInfo(), nullptr));
  ASSERT_TRUE(GetSystemInf().IsDenySuspend());
  EXPECT_EQ(plat::SendMessage(window, plat::WM_POWERBROADCAST, plat::PBT_APMQUERYSUSPEND, 0), plat::BROADCAST_QUERY_DENY);
  EXPECT_EQ(plat::SendMessage(window, plat::WM_POWERBROADCAST, plat::PBT_APMQUERYSTANDBY, 0), plat::BROADCAST_QUERY_DENY);
  EXPECT_EQ(plat::SendMessage(window, plat::WM_SYSCOMMAND, plat::SC_KEYMENU, 0), 0);
}

// Borrowed pointer to the fixture's surface, set anew in each SetUp and valid only while that
// fixture lives.
CDDS* g_frame = nullptr;

// Adds a picture that shows position and scaling: blue, with a red band over the top 100 lines.
// The window comes first in set-up, since the display format is settled with it, and the surface
// goes first in tear-down, before destroying the window shuts the program down.
class PresentTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_TRUE(frame.CreateSurface(800, 600, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
    ASSERT_TRUE(frame.ClsColor(RGB(0, 0, 255), nullptr));
    // Right and bottom are exclusive: rows 0 to 99 turn red and row 100 is the first blue one.
    Rect top{0, 0, 800, 100};
    ASSERT_TRUE(frame.ClsColor(RGB(255, 0, 0), &top));
    g_frame = &frame;
  }
  void TearDown() override {
    frame.Release();
    MainWindowTest::TearDown();
  }
  // Rows lie one after another, 800 pixels each, as 0xRRGGBB: (10, 94) is index 94 * 800 + 10 =
  // 75210. Coordinates are not checked, so x must stay below 800 and y within the frame.
  u32 Pixel(i32 x, i32 y) { return plat::GetLastFrame().rgb[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)]; }
  CDDS frame;
};

TEST_F(PresentTest, WindowedAndFullScreenShowTheFrame) {
  PresentFrame(g_frame);
  EXPECT_EQ(Pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(Pixel(799, 99), 0xFF0000u);
  EXPECT_EQ(Pixel(0, 100), 0x0000FFu);
  EXPECT_EQ(Pixel(799, 599), 0x0000FFu);

  Script("0 key 13 alt");
  ASSERT_TRUE(plat::IsFullScreen(window));
  PresentFrame(g_frame);
  EXPECT_EQ(Pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(Pixel(0, 599), 0x0000FFu);

  // The flip setting shows the flip chain's back buffer.
  GetSystemInf().SetFlipDraw(true);
  const u32 serial = plat::GetLastFrame().serial;
  PresentFrame(g_frame);
  // Exactly one new frame must have arrived. Without this the pixel check could pass on the
  // previous frame, which has the same colours.
  EXPECT_EQ(plat::GetLastFrame().serial, serial + 1);
  EXPECT_EQ(Pixel(0, 100), 0x0000FFu);
}

TEST_F(PresentTest, FourThreeOnFiveFourSqueezesTo560Lines) {
  GetSystemInf().SetAspectFix(1);
  Script("0 key 13 alt");
  ASSERT_TRUE(plat::IsFullScreen(window));
  PresentFrame(g_frame);
  // 600 lines into 560: the red band (100 lines) covers 94 lines.
  EXPECT_EQ(Pixel(10, 0), 0xFF0000u);
  EXPECT_EQ(Pixel(10, 93), 0xFF0000u);
  EXPECT_EQ(Pixel(10, 94), 0x0000FFu);
  EXPECT_EQ(Pixel(10, 559), 0x0000FFu);
  // The picture starts at row 0, so all 40 spare rows lie at the bottom and stay black.
  EXPECT_EQ(Pixel(10, 560), 0u);
  EXPECT_EQ(Pixel(799, 599), 0u);
}

TEST_F(PresentTest, EveryDisplayDepthPresentsTheSameColours) {
  for (u32 bits : {16u, 15u, 24u, 32u}) {
    Script((std::string("0 display ") + std::to_string(bits)).c_str());
    // A 15-bit display is entered as 16 here. The list ends with 32, the depth the other tests
    // start from.
    DesktopBits() = bits == 15 ? 16 : bits;
    ASSERT_TRUE(SetupDisplayMode());
    // The frame surface is re-made in the new format, as pictures would be.
    ASSERT_TRUE(CDDS::SetupDisplayFormat());
    ASSERT_TRUE(frame.CreateSurface(800, 600, 0, kNoColorKey));
    ASSERT_TRUE(frame.ClsColor(RGB(255, 0, 0), nullptr));
    PresentFrame(g_frame);
    // Full red must survive the narrow formats: 255 becomes 31 in five bits and has to come back
    // as 255, where a bare shift would give 248.
    EXPECT_EQ(Pixel(400, 300), 0xFF0000u) << bits;
  }
}

TEST_F(PresentTest, FramesAreDumpedAsPng) {
  TempDir dir;
  ScopedEnv env;
  env.Set("KELMAR_FRAME_DUMP", dir.path());
  plat::headless::SetFrameDumpSink(std::make_shared<PngFrameDump>());
  PresentFrame(g_frame);
  bool found = false;
  // Directory order is unspecified, so one fitting file is enough. The size bound rules out an
  // empty file or one with little more than a PNG header.
  for (auto& entry : std::filesystem::directory_iterator(dir.path()))
    found |= entry.path().extension() == ".png" && std::filesystem::file_size(entry.path()) > 100;
  EXPECT_TRUE(found);
}

TEST_F(MainWindowTest, PopupMenuAnswersFromTheScript) {
  const plat::MenuItem items[] = {{"保存", 100}, {"読込", 101}};
  // One answer is used per call; 0 stands for a menu left without a choice.
  const uint32_t answers[] = {101, 0};
  plat::SetPopupAnswers(answers, 2);
  EXPECT_EQ(plat::TrackPopupMenu(window, items, 2, 10, 10), 101u);
  EXPECT_EQ(plat::TrackPopupMenu(window, items, 2, 10, 10), 0u);
  EXPECT_FALSE(plat::IsPopupMenuOpen());
}

TEST_F(MainWindowTest, ThePopupMenuGivesOnlyWhatItOffers) {
  const plat::MenuItem sub[] = {{"A", 201}, {"B", 202, plat::kMenuGrayed}};
  const plat::MenuItem items[] = {{"音", 100, plat::kMenuChecked}, {nullptr, 0}, {"灰", 101, plat::kMenuGrayed},
                                  {"下", 300, 0, sub, 2}};
  // A grey entry, a sub-menu's grey entry, the sub-menu's own entry and an
  // absent command are not there to be picked; an entry of the sub-menu is.
  const uint32_t answers[] = {101, 202, 300, 999, 201, 100};
  plat::SetPopupAnswers(answers, 6);
  const uint32_t expected[] = {0, 0, 0, 0, 201, 100};
  for (uint32_t want : expected) EXPECT_EQ(plat::TrackPopupMenu(window, items, 4, 10, 10), want);
  // The menu is flattened with the sub-menu's entries right after their parent: four at the top
  // level, then two at depth 1, six in all. Text that was null comes back empty.
  const std::vector<plat::ShownMenuItem> shown = plat::GetLastPopupMenu();
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0].text, "音");
  EXPECT_EQ(shown[0].flags, plat::kMenuChecked);
  EXPECT_EQ(shown[1].text, "");
  EXPECT_EQ(shown[3].command, 300u);
  EXPECT_EQ(shown[4].depth, 1);
  EXPECT_EQ(shown[5].command, 202u);
  EXPECT_EQ(shown[5].flags, plat::kMenuGrayed);
}

}  // namespace
