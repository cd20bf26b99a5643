/*
 * Plays a small text script through the input parser, checks what reaches an event sink and the
 * scripted pads as time passes, and then checks which lines are refused and how a script is loaded
 * from a file. Parsing fills the event list, Start ties script time zero to a clock value, and
 * DeliverDue hands out what has fallen due by the time it is given. Keyboard, mouse and activation
 * events go to the sink, while pad events change pads that live outside the script object, so they
 * are reset around the test that plays them.
 */
#include "Platform/Headless/InputScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/GamePad.h"
#include "Platform/Headless/ScriptedPads.h"

namespace {

using plat::MouseButton;
namespace hl = plat::headless;

// Turns each event into one short text, so that a delivery and its order can be compared with a
// list of strings. Buttons are logged by their enum number: left is 0, right is 1.
class RecordingSink : public plat::InputEventSink {
 public:
  void OnKeyDown(uint8_t vk) override { log.push_back("down " + std::to_string(vk)); }
  void OnKeyUp(uint8_t vk) override { log.push_back("up " + std::to_string(vk)); }
  void OnMouseMove(int32_t x, int32_t y) override { log.push_back("move " + std::to_string(x) + " " + std::to_string(y)); }
  void OnButtonDown(MouseButton b) override { log.push_back("bdown " + std::to_string(int(b))); }
  void OnButtonUp(MouseButton b) override { log.push_back("bup " + std::to_string(int(b))); }
  void OnDoubleClick(MouseButton b) override { log.push_back("dbl " + std::to_string(int(b))); }
  void OnWheel(int32_t d) override { log.push_back("wheel " + std::to_string(d)); }
  void OnActivate(bool a) override { log.push_back(a ? "activate" : "deactivate"); }
  std::vector<std::string> log;
};

// A time with a plus counts from the event before it: 100, +0, +50 gives 150, and 200, +500 gives
// 700. Comment and blank lines make no event, which leaves twelve.
const char kScript[] =
    "# a small session\n"
    "0 pad 1 attach Test Pad\n"
    "0 activate\n"
    "100 move 400 300   # centre\n"
    "+0 button down left\n"
    "+50 button up left\n"
    "+0 dblclick right\n"
    "200 key down 0x0D\n"
    "+500 key up 13\n"
    "700 wheel -120\n"
    "800 pad 1 button 3 down\n"
    "+10 pad 1 axis x -200\n"
    "\n"
    "900 deactivate\n";

TEST(InputScript, PlaysEventsWhenDue) {
  hl::ResetScriptedPads();
  hl::InputScript script;
  std::string error;
  ASSERT_TRUE(script.Parse(kScript, &error)) << error;
  ASSERT_EQ(script.Events().size(), 12u);
  EXPECT_EQ(script.Events()[4].time, 150u);
  EXPECT_EQ(script.Events()[7].time, 700u);

  // From here script times are offsets from 5000, so the events at 150 fall due at 5150.
  script.Start(5000);
  EXPECT_EQ(hl::GetScriptedPadCount(), 1);  // time-0 pads exist before start-up enumerates
  plat::PadInfo info;
  ASSERT_TRUE(plat::GetPadSystem().GetInfo(0, &info));
  EXPECT_EQ(info.instanceName, "Test Pad");
  std::unique_ptr<plat::PadDevice> pad = plat::GetPadSystem().Open(0);
  ASSERT_TRUE(pad);
  ASSERT_EQ(pad->Acquire(), plat::PadResult::Ok);

  RecordingSink sink;
  // The count takes in the pad's attach as well as the activation, though the sink hears only the
  // latter.
  EXPECT_EQ(script.DeliverDue(5000, sink), 2u);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"activate"}));
  script.DeliverDue(5150, sink);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"activate", "move 400 300", "bdown 0", "bup 0", "dbl 1"}));
  sink.log.clear();
  // 5810 is script time 810, just enough for the axis line at 800 + 10.
  script.DeliverDue(5810, sink);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"down 13", "up 13", "wheel -120"}));
  plat::PadImmediate state;
  ASSERT_EQ(pad->ReadState(&state), plat::PadResult::Ok);
  EXPECT_EQ(state.buttons[3], 0x80);
  EXPECT_EQ(state.x, -200);
  EXPECT_FALSE(script.Finished());
  sink.log.clear();
  script.DeliverDue(6000, sink);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"deactivate"}));
  EXPECT_TRUE(script.Finished());
  pad.reset();
  hl::ResetScriptedPads();
}

TEST(InputScript, RejectsBadLines) {
  const char* bad[] = {
      "key down 5",                // no time
      "10 key down 256",
      "10 key sideways 5",
      "20 key down 5\n10 key up 5",  // time goes back
      "10 button down thumb",
      "10 wheel",
      "10 pad 2 attach",           // pad 1 first
      "10 pad 1 button 0 down",    // not attached
      "0 pad 1 attach\n10 pad 1 button 32 down",
      "0 pad 1 attach\n10 pad 1 axis x 300",
      "0 pad 1 attach\n10 pad 1 axis z 0",
      "0 pad 17 attach",
      "10 jump",
      "-5 activate",
      "10 move 1 2 3",
  };
  for (const char* text : bad) {
    hl::InputScript script;
    std::string error;
    EXPECT_FALSE(script.Parse(text, &error)) << text;
    EXPECT_NE(error.find("line"), std::string::npos) << text;
    // Good lines before the bad one must not leave their events behind.
    EXPECT_TRUE(script.Events().empty());
  }
}

TEST(InputScript, LoadsTheFileTheEnvironmentNames) {
  char path[] = "/tmp/kelmar-input-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  FILE* f = fdopen(fd, "w");
  std::fputs("0 key down 32\n+16 key up 32\n", f);
  std::fclose(f);
  hl::InputScript script;
  std::string error;
  setenv("KELMAR_INPUT_SCRIPT", path, 1);
  EXPECT_TRUE(script.LoadFromEnvironment(&error)) << error;
  EXPECT_EQ(script.Events().size(), 2u);
  unsetenv("KELMAR_INPUT_SCRIPT");
  // Without the variable, loading succeeds and drops the two events loaded before.
  EXPECT_TRUE(script.LoadFromEnvironment(&error));
  EXPECT_TRUE(script.Events().empty());
  std::remove(path);
  EXPECT_FALSE(script.Load(path, &error));
}

}  // namespace
