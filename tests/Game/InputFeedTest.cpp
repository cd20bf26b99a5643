// The headless input script through the event feed into the program's input
// object, frame by frame.
#include "Game/InputFeed.h"

#include <gtest/gtest.h>

#include <string>

#include "LibGame/InputPlus.h"
#include "LibGame/JoystickDevice.h"
#include "LibGame/JoystickManager.h"
#include "LibGame/WheelAccumulator.h"
#include "Platform/Clock.h"
#include "Platform/Headless/InputScript.h"
#include "Platform/Headless/ScriptedPads.h"

namespace {

namespace hl = plat::headless;

// No window takes part: DeliverDue puts script events straight into the feed, and the frame's
// button words are read back after InputFrameBegin.
TEST(InputFeed, ScriptedSessionFrameByFrame) {
  hl::ResetScriptedPads();
  hl::InputScript script;
  std::string error;
  // A plus sign counts from the entry before it, so the left button goes down at 40 and up at 45,
  // both before the frame at 48.
  ASSERT_TRUE(script.Parse("0 pad 1 attach\n"
                           "0 move 100 100\n"
                           "40 button down left\n"
                           "+5 button up left\n"
                           "70 key down 13\n"
                           "+2 wheel 120\n"
                           "+2 wheel 120\n"
                           "90 pad 1 button 0 down\n"
                           "+2 pad 1 button 0 up\n"
                           "100 key up 13\n"
                           "120 move 900 100\n"
                           "+1 button down left\n",
                           &error))
      << error;
  script.Start(0);

  InputPlus& in = g_InputPlus();
  in.SetScreenSize(800, 600);
  in.ClearKeyAssigns();
  // Device 0 covers keyboard and mouse codes, device 1 is the first pad. Pad codes 0 to 3 are
  // directions, so code 4 is button 0.
  in.AssignKeyCode(1, {0, 1});
  in.AssignKey(0x80, 0, 13);
  in.AssignKey(0x100, 1, 4);
  ASSERT_TRUE(g_JoystickManager().Init());
  ASSERT_EQ(g_JoystickManager().GetCount(), 1u);
  ASSERT_TRUE(g_JoystickDevices()[0].Attach(g_JoystickManager().GetDevice(0), nullptr, false));
  ASSERT_TRUE(in.SetDevice(0, &g_JoystickDevices()[0]));

  // A press that ends before its frame is still held for that frame, and its release waits for the
  // next: the click of 40 to 45 gives held 1 at 48 and released 1 at 64. Notches belong to one
  // frame, 2 at 80 and 0 at 96.
  struct Row {
    u32 time;
    bool moved;
    u32 held, pressed, released;
    i32 notches;
  } rows[] = {
      {16, true, 0, 0, 0, 0},
      {32, false, 0, 0, 0, 0},
      {48, false, 1, 1, 0, 0},           // click between two frames
      {64, false, 0, 0, 1, 0},
      {80, false, 0x80, 0x80, 0, 2},     // two wheel messages in one frame
      {96, false, 0x180, 0x100, 0, 0},   // pad press shorter than a frame
      {112, false, 0, 0, 0x180, 0},
      {128, true, 0, 0, 0, 0},           // button down beyond the right edge
  };
  for (const Row& r : rows) {
    plat::SetVirtualTime(r.time);
    script.DeliverDue(r.time, GetInputEventFeed());
    EXPECT_EQ(InputFrameBegin(true, 0), r.moved) << r.time;
    EXPECT_EQ(g_dwButtonHeld(), r.held) << r.time;
    EXPECT_EQ(g_dwButtonPressed(), r.pressed) << r.time;
    EXPECT_EQ(g_dwButtonReleased(), r.released) << r.time;
    EXPECT_EQ(g_WheelAccumulator().GetWheelNotches(), r.notches) << r.time;
    InputFrameEnd(16);
  }
  EXPECT_TRUE(script.Finished());

  // The input object and the pads are shared with other tests, so the setup is undone in reverse:
  // slot, device, then manager.
  in.ClearDevice(0);
  g_JoystickDevices()[0].Release();
  g_JoystickManager().Release();
  in.ClearKeyAssigns();
  hl::ResetScriptedPads();
}

}  // namespace

namespace {

TEST(InputFeed, GamePadsAtStartUpAndShutDown) {
  namespace hl = plat::headless;
  hl::ResetScriptedPads();
  hl::AttachScriptedPad("one");
  hl::AttachScriptedPad("two");
  InputPlus& in = g_InputPlus();
  in.SetScreenSize(800, 600);
  in.ClearKeyAssigns();
  in.AssignKey(0x80, 2, 4);  // pad 2, button 0
  int window = 0;
  ASSERT_TRUE(StartGamePads(&window));
  EXPECT_EQ(g_JoystickManager().GetCount(), 2u);
  // Scripted pads count from 0 and bindings from 1, so pad 1 here is the device 2 bound above.
  hl::SetScriptedPadButton(1, 0, true);
  plat::SetVirtualTime(1000);
  InputFrameBegin(true, 0);
  EXPECT_EQ(in.GetHeld(), 0x80u);
  InputFrameEnd(16);

  ReleaseGamePads();
  EXPECT_EQ(g_JoystickManager().GetCount(), 0u);
  EXPECT_FALSE(g_JoystickDevices()[1].IsAttached());
  InputFrameBegin(true, 0);  // no slots any more
  // The scripted button was never let go; held falls to 0 because the pad's slot is gone.
  EXPECT_EQ(in.GetHeld(), 0u);
  InputFrameEnd(16);

  hl::FailScriptedPadInit(true);
  EXPECT_FALSE(StartGamePads(&window));
  hl::ResetScriptedPads();
  in.ClearKeyAssigns();
}

}  // namespace
