// The headless window plays KELMAR_INPUT_SCRIPT as window messages; the
// window procedure and the frame's input hooks turn them into game buttons.
#include <gtest/gtest.h>

#include <fstream>

#include "Game/AppGlobals.h"
#include "Game/InputFeed.h"
#include "Game/MainWindow.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibDx/DD.h"
#include "LibGame/InputPlus.h"
#include "LibGame/JoystickManager.h"
#include "Platform/Clock.h"
#include "Platform/Headless/ScriptedPads.h"
#include "support/TempDir.h"

namespace {

// Times count from the clock value 1000 set before the window opens: the click runs from 1010 to
// 1015, so the frame at 1016 sees it whole.
const char kScript[] =
    "0 pad 1 attach\n"
    "10 move 100 100\n"
    "+0 button down left\n"
    "+5 button up left\n"
    "20 key down 13\n"
    "40 key up 13\n"
    "50 pad 1 button 0 down\n"
    "70 deactivate\n";

TEST(InputScriptWindow, ScriptReachesTheGameButtons) {
  testsupport::TempDir folder;
  const std::string path = folder / "input.txt";
  // The temporary stream closes at the end of this statement, so the script is completely on disk
  // before the window opens.
  std::ofstream(path) << kScript;
  testsupport::ScopedEnv env;
  env.Set("KELMAR_INPUT_SCRIPT", path);

  plat::SetVirtualTime(1000);
  FrameGate() = kGateInitialised | kGateColourDepth | kGateNoModeSwitch;
  ASSERT_EQ(OpenMainWindow(), 0u);
  // Empties the queue as a main loop would, except that a quit message is dropped and does not end
  // the loop. Messages taken as accelerators are not dispatched again.
  auto pump = [] {
    plat::Message m;
    while (plat::PeekMessage(m))
      if (m.message != plat::WM_QUIT && !TranslateMainWindowAccelerator(m)) DispatchMainWindowMessage(m);
  };
  pump();

  InputPlus& in = g_InputPlus();
  in.SetScreenSize(800, 600);
  in.ClearKeyAssigns();
  in.AssignKeyCode(1, {0, 1});
  in.AssignKey(0x80, 0, 13);
  in.AssignKey(0x100, 1, 4);
  ASSERT_TRUE(StartGamePads(MainWindow()));
  ASSERT_EQ(g_JoystickManager().GetCount(), 1u);  // attached at time 0

  struct Row {
    u32 time;
    u32 held, pressed, released;
  } rows[] = {
      {1016, 1, 1, 0},         // click between two frames
      {1032, 0x80, 0x80, 1},
      {1048, 0, 0, 0x80},
      {1064, 0x100, 0x100, 0},  // pad button
      {1080, 0, 0, 0x100},      // deactivated: the pad reads as released
  };
  // The clock must move before the pump, since it decides which script entries are due, and the
  // pump must run before the frame reads its input.
  for (const Row& r : rows) {
    plat::SetVirtualTime(r.time);
    pump();
    // The window's own active state is passed on, so the deactivation at 1070 releases the pad
    // button at 1080 although the script has no button up.
    InputFrameBegin(MainWindowActive() != 0, 0);
    EXPECT_EQ(in.GetHeld(), r.held) << r.time;
    EXPECT_EQ(in.GetPressed(), r.pressed) << r.time;
    EXPECT_EQ(in.GetReleased(), r.released) << r.time;
    InputFrameEnd(16);
  }
  EXPECT_EQ(in.GetMouseX(), 100);

  plat::DestroyWindow(MainWindow());
}

}  // namespace
