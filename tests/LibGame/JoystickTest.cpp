// Game pads over the headless backend's scripted pads.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LibApp/Trace.h"
#include "LibGame/InputPlus.h"
#include "LibGame/JoystickDevice.h"
#include "LibGame/JoystickManager.h"
#include "Platform/Clock.h"
#include "Platform/Headless/ScriptedPads.h"
#include "support/LogSinks.h"

namespace {

namespace hl = plat::headless;

std::vector<std::string> g_traces;
// A plain function, because the sink takes a callback without a context; that is why the messages
// go to a global that SetUp empties.
void Record(const SrcPos*, u32, const char* message) { g_traces.push_back(message); }

class Pads : public ::testing::Test {
 protected:
  void SetUp() override {
    g_traces.clear();
    traceSink = std::make_unique<testsupport::ScopedTraceSink>(Record);
  }
  void TearDown() override {
    // Takes the sink out before the fixture goes, so that later tests do not record into g_traces.
    traceSink.reset();
  }
  // A pad code counts as down when its top bit is set.
  static bool Down(const u8* out, int code) { return (out[code] & 0x80) != 0; }
  std::unique_ptr<testsupport::ScopedTraceSink> traceSink;
};

TEST_F(Pads, ManagerOpensAtMostSixteen) {
  // One pad more than the manager takes. The last one leaves "error." as the final trace, and slot
  // 16 stays empty.
  for (int i = 0; i < 17; ++i) hl::AttachScriptedPad("pad " + std::to_string(i + 1));
  JoystickManager manager;
  ASSERT_TRUE(manager.Init());
  EXPECT_EQ(manager.GetCount(), 16u);
  EXPECT_EQ(manager.GetRawIndex(15), 15);
  EXPECT_NE(manager.GetDevice(15), nullptr);
  EXPECT_EQ(manager.GetDevice(16), nullptr);
  EXPECT_EQ(g_traces.back(), "error.");
  ASSERT_GE(g_traces.size(), 17u);
  EXPECT_EQ(g_traces[0], "InstName=\"pad 1\"\nProductName=\"pad 1\"\nDeviceType=0x00000004");
  manager.Release();
  EXPECT_EQ(manager.GetCount(), 0u);

  // A failed Init leaves the manager empty, with no pads from the earlier run.
  hl::FailScriptedPadInit(true);
  EXPECT_FALSE(manager.Init());
  EXPECT_EQ(manager.GetCount(), 0u);
}

TEST_F(Pads, StickThresholdsAndButtons) {
  const int raw = hl::AttachScriptedPad("stick");
  JoystickDevice pad;
  ASSERT_TRUE(pad.Create(raw, nullptr));
  // Deflection must go beyond 128 either way to count, so 128 is still centred and 129 is a
  // direction. Positive y is down. The two axes are judged separately, so a diagonal sets two
  // codes.
  struct Case {
    i32 x, y;
    bool up, down, left, right;
  } cases[] = {
      {0, 0, false, false, false, false},
      {128, 128, false, false, false, false},   // half deflection: not yet a direction
      {129, 129, false, true, false, true},
      {-128, -128, false, false, false, false},
      {-129, -256, true, false, true, false},
      {256, -129, true, false, false, true},
  };
  for (const Case& c : cases) {
    hl::SetScriptedPadAxis(raw, 0, 0);
    hl::SetScriptedPadAxis(raw, 1, 0);
    u8 out[kPadCodes];
    // Poll also reports presses that began and ended since the last call, so without this extra
    // poll the movement back to the centre could mix into the next case.
    pad.Poll(out);  // drain the centring events
    hl::SetScriptedPadAxis(raw, 0, c.x);
    hl::SetScriptedPadAxis(raw, 1, c.y);
    ASSERT_TRUE(pad.Poll(out));
    EXPECT_EQ(Down(out, 0), c.up) << c.x << "," << c.y;
    EXPECT_EQ(Down(out, 1), c.down) << c.x << "," << c.y;
    EXPECT_EQ(Down(out, 2), c.left) << c.x << "," << c.y;
    EXPECT_EQ(Down(out, 3), c.right) << c.x << "," << c.y;
  }
  hl::SetScriptedPadButton(raw, 0, true);
  hl::SetScriptedPadButton(raw, 31, true);
  u8 out[kPadCodes];
  ASSERT_TRUE(pad.Poll(out));
  // Codes 0 to 3 are up, down, left and right; button n is code 4 + n, so button 31 is code 35,
  // the last one.
  EXPECT_TRUE(Down(out, 4));
  EXPECT_TRUE(Down(out, 35));
  EXPECT_FALSE(Down(out, 5));
}

// A pad press shorter than a frame, frame by frame through the input object.
TEST_F(Pads, PressShorterThanAFrameIsSeenForOneFrame) {
  const int raw = hl::AttachScriptedPad("pad");
  JoystickDevice pad;
  ASSERT_TRUE(pad.Create(raw, nullptr));
  InputPlus in;
  in.SetScreenSize(800, 600);
  // Device 0 in the key map is the keyboard, so the pad in slot 0 is addressed as device 1.
  in.AssignKey(0x80, 1, 7);   // button 3
  in.AssignKey(0x20, 1, 2);   // left
  in.SetDevice(0, &pad);
  // between runs before the frame's Update. The second and fourth rows press and let go within one
  // frame: the press must still show as held for that frame, and the release moves to the next.
  struct Row {
    void (*between)(int raw);
    u32 held, pressed, released;
  } rows[] = {
      {nullptr, 0, 0, 0},
      {[](int r) { hl::SetScriptedPadButton(r, 3, true); hl::SetScriptedPadButton(r, 3, false); }, 0x80, 0x80, 0},
      {nullptr, 0, 0, 0x80},
      {[](int r) { hl::SetScriptedPadAxis(r, 0, -200); hl::SetScriptedPadAxis(r, 0, 0); }, 0x20, 0x20, 0},
      {nullptr, 0, 0, 0x20},
      {[](int r) { hl::SetScriptedPadButton(r, 3, true); }, 0x80, 0x80, 0},
      {nullptr, 0x80, 0, 0},
      {[](int r) { hl::SetScriptedPadButton(r, 3, false); }, 0, 0, 0x80},
  };
  u32 t = 0;
  for (size_t i = 0; i < std::size(rows); ++i) {
    if (rows[i].between) rows[i].between(raw);
    plat::SetVirtualTime(t += 16);
    in.Update(true, false);
    EXPECT_EQ(in.GetHeld(), rows[i].held) << "frame " << i;
    EXPECT_EQ(in.GetPressed(), rows[i].pressed) << "frame " << i;
    EXPECT_EQ(in.GetReleased(), rows[i].released) << "frame " << i;
    // Closes the frame only after its words have been read.
    in.EndFrame();
  }
}

TEST_F(Pads, LostInputIsReacquiredAndFailuresAreBounded) {
  const int raw = hl::AttachScriptedPad("pad");
  JoystickDevice pad;
  ASSERT_TRUE(pad.Create(raw, nullptr));
  hl::SetScriptedPadButton(raw, 1, true);
  u8 out[kPadCodes];

  // Poll gets the input back by itself within the same call, so the caller sees neither the loss
  // nor a missing button.
  hl::LoseScriptedPadInput(raw, 3);  // lost three times, then back
  ASSERT_TRUE(pad.Poll(out));
  EXPECT_TRUE(Down(out, 5));

  hl::LoseScriptedPadInput(raw, 1000);  // never comes back: the poll gives up
  g_traces.clear();
  EXPECT_FALSE(pad.Poll(out));
  // Giving up is traced, as well as reported by the return value.
  EXPECT_FALSE(g_traces.empty());
  hl::LoseScriptedPadInput(raw, 0);

  // A failed read costs only that one poll; the next works without a new Create.
  hl::FailScriptedPadReads(raw, 1);
  EXPECT_FALSE(pad.Poll(out));
  EXPECT_TRUE(pad.Poll(out));

  hl::DetachScriptedPad(raw);  // pulled out: acquiring fails
  EXPECT_FALSE(pad.Poll(out));

  JoystickDevice none;
  // A device that was never attached fails its poll instead of reading as released.
  EXPECT_FALSE(none.Poll(out));
  EXPECT_FALSE(none.Attach(nullptr, nullptr, false));
  EXPECT_FALSE(none.Create(5, nullptr));  // no such pad
}

// While released (a modal dialog owns the input) the pad reads as released
// and what happens meanwhile is not buffered for the frame after.
TEST_F(Pads, ReleasedPadDropsWhatHappensUntilAcquiredAgain) {
  const int raw = hl::AttachScriptedPad("pad");
  JoystickDevice pad;
  ASSERT_TRUE(pad.Create(raw, nullptr));
  u8 out[kPadCodes];
  hl::SetScriptedPadButton(raw, 2, true);
  ASSERT_TRUE(pad.Poll(out));
  EXPECT_TRUE(Down(out, 6));

  pad.Unacquire();
  EXPECT_FALSE(pad.IsAcquired());
  // Button 2 goes up and button 3 is tapped while the pad is released; neither may turn up as an
  // event after Acquire.
  hl::SetScriptedPadButton(raw, 2, false);
  hl::SetScriptedPadButton(raw, 3, true);
  hl::SetScriptedPadButton(raw, 3, false);
  // Fills the buffer with "down" so that the loop below proves that Poll clears each code and does
  // not just leave the buffer alone.
  std::memset(out, 0x80, sizeof out);
  // A released pad is not an error: the poll succeeds with nothing down.
  EXPECT_TRUE(pad.Poll(out));
  for (u32 c = 0; c < kPadCodes; ++c) EXPECT_FALSE(Down(out, static_cast<int>(c))) << c;

  ASSERT_TRUE(pad.Acquire());
  EXPECT_TRUE(pad.IsAcquired());
  ASSERT_TRUE(pad.Poll(out));
  EXPECT_FALSE(Down(out, 7)) << "a press made while released came through";

  JoystickDevice none;
  g_traces.clear();
  // Acquiring without a device fails and leaves exactly one trace.
  EXPECT_FALSE(none.Acquire());
  EXPECT_EQ(g_traces, std::vector<std::string>{"error."});
}

// A pad device whose acquire answers "input lost" a given number of times.
class LosingDevice final : public plat::PadDevice {
 public:
  explicit LosingDevice(int lost) : m_lost(lost) {}
  plat::PadResult Acquire() override {
    ++acquires;
    // The test of attached comes first, so calls made before the test sets it neither fail nor use
    // up m_lost.
    if (attached && m_lost-- > 0) return plat::PadResult::InputLost;
    return plat::PadResult::Ok;
  }
  void Unacquire() override {}
  plat::PadResult ReadState(plat::PadImmediate* out) override {
    *out = {};
    return plat::PadResult::Ok;
  }
  plat::PadResult ReadEvent(plat::PadEvent*, bool* got) override {
    *got = false;
    return plat::PadResult::Ok;
  }
  int acquires = 0;
  bool attached = false;

 private:
  int m_lost;
};

TEST_F(Pads, AcquireRetriesWhileTheInputIsLostAndGivesUpInTheEnd) {
  struct Case {
    int lost;
    bool acquired;
    int acquires;
  } cases[] = {{0, true, 1}, {3, true, 4}, {1000, false, 8}};
  for (const Case& c : cases) {
    LosingDevice device(c.lost);
    JoystickDevice pad;
    ASSERT_TRUE(pad.Attach(&device, nullptr, false));
    // Set only after Attach, and the counter reset with it, so that just the calls made by the
    // Acquire below are counted.
    device.attached = true;
    device.acquires = 0;
    pad.Unacquire();
    EXPECT_EQ(pad.Acquire(), c.acquired) << c.lost;
    EXPECT_EQ(pad.IsAcquired(), c.acquired) << c.lost;
    EXPECT_EQ(device.acquires, c.acquires) << c.lost;
  }
}

TEST_F(Pads, BackgroundWindowLeavesTheStateAlone) {
  const int raw = hl::AttachScriptedPad("pad");
  JoystickDevice pad;
  // Only the address matters: it serves as a window handle that is not null, and the query below
  // ignores which window it gets.
  int window = 0;
  ASSERT_TRUE(pad.Create(raw, &window));
  plat::SetPadForegroundQuery([](plat::WindowHandle) { return false; });
  hl::SetScriptedPadButton(raw, 0, true);
  u8 out[kPadCodes];
  // An arbitrary pattern that shows whether Poll wrote to the buffer. In the background it returns
  // true and leaves the pattern, unlike a released pad, which reads as all up.
  std::memset(out, 0x11, sizeof out);
  EXPECT_TRUE(pad.Poll(out));
  EXPECT_EQ(out[4], 0x11);
  // The query is global, so it must be removed again or later tests would also run as if in the
  // background.
  plat::SetPadForegroundQuery(nullptr);
  EXPECT_TRUE(pad.Poll(out));
  // The button pressed while in the background is still held, so the first poll in the foreground
  // shows it.
  EXPECT_EQ(out[4], 0x80);
}

TEST_F(Pads, StartUpAttachesTheManagersDevices) {
  hl::AttachScriptedPad("a");
  hl::AttachScriptedPad("b");
  JoystickManager manager;
  ASSERT_TRUE(manager.Init());
  JoystickDevice devices[2];
  // Device i gets the manager's pad i, so the press on raw pad 1 below may show only in
  // devices[1].
  for (u32 i = 0; i < manager.GetCount(); ++i) ASSERT_TRUE(devices[i].Attach(manager.GetDevice(i), nullptr, false));
  hl::SetScriptedPadButton(1, 2, true);
  u8 out[kPadCodes];
  ASSERT_TRUE(devices[1].Poll(out));
  EXPECT_TRUE(Down(out, 6));
  ASSERT_TRUE(devices[0].Poll(out));
  EXPECT_FALSE(Down(out, 6));
  // The devices work on pads obtained from the manager, so they let go before the manager is
  // released.
  for (JoystickDevice& d : devices) d.Release();
  manager.Release();
}

}  // namespace
