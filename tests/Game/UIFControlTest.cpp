// The widget toolkit driven by scripted input through the task controller.
#include <gtest/gtest.h>

#include <string>

#include "Game/AppGlobals.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "support/TaskTestKit.h"
#include "Platform/Caret.h"
#include "Platform/Window.h"
#include "support/WidgetTestKit.h"

namespace {

class UIFTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NotifyLog::Lines().clear();
    ASSERT_TRUE(frames.started);
  }
  UIFControl& ui() { return GetUIFControl(); }
  UIFItem* Make(UIFItem* parent, const char* cls, const UIFItemDesc& d, void* param = nullptr) {
    UIFItem* item = ui().CreateItem(parent, cls, &d, param);
    EXPECT_NE(item, nullptr) << d.id;
    return item;
  }
  UIFItem* Container(u32 id, i32 x, i32 y, i32 w, i32 h, u32 flags = 0) {
    UIFItem* c = Make(nullptr, "Item", Desc(id, flags, x, y, w, h));
    if (c) c->SetProc(NotifyLog::Proc);
    return c;
  }
  std::string Move(i32 x, i32 y) { return "0 move " + std::to_string(x) + " " + std::to_string(y) + "\n"; }
  u32 FocusId() { return ui().GetFocus() ? ui().GetFocus()->GetId() : 0; }

  ScriptedFrames frames;
};

TEST_F(UIFTest, PointerFocusesTheShallowestLowestIdItemAndSkipsHiddenLayersAndDisabled) {
  UIFItem* box = Container(1, 100, 100, 200, 200);
  // Siblings overlap at (150, 150); the lower id wins.
  Make(box, "Item", Desc(5, kUIFCanFocus, 40, 40, 50, 50));
  Make(box, "Item", Desc(3, kUIFCanFocus, 40, 40, 50, 50));
  // A focusable container over a focusable child takes the pointer itself.
  UIFItem* group = Make(box, "Item", Desc(8, kUIFCanFocus, 100, 100, 80, 80));
  Make(group, "Item", Desc(1, kUIFCanFocus, 0, 0, 20, 20));
  // A plain container passes the pointer to its child.
  UIFItem* plain = Make(box, "Item", Desc(9, 0, 0, 100, 60, 60));
  UIFItem* leaf = Make(plain, "Item", Desc(2, kUIFCanFocus, 10, 10, 20, 20));
  ASSERT_TRUE(group && leaf);
  EXPECT_EQ(leaf->GetAbsX(), 110);
  EXPECT_EQ(leaf->GetAbsY(), 210);

  struct Row {
    i32 x, y;
    u32 focus;
  } rows[] = {{150, 150, 3}, {205, 205, 8}, {115, 215, 2}, {102, 202, 0}, {5, 5, 0}};
  for (const Row& r : rows) {
    ASSERT_TRUE(frames.Play(Move(r.x, r.y), 2));
    EXPECT_EQ(FocusId(), r.focus) << r.x << "," << r.y;
  }
  // Disabled: the item is passed over and a focused one loses the focus.
  ASSERT_TRUE(frames.Play(Move(150, 150), 2));
  ASSERT_EQ(FocusId(), 3u);
  box->FindChild(3)->Enable(false);
  EXPECT_EQ(ui().GetFocus(), nullptr);
  ASSERT_TRUE(frames.Play(Move(151, 151), 2));
  EXPECT_EQ(FocusId(), 5u);
  // An item of another layer is deaf to the pointer.
  box->FindChild(5)->SetLayer(2);
  ASSERT_TRUE(frames.Play(Move(152, 152), 2));
  EXPECT_EQ(ui().GetFocus(), nullptr);
  box->FindChild(5)->SetLayer(-1);
  ASSERT_TRUE(frames.Play(Move(153, 153), 2));
  EXPECT_EQ(FocusId(), 5u);
  // The pointer leaving the item takes the focus away.
  ASSERT_TRUE(frames.Play(Move(700, 500), 2));
  EXPECT_EQ(ui().GetFocus(), nullptr);
}

TEST_F(UIFTest, DisablingAContainerBlocksItsSubtreeAndReEnablingRestoresTheFlagsNotTheFocus) {
  UIFItem* box = Container(1, 0, 0, 300, 300);
  UIFItem* inner = Make(box, "Item", Desc(2, 0, 0, 0, 100, 100));
  UIFItem* leaf = Make(inner, "Item", Desc(1, kUIFCanFocus, 10, 10, 20, 20));
  ASSERT_TRUE(frames.Play(Move(15, 15), 2));
  ASSERT_TRUE(leaf->HasFocus());
  box->Enable(false);
  EXPECT_TRUE(inner->IsBlocked());
  EXPECT_TRUE(leaf->IsBlocked());
  EXPECT_FALSE(leaf->HasFocus());
  // A child created under a blocked parent is blocked at once.
  UIFItem* late = Make(inner, "Item", Desc(7, kUIFCanFocus, 50, 50, 10, 10));
  EXPECT_TRUE(late->IsBlocked());
  ASSERT_TRUE(frames.Play(Move(16, 16), 2));
  EXPECT_EQ(ui().GetFocus(), nullptr);
  box->Enable(true);
  EXPECT_FALSE(leaf->IsBlocked());
  EXPECT_FALSE(late->IsBlocked());
  EXPECT_EQ(ui().GetFocus(), nullptr);
  // Moving the container moves every descendant.
  EXPECT_TRUE(box->SetPosition(100, 0));
  EXPECT_EQ(leaf->GetAbsX(), 110);
  EXPECT_EQ(late->GetAbsX(), 150);
}

TEST_F(UIFTest, CreationFailuresTraceAndReturnNull) {
  TraceRecorder traces;
  UIFItemDesc d = Desc(1, 0, 0, 0, 10, 10);
  EXPECT_EQ(ui().CreateItem(nullptr, "NoSuchClass", &d, nullptr), nullptr);
  EXPECT_EQ(ui().CreateItem(nullptr, "button", &d, nullptr), nullptr);  // names compare exactly
  EXPECT_EQ(ui().CreateItem(nullptr, nullptr, &d, nullptr), nullptr);
  EXPECT_EQ(ui().CreateItem(nullptr, "Item", nullptr, nullptr), nullptr);
  ASSERT_NE(ui().CreateItem(nullptr, "Item", &d, nullptr), nullptr);
  EXPECT_EQ(ui().CreateItem(nullptr, "Item", &d, nullptr), nullptr);  // duplicate id
  UIFItemDesc bad = Desc(2, 0, 0, 0, -1, 10);
  EXPECT_EQ(ui().CreateItem(nullptr, "Item", &bad, nullptr), nullptr);
  // A parent from another control.
  UIFControl other;
  ASSERT_TRUE(other.Init());
  UIFItemDesc d3 = Desc(3, 0, 0, 0, 10, 10);
  EXPECT_EQ(ui().CreateItem(other.GetRoot(), "Item", &d3, nullptr), nullptr);
  // Widget classes refuse bad creation parameters.
  UIFRadioParam oneOption{0, 1, nullptr};
  EXPECT_EQ(ui().CreateItem(nullptr, "Radio", &d3, &oneOption), nullptr);
  UIFScrollBarParam negative{0, -1, 0};
  EXPECT_EQ(ui().CreateItem(nullptr, "ScrollBar", &d3, &negative), nullptr);
  EXPECT_EQ(ui().CreateItem(nullptr, "ScrollBar", &d3, nullptr), nullptr);
  EXPECT_EQ(traces.Count("error."), 13u);  // a refused creation traces in the class and in the control
  EXPECT_EQ(ui().GetRoot()->GetChildren().size(), 1u);
  EXPECT_EQ(ui().GetRoot()->FindChild(3), nullptr);
}

// A 3x3 grid of ids 1..9 (row-major) wired to their grid neighbours, and
// an irregular row whose links use sibling and tree codes.
TEST_F(UIFTest, NeighbourSearchTable) {
  UIFItem* grid = Container(1, 0, 0, 300, 300);
  for (u32 id = 1; id <= 9; ++id) {
    const u32 r = (id - 1) / 3, c = (id - 1) % 3;
    Make(grid, "Item",
         Desc(id, kUIFCanFocus, c * 50, r * 50, 40, 40, r > 0 ? id - 3 : 0, r < 2 ? id + 3 : 0, c > 0 ? id - 1 : 0,
              c < 2 ? id + 1 : 0));
  }
  grid->FindChild(5)->Enable(false);  // the centre is skipped by following its own links
  UIFItem* odd = Container(2, 400, 0, 300, 300);
  Make(odd, "Item", Desc(10, kUIFCanFocus, 0, 0, 40, 40, kUIFSelf, kUIFNextSibling, 99, 30));
  Make(odd, "Item", Desc(20, kUIFCanFocus | kUIFDisabled, 50, 0, 40, 40, 0, 0, 0, 30));
  Make(odd, "Item", Desc(30, kUIFCanFocus, 100, 0, 40, 40, kUIFPrevSibling, kUIFNextSibling, 20, 0));
  Make(odd, "Item", Desc(40, kUIFCanFocus, 150, 0, 40, 40, 0x10000, kUIFNextInTree, kUIFPrevInTree, 0));

  const u32 both = kUIFNeedFocusable | kUIFNeedEnabled;
  struct Row {
    u32 group, from, direction, conditions, expected;  // 0 = none
  } rows[] = {
      {1, 1, 1, both, 4},  {1, 1, 3, both, 2},  {1, 1, 0, both, 1},  {1, 1, 2, both, 1},
      {1, 1, 0, both | kUIFNoWrap, 0},
      {1, 2, 1, both, 8},  // through the disabled centre
      {1, 4, 3, both, 6},  {1, 6, 2, both, 4},  {1, 8, 0, both, 2},
      {1, 9, 0, both, 6},  {1, 9, 2, both, 8},  {1, 9, 1, both, 9},  {1, 9, 3, both, 9},
      {1, 3, 2, both, 2},  {1, 7, 3, both, 8},
      {1, 4, 3, 0, 5},     // without conditions the disabled item is a target
      {1, 4, 4, both, 6},  {1, 6, 5, both, 4},  {1, 9, 4, both, 1},  {1, 1, 5, both, 9},
      {2, 10, 0, both, 10},  // itself
      {2, 10, 1, both, 30},  // next sibling, past the disabled one
      {2, 10, 2, both, 10},  // no such sibling: the start item
      {2, 10, 2, both | kUIFNoWrap, 0},
      {2, 10, 3, both, 30},
      {2, 30, 2, both, 30},  // chain through disabled 20 back to 30
      {2, 30, 0, both, 10},  // previous sibling, past the disabled one
      {2, 40, 0, both, 40},  // 0x10000 is not allowed
      {2, 40, 1, both, 0},   // next in tree order: the end of the tree
      {2, 40, 3, both, 40},
  };
  for (const Row& r : rows) {
    UIFItem* group = ui().GetRoot()->FindChild(r.group);
    UIFItem* from = group->FindChild(r.from);
    UIFItem* got = from->FindNeighbour(UIFNeighbourCode(r.direction, r.conditions));
    EXPECT_EQ(got ? got->GetId() : 0u, r.expected)
        << "group " << r.group << " from " << r.from << " dir " << r.direction << " cond " << r.conditions;
  }
}

TEST_F(UIFTest, TreeOrderMovesBetweenGroups) {
  // root: A(1){a1, a2}, B(2, tab stop){b1, b2(tab stop), b3}, c(3)
  UIFItem* a = Make(nullptr, "Item", Desc(1, 0, 0, 0, 100, 100));
  Make(a, "Item", Desc(1, kUIFCanFocus, 0, 0, 10, 10));
  Make(a, "Item", Desc(2, kUIFCanFocus, 10, 0, 10, 10));
  UIFItem* b = Make(nullptr, "Item", Desc(2, kUIFTabStop, 100, 0, 100, 100));
  Make(b, "Item", Desc(1, kUIFCanFocus | kUIFDisabled, 0, 0, 10, 10));
  Make(b, "Item", Desc(2, kUIFCanFocus, 10, 0, 10, 10));
  Make(b, "Item", Desc(3, kUIFCanFocus | kUIFTabStop, 20, 0, 10, 10));
  UIFItem* c = Make(nullptr, "Item", Desc(3, kUIFCanFocus, 200, 0, 10, 10));
  const u32 both = kUIFNeedFocusable | kUIFNeedEnabled;
  auto name = [&](UIFItem* i) -> std::string {
    if (!i) return "none";
    return std::to_string(i->GetParent()->GetId()) + "." + std::to_string(i->GetId());
  };
  // From a1: the next head is B (not focusable); its run goes on to b2 after the disabled b1.
  EXPECT_EQ(name(a->FindChild(1)->FindNeighbour(UIFNeighbourCode(6, both))), "2.2");
  // From b2: the next head is b3.
  EXPECT_EQ(name(b->FindChild(2)->FindNeighbour(UIFNeighbourCode(6, both))), "2.3");
  // From b3: up out of B; c is no head (not first, no tab stop) and is not in a run.
  EXPECT_EQ(name(b->FindChild(3)->FindNeighbour(UIFNeighbourCode(6, both))), "none");
  // Backwards from c: b3 is a head and meets the conditions.
  EXPECT_EQ(name(c->FindNeighbour(UIFNeighbourCode(7, both))), "2.3");
  // Backwards from b3: b2 is remembered, b1 the head fails, so b2.
  EXPECT_EQ(name(b->FindChild(3)->FindNeighbour(UIFNeighbourCode(7, both))), "2.2");
  // Backwards from b2: b1 head fails with nothing remembered; B fails; a2 remembered; a1 head meets.
  EXPECT_EQ(name(b->FindChild(2)->FindNeighbour(UIFNeighbourCode(7, both))), "1.1");
  EXPECT_EQ(name(a->FindChild(1)->FindNeighbour(UIFNeighbourCode(7, both))), "none");
}

TEST_F(UIFTest, KeysMoveTheFocusAndReachTheRootWhenNothingIsFocused) {
  UIFItem* row = Container(1, 0, 300, 300, 100);
  Make(row, "Item", Desc(1, kUIFCanFocus, 0, 0, 40, 40, 0, 0, 0, 2));
  Make(row, "Item", Desc(2, kUIFCanFocus, 50, 0, 40, 40, 0, 0, 1, 3));
  Make(row, "Item", Desc(3, kUIFCanFocus, 100, 0, 40, 40, 0, 0, 2, 0));
  ASSERT_TRUE(frames.Play("", 8));  // the resting pointer goes idle
  // Nothing focused: down makes the root focus its first usable item
  // (row 1 cannot take the focus, so the next group's head, item 1).
  ASSERT_TRUE(frames.Play("0 key down 40\n+1 key up 40\n", 3));
  EXPECT_EQ(FocusId(), 1u);
  ASSERT_TRUE(frames.Play("0 key down 39\n", 1));
  EXPECT_EQ(FocusId(), 2u);
  ASSERT_TRUE(frames.Play("0 key up 39\n", 1));
  ASSERT_TRUE(frames.Play("0 key down 39\n", 1));
  EXPECT_EQ(FocusId(), 3u);
  ASSERT_TRUE(frames.Play("0 key up 39\n", 1));
  // From a cleared focus, left goes to the previous sibling of the start
  // item, wrapping round to the last.
  ui().SetFocus(nullptr);
  ASSERT_TRUE(frames.Play("0 key down 37\n", 1));
  EXPECT_EQ(FocusId(), 3u);
  ASSERT_TRUE(frames.Play("0 key up 37\n", 1));
}

TEST_F(UIFTest, FocusChangesCanBeRefusedByTheParent) {
  UIFItem* box = Container(1, 0, 0, 300, 100);
  UIFItem* one = Make(box, "Button", Desc(1, kUIFCanFocus, 0, 0, 40, 40));
  UIFItem* two = Make(box, "Button", Desc(2, kUIFCanFocus, 50, 0, 40, 40));
  ASSERT_TRUE(one->SetFocus());
  EXPECT_EQ(NotifyLog::Joined(), "6:1 2:1");
  NotifyLog::Lines().clear();
  box->SetProc([](UIFItem* item, u32 message, void* data, UIFBehaviour* b) -> i32 {
    if (message == kUIFNotify && static_cast<UIFNotifyData*>(data)->code == 7) return 1;
    return NotifyLog::Proc(item, message, data, b);
  });
  EXPECT_FALSE(two->SetFocus());
  EXPECT_TRUE(one->HasFocus());
  // An item that cannot take the focus counts as none; an item of another
  // control is refused.
  UIFControl other;
  ASSERT_TRUE(other.Init());
  TraceRecorder traces;
  EXPECT_FALSE(other.SetFocus(two));
  EXPECT_EQ(traces.Count("error."), 1u);
  box->SetProc(NotifyLog::Proc);
  ui().DestroyItem(box);
  EXPECT_EQ(ui().GetFocus(), nullptr);
  EXPECT_TRUE(ui().GetRoot()->GetChildren().empty());
}

TEST_F(UIFTest, ButtonPressClickReleaseOutsideDisabledAndKeys) {
  UIFItem* box = Container(1, 0, 0, 400, 400);
  UIFItem* button = Make(box, "Button", Desc(1, kUIFCanFocus, 100, 100, 50, 30));
  ASSERT_TRUE(button);
  // Hover, press, release on it: focus, pressed, clicked.
  ASSERT_TRUE(frames.Play(Move(110, 110) + "+20 button down left\n+20 button up left\n", 5));
  EXPECT_EQ(NotifyLog::Joined(), "6:1 2:1 3:1 8:1");
  EXPECT_TRUE(button->HasFocus());
  EXPECT_FALSE(ui().HasCapture());
  // Press, drag off, back on, off again and release outside: 3 4 3 4, the
  // focus is given up and no click.
  NotifyLog::Lines().clear();
  ASSERT_TRUE(frames.Play("0 button down left\n+20 move 300 300\n+20 move 120 110\n+20 move 300 300\n"
                          "+20 button up left\n",
                          7));
  EXPECT_EQ(NotifyLog::Joined(), "3:1 4:1 3:1 4:1 7:1 5:1");
  EXPECT_FALSE(button->HasFocus());
  // Decide and cancel while focused.
  ASSERT_TRUE(frames.Play(Move(111, 111), 2));
  NotifyLog::Lines().clear();
  ASSERT_TRUE(frames.Play("0 key down 13\n+20 key up 13\n+20 key down 27\n+20 key up 27\n", 6));
  EXPECT_EQ(NotifyLog::Joined(), "9:1 13:1");
  EXPECT_TRUE(button->HasFocus());  // a zero answer to 13 keeps the focus
  // Disabling drops the focus; a disabled button takes no pointer.
  NotifyLog::Lines().clear();
  button->Enable(false);
  EXPECT_EQ(NotifyLog::Joined(), "7:1 5:1");
  NotifyLog::Lines().clear();
  ASSERT_TRUE(frames.Play(Move(112, 112) + "+20 button down left\n+20 button up left\n", 5));
  EXPECT_EQ(NotifyLog::Joined(), "");
  EXPECT_EQ(ui().GetFocus(), nullptr);
}

TEST_F(UIFTest, ButtonCancelAnsweredNonZeroGivesUpTheFocus) {
  UIFItem* box = Container(1, 0, 0, 400, 400);
  box->SetProc([](UIFItem* item, u32 message, void* data, UIFBehaviour* b) -> i32 {
    NotifyLog::Proc(item, message, data, b);
    return message == kUIFNotify && static_cast<UIFNotifyData*>(data)->code == kUIFButtonCancel ? 1 : 0;
  });
  UIFItem* button = Make(box, "Button", Desc(1, kUIFCanFocus, 100, 100, 50, 30));
  ASSERT_TRUE(button->SetFocus());
  ASSERT_TRUE(frames.Play("0 key down 27\n+20 key up 27\n", 3));
  EXPECT_FALSE(button->HasFocus());
}

TEST_F(UIFTest, EditShowsTheCaretOnDecideHidesItOnTheNextAndThenSwallowsKeys) {
  plat::WindowDesc wd;
  wd.proc = [](plat::WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
  MainWindow() = plat::CreateMainWindow(wd);
  ASSERT_NE(MainWindow(), nullptr);
  UIFItem* box = Container(1, 20, 10, 400, 400);
  UIFItem* edit = Make(box, "Edit", Desc(1, kUIFCanFocus, 100, 100, 120, 20));
  Make(box, "Button", Desc(2, kUIFCanFocus, 100, 140, 120, 20));
  ASSERT_TRUE(edit);
  ASSERT_TRUE(frames.Play(Move(130, 115), 2));
  ASSERT_TRUE(edit->HasFocus());
  EXPECT_EQ(plat::GetCaretState().window, nullptr);
  // Decide: a caret 2 wide and as tall as the item at its place, the input method on.
  ASSERT_TRUE(frames.Play("0 key down 13\n+20 key up 13\n", 3));
  plat::CaretState c = plat::GetCaretState();
  EXPECT_EQ(c.window, MainWindow());
  EXPECT_EQ(c.x, 120);
  EXPECT_EQ(c.y, 110);
  EXPECT_EQ(c.width, 2);
  EXPECT_EQ(c.height, 20);
  EXPECT_TRUE(c.shown);
  EXPECT_TRUE(c.inputMethodOn);
  EXPECT_TRUE(ui().HasCapture());
  // The next decide takes them away; the edit keeps the focus and swallows
  // the arrow that would move it to the button below.
  ASSERT_TRUE(frames.Play("0 key down 13\n+20 key up 13\n+20 key down 40\n+20 key up 40\n", 5));
  c = plat::GetCaretState();
  EXPECT_EQ(c.window, nullptr);
  EXPECT_FALSE(c.inputMethodOn);
  EXPECT_FALSE(ui().HasCapture());
  EXPECT_TRUE(edit->HasFocus());
  // The state stays 3 until the focus goes; focused anew, a decide shows the
  // caret again, and losing the focus takes caret and input method away.
  ASSERT_TRUE(frames.Play("0 key down 13\n+20 key up 13\n", 3));
  EXPECT_EQ(plat::GetCaretState().window, nullptr);
  ASSERT_TRUE(edit->KillFocus());
  ASSERT_TRUE(frames.Play(Move(131, 116), 2));
  ASSERT_TRUE(edit->HasFocus());
  ASSERT_TRUE(frames.Play("0 key down 13\n+20 key up 13\n", 3));
  EXPECT_TRUE(plat::GetCaretState().shown);
  NotifyLog::Lines().clear();
  ASSERT_TRUE(edit->KillFocus());
  EXPECT_EQ(NotifyLog::Joined(), "7:1 5:1");
  EXPECT_EQ(plat::GetCaretState().window, nullptr);
  EXPECT_FALSE(plat::GetCaretState().inputMethodOn);
  plat::DestroyWindow(MainWindow());
  MainWindow() = nullptr;
}

}  // namespace
