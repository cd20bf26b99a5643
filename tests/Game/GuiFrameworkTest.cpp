// The GUI key word, the button and scroll-bar frameworks and the GUI control
// registry, fed by the task controller's frame from scripted input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/AppGlobals.h"
#include "Game/TaskUtility.h"
#include "Game/UserInterface/ButtonFramework.h"
#include "Game/UserInterface/ScrollBarFramework.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "LibGame/InputPlus.h"
#include "support/TaskTestKit.h"
#include "support/WidgetTestKit.h"

namespace {

std::vector<std::string> g_events;

bool RecordButton(u32 event, const ButtonRecord* b, void*) {
  g_events.push_back(std::to_string(event) + (b ? ":" + std::to_string(b->id) : ""));
  return true;
}

std::string Events() {
  std::string s;
  for (const std::string& e : g_events) s += (s.empty() ? "" : " ") + e;
  g_events.clear();
  return s;
}

ButtonRecord Button(u32 id, i32 x, i32 y, u32 flags = 0, u32 up = 0, u32 down = 0, u32 left = 0, u32 right = 0) {
  ButtonRecord b;
  b.id = id;
  b.flags = flags;
  b.x = x;
  b.y = y;
  b.width = 40;
  b.height = 20;
  b.neighbour[0] = up;
  b.neighbour[1] = down;
  b.neighbour[2] = left;
  b.neighbour[3] = right;
  return b;
}

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    ASSERT_TRUE(frames.started);
  }
  GuiControl& gui() { return GetGuiControl(); }
  ScriptedFrames frames;
};

// A control that records its input and takes the focus when asked.
class ProbeControl : public GuiElement {
 public:
  explicit ProbeControl(i32 l, bool focusable = true) : focusable(focusable) { layer = l; }
  bool HasFocus() override { return focused; }
  bool TakeFocus() override { return focused = true; }
  void Reset() override {
    focused = false;
    ++resets;
  }
  bool CanTakeFocus() override { return focusable; }
  bool IsBlocked() override { return false; }
  void SetBlocked(bool) override {}
  bool UnblocksOnFocus() override { return false; }
  void SetUnblockOnFocus(bool) override {}
  void SetPointer(i32, i32) override {}
  u32 Count() override { return 1; }
  bool Input(i32, i32, i32, u32 keys, u32) override {
    ++inputs;
    lastKeys = keys;
    return true;
  }
  bool focusable;
  bool focused = false;
  int resets = 0;
  int inputs = 0;
  u32 lastKeys = 0;
};

TEST_F(GuiTest, KeyWordGroupsRepeatDoubleClickAndActiveBit) {
  ProbeControl probe(0);
  probe.focused = true;
  ASSERT_TRUE(gui().AddControl(1, &probe));
  // Decide and down pressed, a left double click, cancel pressed: cancel
  // resets the focused control, so the word is read from the next frames.
  ASSERT_TRUE(frames.Play("0 key down 13\n0 key down 40\n0 dblclick left\n", 1));
  u32 w = probe.lastKeys;
  EXPECT_EQ((w >> 20) & 0xF, 0x7u);  // 0x80: held, repeat, pressed
  EXPECT_EQ((w >> 16) & 0xF, 0x7u);  // 0x10
  EXPECT_EQ(w & 0xF, 0xFu);          // the left button with the double click
  EXPECT_EQ(w >> 31, 1u);
  ASSERT_TRUE(frames.Play("", 1));  // held only now
  w = probe.lastKeys;
  EXPECT_EQ((w >> 20) & 0xF, 0x1u);
  EXPECT_EQ(w & 0xF, 0x1u);
  ASSERT_TRUE(frames.Play("0 key down 27\n", 1));
  EXPECT_FALSE(probe.focused);  // bit 30: cancel pressed
  gui().RemoveAll();
}

TEST_F(GuiTest, ButtonsThroughTheRegistryPressClickDragOffAndKeys) {
  ButtonFramework buttons;
  buttons.SetEventCallback(RecordButton, nullptr);
  buttons.SetOrigin(100, 100);
  // A row 1 2 3 with 2 disabled, wired left and right.
  ASSERT_TRUE(buttons.AddButton(&(const ButtonRecord&)Button(1, 0, 0, 0, 0, 0, 3, 2)));
  ASSERT_TRUE(buttons.AddButton(&(const ButtonRecord&)Button(2, 50, 0, 1, 0, 0, 1, 3)));
  ASSERT_TRUE(buttons.AddButton(&(const ButtonRecord&)Button(3, 100, 0, 0, 0, 0, 2, 1)));
  ButtonRecord big = Button(0x10000, 0, 0);
  EXPECT_FALSE(buttons.AddButton(&big));
  buttons.ResetFocus();
  ASSERT_TRUE(gui().AddControl(5, &buttons));
  Events();
  // Pointer on button 1: focus, press, click.
  ASSERT_TRUE(frames.Play("0 move 110 105\n+20 button down left\n+20 button up left\n", 5));
  EXPECT_EQ(Events(), "0:1 1:1 3:1");
  EXPECT_EQ(gui().GetCurrent(), &buttons);
  // While the window is active every input hit-tests the pointer, which
  // would take the focus back; keys are shown with the window inactive and
  // the pointer at rest. Right moves past the disabled button 2 to 3.
  MainWindowActive() = 0;
  ASSERT_TRUE(frames.Play("0 key down 39\n+20 key up 39\n", 3));
  EXPECT_EQ(Events(), "5:1 0:3");
  // Decide on the focused button.
  ASSERT_TRUE(frames.Play("0 key down 13\n+20 key up 13\n", 3));
  EXPECT_EQ(Events(), "4:3");
  MainWindowActive() = 1;
  // Press on 1, drag off, release elsewhere: 1 2 5 and no click.
  ASSERT_TRUE(frames.Play("0 move 111 105\n+20 button down left\n+20 move 400 400\n+20 button up left\n", 6));
  EXPECT_EQ(Events(), "5:3 0:1 1:1 2:1 5:1");
  // A press on the disabled button, and one where no button is.
  ASSERT_TRUE(frames.Play("0 move 160 105\n+20 button down left\n+20 button up left\n+20 move 500 500\n"
                          "+20 button down left\n+20 button up left\n",
                          8));
  EXPECT_EQ(Events(), "9:2 7");
  // Cancel resets the focused control.
  ASSERT_TRUE(frames.Play("0 move 215 105\n", 2));
  EXPECT_EQ(Events(), "0:3");
  ASSERT_TRUE(frames.Play("0 key down 27\n", 1));
  EXPECT_EQ(Events(), "5:3 6");
  EXPECT_EQ(gui().GetCurrent(), nullptr);
  gui().RemoveAll();
}

TEST_F(GuiTest, ButtonFocusMovesWithoutFocusAndOverlaps) {
  ButtonFramework b;
  b.SetEventCallback(RecordButton, nullptr);
  // A column 1..4 linked up and down round the ends; 1 and 4 disabled.
  ASSERT_TRUE(b.AddButton(&(const ButtonRecord&)Button(1, 0, 0, 1, 4, 2)));
  ASSERT_TRUE(b.AddButton(&(const ButtonRecord&)Button(2, 10, 0, 0, 1, 3)));
  ASSERT_TRUE(b.AddButton(&(const ButtonRecord&)Button(3, 20, 0, 0, 2, 4)));
  ASSERT_TRUE(b.AddButton(&(const ButtonRecord&)Button(4, 30, 0, 1, 3, 1)));
  b.ResetFocus();
  Events();
  struct Row {
    i32 direction;
    u32 focus;
  } rows[] = {{1, 2}, {0, 3}, {4, 2}, {5, 3}, {6, 2}, {7, 3}};
  for (const Row& r : rows) {
    b.FocusMove(-1);
    ASSERT_TRUE(b.FocusMove(r.direction));
    ASSERT_NE(b.GetFocused(), nullptr) << r.direction;
    EXPECT_EQ(b.GetFocused()->id, r.focus) << r.direction;
  }
  // Overlapping buttons: the one added last is hit (x 25 lies on 1, 2 and 3).
  b.ResetFocus();
  Events();
  ASSERT_TRUE(b.Input(25, 5, 0, 0x80000000u, 1));
  EXPECT_EQ(Events(), "0:3");
  // All disabled: no focus.
  ButtonFramework none;
  ASSERT_TRUE(none.AddButton(&(const ButtonRecord&)Button(1, 0, 0, 1)));
  none.ResetFocus();
  ASSERT_TRUE(none.FocusMove(1));
  EXPECT_EQ(none.GetFocused(), nullptr);
}

TEST_F(GuiTest, RootPushMakesLowerControlsDeafAndPopDropsTheUpperOnes) {
  ProbeControl low(0), any(-1);
  ASSERT_TRUE(gui().AddControl(1, &low));
  ASSERT_TRUE(gui().AddControl(9, &any));
  low.focused = true;
  ASSERT_TRUE(frames.Play("0 key down 40\n", 1));
  EXPECT_EQ(low.inputs, 1);
  EXPECT_EQ(low.lastKeys & 0x000F0000u, 0x70000u);  // the focused control sees every group
  EXPECT_EQ(any.lastKeys & 0x000F0000u, 0u);        // one without focus only group 0 and bit 31

  // A pushed root raises the layer at the end of the frame.
  GameTask* sub = CreateTask(nullptr, "SubRoot");
  sub->SetAction([](GameTask*) -> i32 { return 0; }, 0);
  GetTaskControler()->PushRoot(sub);
  ASSERT_TRUE(frames.Play("", 1));
  ASSERT_EQ(gui().GetLayer(), 1);
  EXPECT_EQ(GetUIFControl().GetLayer(), 1);
  ProbeControl high(1);
  ASSERT_TRUE(gui().AddControl(5, &high));
  const int lowInputs = low.inputs;
  ASSERT_TRUE(frames.Play("", 2));
  EXPECT_EQ(low.inputs, lowInputs);  // deaf
  EXPECT_FALSE(low.focused);         // and its focus reset
  EXPECT_EQ(high.inputs, 2);
  EXPECT_GE(any.inputs, 4);

  // The root ending pops back: layer 0 hears again and layer 1 is gone.
  sub->SetFlags(0);
  ASSERT_TRUE(frames.Play("", 1));
  EXPECT_EQ(gui().GetLayer(), 0);
  EXPECT_EQ(GetUIFControl().GetLayer(), 0);
  EXPECT_EQ(gui().GetControls().count(5), 0u);
  EXPECT_EQ(gui().GetControls().count(9), 1u);
  ASSERT_TRUE(frames.Play("", 1));
  EXPECT_EQ(low.inputs, lowInputs + 1);
  gui().RemoveAll();
}

TEST_F(GuiTest, LayerMinusOneIsRefusedAndFocusCyclingSkipsAndWrapsOnlyWithoutCurrent) {
  TraceRecorder traces;
  EXPECT_FALSE(gui().SetLayer(-1, false));
  EXPECT_EQ(traces.Count("error."), 1u);
  EXPECT_EQ(gui().GetLayer(), 0);
  EXPECT_TRUE(gui().Update(0, 0, 0, 0, 1));  // nothing registered

  ProbeControl a(0), deaf(0, false), b(0), other(3);
  gui().AddControl(1, &a);
  gui().AddControl(2, &deaf);
  gui().AddControl(3, &b);
  gui().AddControl(4, &other);
  const u32 tab = 1u << 25;
  ASSERT_TRUE(gui().Update(0, 0, 0, tab, 1));
  EXPECT_EQ(gui().GetCurrent(), &a);
  ASSERT_TRUE(gui().Update(0, 0, 0, tab, 1));
  EXPECT_EQ(gui().GetCurrent(), &b);  // the one that cannot take the focus is skipped
  ASSERT_TRUE(gui().Update(0, 0, 0, tab, 1));
  EXPECT_EQ(gui().GetCurrent(), nullptr);  // no wrap from a current control
  ASSERT_TRUE(gui().Update(0, 0, 0, tab, 1));
  EXPECT_EQ(gui().GetCurrent(), &a);  // wraps from none
  // Two focused after the pass: the later one is reset.
  b.focused = true;
  ASSERT_TRUE(gui().Update(0, 0, 0, 0, 1));
  EXPECT_TRUE(a.focused);
  EXPECT_FALSE(b.focused);
  gui().RemoveAll();
}

TEST(ScrollBarFrameworkTest, ArithmeticWheelKeysAndLimits) {
  ScrollBarFramework s;
  ASSERT_TRUE(s.SetTrackRect(0, 10, 10, 110));  // 100 long
  ASSERT_TRUE(s.SetBackArrowRect(0, 0, 10, 10));
  ASSERT_TRUE(s.SetForwardArrowRect(0, 110, 10, 120));
  s.SetVertical(true);
  s.SetRange(100);
  s.SetPage(16);
  EXPECT_EQ(s.GetThumbLength(), 15);  // ((16 * 65536) / 100) * 100 / 65536, truncated
  EXPECT_EQ(s.GetFreeTrack(), 85);
  s.Reset();
  // Wheel: page-limited stops at 84, otherwise at 99; event 4 with part 5 even at the end.
  std::vector<std::string> ev;
  s.SetEventCallback([](u32 e, u32 p, void* c) {
    static_cast<std::vector<std::string>*>(c)->push_back(std::to_string(e) + ":" + std::to_string(p));
    return true;
  }, &ev);
  s.SetPageLimited(true);
  ASSERT_TRUE(s.Input(500, 500, -50, 0, 3));
  EXPECT_EQ(s.GetPosition(), 84);
  EXPECT_EQ(s.GetThumbOffset(), 85);
  ASSERT_TRUE(s.Input(500, 500, -1, 0, 3));
  EXPECT_EQ(s.GetPosition(), 84);
  EXPECT_EQ(ev.back(), "4:5");
  s.SetPageLimited(false);
  ASSERT_TRUE(s.Input(500, 500, -50, 0, 3));
  EXPECT_EQ(s.GetPosition(), 99);
  ASSERT_TRUE(s.Input(500, 500, 1, 0, ScrollBarFramework::kWheelPage));
  EXPECT_EQ(s.GetPosition(), 83);
  // Keys: down held with repeat scrolls forward on part 0.
  ev.clear();
  s.SetPosition(10);
  ASSERT_TRUE(s.Input(500, 500, 0, 0x3u << 16, 1));
  EXPECT_EQ(s.GetPosition(), 11);
  EXPECT_EQ(s.GetMode(), 3u);
  ASSERT_TRUE(s.Input(500, 500, 0, 0, 1));  // released: the key scroll ends
  EXPECT_EQ(s.GetMode(), 0u);
  // Range 30001 is stored as 30000; range 10 with page 16 lowers the page.
  s.SetRange(30001);
  EXPECT_EQ(s.GetRange(), 30000);
  s.SetRange(10);
  EXPECT_EQ(s.GetPage(), 10);
  TraceRecorder traces;
  EXPECT_FALSE(s.SetTrackRect(0, 10, 0, 20));
  ScrollRect r;
  EXPECT_FALSE(s.GetPartRect(5, &r));
  EXPECT_FALSE(s.SetState(6));
  EXPECT_EQ(traces.Count("error."), 3u);
}

TEST(ScrollBarFrameworkTest, ThumbDragAndRangeEqualToPage) {
  ScrollBarFramework s;
  ASSERT_TRUE(s.SetTrackRect(0, 10, 10, 110));
  ASSERT_TRUE(s.SetBackArrowRect(0, 0, 10, 10));
  ASSERT_TRUE(s.SetForwardArrowRect(0, 110, 10, 120));
  s.SetVertical(true);
  s.SetRange(100);
  s.SetPage(16);
  s.Reset();
  const u32 active = 0x80000000u;
  // Hover the thumb, press, drag 42 down, release beyond the end.
  ASSERT_TRUE(s.Input(5, 15, 0, active, 1));
  ASSERT_TRUE(s.Input(5, 15, 0, active | 0x5, 1));
  ASSERT_EQ(s.GetState(), 5u);
  ASSERT_TRUE(s.Input(5, 57, 0, active | 0x1, 1));
  EXPECT_EQ(s.GetThumbOffset(), 42);
  EXPECT_EQ(s.GetPosition(), 41);  // (((85 / 84) / 2 + 42) * 65536 / 85) * 84 / 65536
  ASSERT_TRUE(s.Input(5, 400, 0, active | 0x1, 1));
  EXPECT_EQ(s.GetThumbOffset(), 85);
  ASSERT_TRUE(s.Input(5, 400, 0, active, 1));
  EXPECT_LE(s.GetPosition(), 99);
  EXPECT_EQ(s.GetState(), 1u);

  // A fixed thumb shorter than the track with range equal to page: the drag moves nothing.
  ScrollBarFramework f;
  ASSERT_TRUE(f.SetTrackRect(0, 10, 10, 110));
  f.SetVertical(true);
  f.SetFixedThumb(true);
  f.SetThumbLength(20);
  f.SetRange(5);
  f.SetPage(5);
  f.Reset();
  EXPECT_EQ(f.GetFreeTrack(), 80);
  ASSERT_TRUE(f.Input(5, 15, 0, active, 1));
  ASSERT_TRUE(f.Input(5, 15, 0, active | 0x5, 1));
  ASSERT_TRUE(f.Input(5, 60, 0, active | 0x1, 1));
  EXPECT_EQ(f.GetPosition(), 0);
  EXPECT_EQ(f.GetThumbOffset(), 0);
  f.SetThumbOffset(50, false);
  EXPECT_EQ(f.GetPosition(), 0);
  EXPECT_EQ(f.GetThumbOffset(), 0);
}

}  // namespace
