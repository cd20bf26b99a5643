// Frame-by-frame traces of the input object: each row is one frame, with the
// window events that arrive before it and the four game-button words it must
// produce.
#include "LibGame/InputPlus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/VirtualKey.h"

namespace {

constexpr u32 kDecide = 0x80;
constexpr u32 kCancel = 0x100;
constexpr u32 kUp = 0x8;
constexpr u32 kMenu = 0x2000;

// A pad whose polls return what the test sets; fails while failing is set.
class FakePad : public InputDevice {
 public:
  bool Poll(u8 out[kPadCodes]) override {
    ++polls;
    if (failing) return false;
    std::memcpy(out, state, kPadCodes);
    return true;
  }
  u8 state[kPadCodes] = {};
  bool failing = false;
  int polls = 0;
};

struct Words {
  u32 held, pressed, repeat, released;
  bool operator==(const Words&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Words& w) {
  return os << std::hex << "{held " << w.held << ", pressed " << w.pressed << ", repeat " << w.repeat
            << ", released " << w.released << "}";
}

class InputTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    in.SetScreenSize(800, 600);
    // The small key map: the mouse bits as the key assignment fixes them,
    // two keys for decide, one key serving two entries, pad 1 button 0 and up.
    in.AssignKeyCode(1, {0, 1});
    in.AssignKeyCode(2, {0, 2});
    in.AssignKeyCode(4, {0, 4});
    in.AssignKey(kDecide, 0, plat::VK_RETURN);
    in.AssignKey(kDecide, 0, plat::VK_SPACE);
    in.AssignKey(kCancel, 0, plat::VK_ESCAPE);
    in.AssignKey(kMenu, 0, plat::VK_ESCAPE);
    in.AssignKey(kDecide, 1, 4);
    in.AssignKey(kUp, 1, 0);
    in.SetDevice(0, &pad);
    in.OnMouseMove(400, 300);
  }

  // One frame at clock time t, as the frame driver runs it.
  Words Frame(u32 t, bool active = true, bool justActivated = false) {
    plat::SetVirtualTime(t);
    in.SetMousePos(PackMousePos(in.GetCursorX(), in.GetCursorY()));
    in.Update(active, justActivated);
    Words w{in.GetHeld(), in.GetPressed(), in.GetRepeat(), in.GetReleased()};
    in.EndFrame();
    return w;
  }

  struct Row {
    u32 time;
    std::function<void(InputPlus&, FakePad&)> before;
    Words expect;
    bool justActivated = false;
  };
  void Run(const std::vector<Row>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].before) rows[i].before(in, pad);
      EXPECT_EQ(Frame(rows[i].time, true, rows[i].justActivated), rows[i].expect) << "frame " << i;
    }
  }

  InputPlus in;
  FakePad pad;
};

auto None = nullptr;

TEST_F(InputTrace, ClickBetweenTwoFramesIsHeldThenReleased) {
  Run({
      {0, None, {0, 0, 0, 0}},
      {16, [](InputPlus& in, FakePad&) {
         in.OnMouseDown(plat::VK_LBUTTON);
         in.OnMouseUp(plat::VK_LBUTTON);
       }, {1, 1, 1, 0}},
      {33, None, {0, 0, 0, 1}},
      {50, None, {0, 0, 0, 0}},
      // A right click held over two frames.
      {66, [](InputPlus& in, FakePad&) { in.OnMouseDown(plat::VK_RBUTTON); }, {2, 2, 2, 0}},
      {83, None, {2, 0, 0, 0}},
      {100, [](InputPlus& in, FakePad&) { in.OnMouseUp(plat::VK_RBUTTON); }, {0, 0, 0, 2}},
  });
}

TEST_F(InputTrace, ActivatingClickIsNotAPress) {
  Run({
      {0, None, {0, 0, 0, 0}},
      // The click that activates the window: held, but no press and no repeat.
      {16, [](InputPlus& in, FakePad&) { in.OnMouseDown(plat::VK_LBUTTON); }, {1, 0, 0, 0}, true},
      {33, [](InputPlus& in, FakePad&) { in.OnMouseUp(plat::VK_LBUTTON); }, {0, 0, 0, 1}},
      // A key pressed in an activation frame still counts.
      {50, [](InputPlus& in, FakePad&) { in.OnKeyDown(plat::VK_RETURN); }, {kDecide, kDecide, kDecide, 0}, true},
      {66, [](InputPlus& in, FakePad&) { in.OnKeyUp(plat::VK_RETURN); }, {0, 0, 0, kDecide}},
      // The next click is a press again.
      {83, [](InputPlus& in, FakePad&) { in.OnMouseDown(plat::VK_LBUTTON); }, {1, 1, 1, 0}},
      // The cursor leaves the window with the button down: not down any more.
      {100, [](InputPlus& in, FakePad&) { in.OnMouseMove(-5, 300); }, {1, 0, 0, 0}},
  });
  // The held word kept the position clamped to the edge (drag); without a
  // button the position outside the window stays outside.
  EXPECT_EQ(in.GetMouseX(), 0);
  in.OnMouseUp(plat::VK_LBUTTON);
  EXPECT_EQ(Frame(116), (Words{0, 0, 0, 1}));
  EXPECT_EQ(Frame(133), (Words{0, 0, 0, 0}));
  EXPECT_EQ(in.GetMouseX(), -5);
  in.OnMouseDown(plat::VK_LBUTTON);
  EXPECT_EQ(Frame(150), (Words{0, 0, 0, 0}));
}

// Key held for one second at 60 frames a second, by keyboard and by pad:
// pressed once, no pulse before 400 ms, then a pulse every frame, released once.
TEST_F(InputTrace, HeldForOneSecondRepeats) {
  for (bool byPad : {false, true}) {
    SCOPED_TRACE(byPad ? "pad button" : "key");
    InputPlus fresh;
    fresh.SetScreenSize(800, 600);
    fresh.AssignKey(kDecide, 0, plat::VK_RETURN);
    fresh.AssignKey(kDecide, 1, 4);
    FakePad p;
    fresh.SetDevice(0, &p);
    struct Span {
      int from, to;  // frames, inclusive
      Words expect;
    };
    // Frame i runs at i * 1000 / 60 ms; the key goes down before frame 1
    // (16 ms) and up before frame 61 (1016 ms). Frame 25 (416 ms) is the
    // first at least 400 ms after the press.
    const Span spans[] = {
        {0, 0, {0, 0, 0, 0}},
        {1, 1, {kDecide, kDecide, kDecide, 0}},
        {2, 24, {kDecide, 0, 0, 0}},
        {25, 60, {kDecide, 0, kDecide, 0}},
        {61, 61, {0, 0, 0, kDecide}},
        {62, 63, {0, 0, 0, 0}},
    };
    for (const Span& s : spans) {
      for (int i = s.from; i <= s.to; ++i) {
        if (i == 1) byPad ? void(p.state[4] = 0x80) : fresh.OnKeyDown(plat::VK_RETURN);
        if (i == 61) byPad ? void(p.state[4] = 0) : fresh.OnKeyUp(plat::VK_RETURN);
        plat::SetVirtualTime(static_cast<u32>(i * 1000 / 60));
        fresh.Update(true, false);
        EXPECT_EQ((Words{fresh.GetHeld(), fresh.GetPressed(), fresh.GetRepeat(), fresh.GetReleased()}), s.expect)
            << "frame " << i;
        fresh.EndFrame();
      }
    }
  }
}

// Slow frames: after a pulse the timer lies 200 ms ahead, so the next frames
// pulse until one comes 200 to 599 ms after the last pulse.
TEST_F(InputTrace, RepeatAfterSlowFrames) {
  const u32 kHeld = kDecide;
  Run({
      {1000, [](InputPlus& in, FakePad&) { in.OnKeyDown(plat::VK_SPACE); }, {kHeld, kHeld, kHeld, 0}},
      {1399, None, {kHeld, 0, 0, 0}},
      {1400, None, {kHeld, 0, kHeld, 0}},        // first pulse; timer 1600
      {1450, None, {kHeld, 0, kHeld, 0}},        // 1450 - 1600 wraps: pulse; timer 1650
      {1700, None, {kHeld, 0, 0, 0}},            // 50 ms past the timer
      {2050, None, {kHeld, 0, kHeld, 0}},        // 400 ms past: pulse
  });
}

TEST_F(InputTrace, ClockWrapKeepsRepeatTiming) {
  Run({
      {0xFFFFFF00u, [](InputPlus& in, FakePad&) { in.OnKeyDown(plat::VK_RETURN); }, {kDecide, kDecide, kDecide, 0}},
      {0xFFFFFF00u + 399, None, {kDecide, 0, 0, 0}},
      {0xFFFFFF00u + 400, None, {kDecide, 0, kDecide, 0}},
  });
}

TEST_F(InputTrace, PadPollThatFailsReadsAsReleased) {
  Run({
      {0, [](InputPlus&, FakePad& p) { p.state[4] = 0x80; p.state[0] = 0x80; }, {kDecide | kUp, kDecide | kUp, kDecide | kUp, 0}},
      {16, [](InputPlus&, FakePad& p) { p.failing = true; }, {0, 0, 0, kDecide | kUp}},
      {33, [](InputPlus&, FakePad& p) { p.failing = false; }, {kDecide | kUp, kDecide | kUp, kDecide | kUp, 0}},
  });
  // Inactive: the pad is not polled and reads as released.
  const int polls = pad.polls;
  EXPECT_EQ(Frame(50, false), (Words{0, 0, 0, kDecide | kUp}));
  EXPECT_EQ(pad.polls, polls);
}

TEST_F(InputTrace, GameButtonWordsThroughTheKeyMap) {
  struct Case {
    std::vector<u8> keys;
    std::vector<u8> padCodes;
    u32 held;
  } cases[] = {
      {{}, {}, 0},
      {{plat::VK_RETURN}, {}, kDecide},
      {{plat::VK_SPACE}, {}, kDecide},
      {{plat::VK_RETURN, plat::VK_SPACE}, {}, kDecide},
      {{plat::VK_ESCAPE}, {}, kCancel | kMenu},  // one key, two entries
      {{}, {4, 0}, kDecide | kUp},
      {{plat::VK_MBUTTON}, {}, 4},
      {{'A'}, {5, 1, 2, 3}, 0},  // keys and pad codes without an entry
  };
  u32 t = 0;
  for (const Case& c : cases) {
    for (u8 vk : c.keys) in.OnKeyDown(vk);
    for (u8 code : c.padCodes) pad.state[code] = 0x80;
    EXPECT_EQ(Frame(t += 16).held, c.held);
    for (u8 vk : c.keys) in.OnKeyUp(vk);
    std::memset(pad.state, 0, sizeof pad.state);
    Frame(t += 16);
  }
  // Pad device 17 and beyond are refused; a pad code beyond 35 never matches.
  EXPECT_FALSE(in.AssignKey(0x400, 17, 0));
  EXPECT_TRUE(in.AssignKey(0x800, 1, 36));
  pad.state[35] = 0x80;
  EXPECT_EQ(Frame(t += 16).held, 0u);
  in.ClearKeyAssigns();
  in.OnKeyDown(plat::VK_RETURN);
  EXPECT_EQ(Frame(t += 16).held, 0u);
  EXPECT_TRUE(in.GetKeyMap().empty());
}

TEST(InputPlus, DoubleClickFieldAndMessageCodes) {
  InputPlus in;
  in.SetScreenSize(800, 600);
  in.OnMouseDoubleClick(plat::VK_LBUTTON);
  in.OnMouseDoubleClick(plat::VK_RBUTTON);
  in.OnMouseDown(plat::VK_XBUTTON1);  // not a message the window feeds
  in.OnKeyDown(300);                  // beyond the key state
  in.Update(true, false);
  EXPECT_EQ(in.GetDoubleClick(), 3u);
  EXPECT_TRUE(in.IsKeyDown(plat::VK_LBUTTON));
  EXPECT_FALSE(in.IsKeyDown(plat::VK_XBUTTON1));
  in.EndFrame();
  EXPECT_EQ(in.GetDoubleClick(), 0u);
  in.OnMouseDoubleClick(plat::VK_MBUTTON);
  EXPECT_EQ(in.GetDoubleClick(), 3u);
}

TEST(InputPlus, LosingActivationDropsHeldKeys) {
  InputPlus in;
  in.SetScreenSize(800, 600);
  in.OnKeyDown(plat::VK_SHIFT);
  in.Update(true, false);
  EXPECT_TRUE(in.IsKeyDown(plat::VK_SHIFT));
  in.OnActivate(false);  // the key-up will go to another window
  in.Update(false, false);
  EXPECT_FALSE(in.IsKeyDown(plat::VK_SHIFT));
  EXPECT_TRUE(in.IsKeyReleased(plat::VK_SHIFT));
}

TEST(InputPlus, SetMousePosHalvesScalingAndIdle) {
  InputPlus in;
  in.SetScreenSize(800, 600);
  struct Case {
    u32 packed;
    bool yScaling;
    i32 x, y;
  } cases[] = {
      {PackMousePos(10, 20), false, 10, 20},
      {PackMousePos(-1, -2), false, -1, -2},
      {0x7FFF8000u, false, -32768, 32767},
      {PackMousePos(100, 560), true, 100, 597},  // 800 * 560 * 4 / (600 * 5)
      {PackMousePos(0, -15), true, 0, -16},
  };
  for (const Case& c : cases) {
    in.SetMouseYScaling(c.yScaling);
    in.SetMousePos(c.packed);
    EXPECT_EQ(in.GetMouseX(), c.x);
    EXPECT_EQ(in.GetMouseY(), c.y);
  }
  // Before the screen size is set, scaling leaves y alone instead of dividing by zero.
  InputPlus early;
  early.SetMouseYScaling(true);
  early.SetMousePos(PackMousePos(5, 50));
  EXPECT_EQ(early.GetMouseY(), 50);
  EXPECT_FALSE(early.SetScreenSize(-1, 600));
}

TEST(InputPlus, MouseIdleTime) {
  plat::SetVirtualTime(5000);
  InputPlus in;
  in.SetScreenSize(800, 600);
  in.SetMousePos(PackMousePos(10, 10));
  plat::SetVirtualTime(5100);
  in.UpdateIdleTime();
  EXPECT_EQ(in.GetMouseIdle(), 100u);
  in.SetMousePos(PackMousePos(10, 10));  // no move
  in.OnKeyDown(plat::VK_RETURN);         // keys do not wake the mouse
  plat::SetVirtualTime(5350);
  in.UpdateIdleTime();
  EXPECT_EQ(in.GetMouseIdle(), 350u);
  in.OnMouseDown(plat::VK_RBUTTON);
  EXPECT_EQ(in.GetMouseIdle(), 0u);
  plat::SetVirtualTime(5400);
  in.UpdateIdleTime();
  in.SetMousePos(PackMousePos(11, 10));
  EXPECT_EQ(in.GetMouseIdle(), 0u);
  // The idle time stops at 0x10000000 even over many long steps.
  for (int i = 0; i < 20; ++i) {
    plat::AdvanceVirtualTime(0x7FFFFFFF);
    in.UpdateIdleTime();
  }
  EXPECT_EQ(in.GetMouseIdle(), kMouseIdleLimit);
}

TEST(InputPlus, DeviceSlots) {
  InputPlus in;
  FakePad pad;
  EXPECT_FALSE(in.SetDevice(16, &pad));
  EXPECT_FALSE(in.SetDevice(0, nullptr));
  EXPECT_TRUE(in.SetDevice(15, &pad));
  in.AssignKey(kDecide, 16, 4);
  pad.state[4] = 0x80;
  in.Update(true, false);
  EXPECT_EQ(in.GetHeld(), kDecide);
  EXPECT_EQ(in.GetPadState(15, 4), 0x80);
}

}  // namespace
