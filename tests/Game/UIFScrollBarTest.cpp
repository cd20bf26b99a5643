// The scroll-bar and radio widgets driven by scripted input through the frame.
#include <gtest/gtest.h>

#include <string>

#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "support/TaskTestKit.h"
#include "support/WidgetTestKit.h"

namespace {

class UIFWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NotifyLog::Lines().clear();
    ASSERT_TRUE(frames.started);
    UIFItemDesc d = Desc(1, 0, 0, 0, 800, 600);
    box = GetUIFControl().CreateItem(nullptr, "Item", &d, nullptr);
    ASSERT_NE(box, nullptr);
    box->SetProc(NotifyLog::Proc);
  }
  UIFScrollBar* Bar(u32 flags, i32 arrow, i32 thumb, i32 w, i32 h) {
    UIFScrollBarParam p{flags, arrow, thumb};
    UIFItemDesc d = Desc(2, kUIFCanFocus, 100, 100, w, h);
    UIFItem* item = GetUIFControl().CreateItem(box, "ScrollBar", &d, &p);
    return item ? static_cast<UIFScrollBar*>(item->GetBehaviour()) : nullptr;
  }
  std::string Log() {
    std::string s = NotifyLog::Joined();
    NotifyLog::Lines().clear();
    return s;
  }
  ScriptedFrames frames;
  UIFItem* box = nullptr;
};

TEST_F(UIFWidgetTest, HorizontalLayoutAndTrackLength) {
  UIFScrollBar* s = Bar(0, 10, 0, 100, 12);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->TrackLength(), 80);
  EXPECT_EQ(s->Thickness(), 12);
  EXPECT_EQ(s->forward.x, 90);
  EXPECT_EQ(s->screen[1].left, 100);  // back arrow on screen
  EXPECT_EQ(s->screen[0].right, 200);
}

TEST_F(UIFWidgetTest, ScrollBarArrowsTrackWheelKeysAndDrag) {
  using B = UIFScrollBar;
  UIFScrollBar* s = Bar(B::kVertical | B::kPageLimited, 10, 0, 12, 100);
  ASSERT_NE(s, nullptr);
  s->range = 100;
  s->page = 10;
  s->Layout();
  ASSERT_EQ(s->thumb, 8);  // (10 * 65536 * 80 / 100) / 65536
  ASSERT_EQ(s->freeTrack, 72);
  // The forward arrow: hover, press (scrolls one), release.
  ASSERT_TRUE(frames.Play("0 move 105 195\n+40 button down left\n+20 button up left\n", 6));
  EXPECT_EQ(Log(), "6:2 2:2 14:2 15:2 18:2=1 14:2");
  EXPECT_EQ(s->position, 1);
  // The track after the thumb pages forward, page-limited.
  ASSERT_TRUE(frames.Play("0 move 105 170\n+40 button down left\n+20 button up left\n", 6));
  EXPECT_EQ(s->position, 11);
  EXPECT_NE(Log().find("15:2=3 18:2=11"), std::string::npos);
  // Two wheel notches towards the player scroll forward by the scroll lines.
  ASSERT_TRUE(frames.Play("0 wheel -240\n", 1));
  EXPECT_EQ(s->position, 13);
  // The down key scrolls forward and captures; released, the key scroll ends.
  Log();
  ASSERT_TRUE(frames.Play("0 key down 40\n+20 key up 40\n", 4));
  EXPECT_EQ(s->position, 14);
  EXPECT_NE(Log().find("15:2 18:2=14"), std::string::npos);
  EXPECT_FALSE(GetUIFControl().HasCapture());
  // Drag the thumb: the offset follows the pointer and the position is derived.
  const i32 thumbTop = s->screen[2].top;
  const i32 startOffset = s->thumbOffset;
  ASSERT_TRUE(frames.Play("0 move 105 " + std::to_string(thumbTop + 2) + "\n+40 button down left\n+20 move 105 " +
                              std::to_string(thumbTop + 38) + "\n",
                          6));
  ASSERT_EQ(s->state, 5u);
  EXPECT_EQ(s->thumbOffset, startOffset + 36);
  // position = ((((72 / 90) / 2 + offset) * 90 * 65536) / 72) / 65536
  EXPECT_EQ(s->position, (startOffset + 36) * 90 / 72);
  // Far from the track the thumb goes back to where the drag began.
  Log();
  ASSERT_TRUE(frames.Play("0 move 300 300\n", 2));
  EXPECT_EQ(s->state, 6u);
  EXPECT_EQ(s->thumbOffset, startOffset);
  EXPECT_NE(Log().find("16:2=2"), std::string::npos);
  ASSERT_TRUE(frames.Play("0 button up left\n", 2));
  EXPECT_FALSE(GetUIFControl().HasCapture());
}

TEST_F(UIFWidgetTest, ThumbDragWithRangeEqualToPageMovesNothing) {
  using B = UIFScrollBar;
  // As created: range 1 and page 1; a fixed thumb shorter than the track.
  UIFScrollBar* s = Bar(B::kVertical | B::kPageLimited | B::kFixedThumb, 10, 20, 12, 100);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->freeTrack, 60);
  ASSERT_TRUE(frames.Play("0 move 105 115\n+40 button down left\n+20 move 105 150\n+20 button up left\n", 8));
  EXPECT_EQ(s->position, 0);
  EXPECT_EQ(s->thumbOffset, 0);
  s->SetThumb(40, false);
  EXPECT_EQ(s->position, 0);
  EXPECT_EQ(s->thumbOffset, 0);
}

TEST_F(UIFWidgetTest, TrackPressGrabsTheThumbWithFlagBit3) {
  using B = UIFScrollBar;
  UIFScrollBar* s = Bar(B::kVertical | B::kTrackGrabs, 10, 0, 12, 100);
  ASSERT_NE(s, nullptr);
  s->range = 100;
  s->page = 10;
  s->Layout();
  ASSERT_TRUE(frames.Play("0 move 105 160\n+40 button down left\n", 4));
  EXPECT_EQ(s->state, 5u);
  // The thumb's centre jumped under the pointer: from offset 1 (centre at
  // 115) by 160 - 115.
  EXPECT_EQ(s->thumbOffset, 46);
  ASSERT_TRUE(frames.Play("0 button up left\n", 2));
}

TEST_F(UIFWidgetTest, RadioKeysSkipDisabledAndTheWheelSelectsThePrevious) {
  UIFRadioOptionRecord options[4] = {{0, 0, 0, 20, 20}, {1, 0, 30, 20, 20}, {1, 0, 60, 20, 20}, {0, 0, 90, 20, 20}};
  UIFRadioParam p{1 | 4, 4, options};
  UIFItemDesc d = Desc(3, kUIFCanFocus, 300, 100, 20, 120);
  UIFItem* item = GetUIFControl().CreateItem(box, "Radio", &d, &p);
  ASSERT_NE(item, nullptr);
  auto* r = static_cast<UIFRadio*>(item->GetBehaviour());
  ASSERT_TRUE(frames.Play("", 8));  // the pointer goes idle and stops taking the focus
  ASSERT_TRUE(item->SetFocus());
  ASSERT_TRUE(frames.Play("0 key down 40\n+20 key up 40\n", 3));
  EXPECT_EQ(r->selected, 0);
  Log();
  ASSERT_TRUE(frames.Play("0 key down 40\n+20 key up 40\n", 3));
  EXPECT_EQ(r->selected, 3);
  EXPECT_EQ(Log(), "23:3 20:3=3 25:3=3");
  ASSERT_TRUE(frames.Play("0 wheel 120\n", 1));
  EXPECT_EQ(r->selected, 0);
  EXPECT_EQ(Log(), "23:3=3 20:3 25:3");
}

}  // namespace
