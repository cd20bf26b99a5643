#include "LibGame/WheelAccumulator.h"

#include <gtest/gtest.h>

#include <vector>

// One row per frame: the wheel deltas that arrive in it, the notches the frame
// sees, then the frame's end with its elapsed time.
TEST(WheelAccumulator, FrameTrace) {
  struct Row {
    std::vector<i32> deltas;
    i32 notches;
    u32 elapsed;
  } rows[] = {
      {{120, 120}, 2, 16},   // two messages in one frame: both notches count
      {{}, 0, 16},
      {{60}, 0, 16},
      {{60}, 1, 16},         // +60 twice: one notch in the second message's frame
      {{-240}, -2, 16},
      {{-60, 180}, 1, 16},   // within one frame: -60 leaves -60, then +120 in total
      {{60}, 0, 1000},       // half a notch, then a second without the wheel
      {{60}, 0, 16},         // the remainder was dropped
      {{60}, 1, 16},
      {{30, 30, 30, 30}, 1, 16},
  };
  WheelAccumulator wheel;
  for (size_t i = 0; i < std::size(rows); ++i) {
    for (i32 d : rows[i].deltas) wheel.OnWheel(d);
    EXPECT_EQ(wheel.GetWheelNotches(), rows[i].notches) << "frame " << i;
    wheel.EndFrame(rows[i].elapsed);
    EXPECT_EQ(wheel.GetWheelNotches(), 0);
  }
}

TEST(WheelAccumulator, MessageWordAndScrollLines) {
  WheelAccumulator wheel;
  wheel.OnWheelMessage(0xFF880000u);  // delta -120 in the high word
  EXPECT_EQ(wheel.GetWheelNotches(), -1);
  wheel.OnWheelMessage(0x00F00008u);  // +240, key flags in the low word
  EXPECT_EQ(wheel.GetWheelNotches(), 1);
  wheel.SetScrollLines(0);
  EXPECT_EQ(wheel.GetScrollLines(), 1u);
  wheel.SetScrollLines(3);
  EXPECT_EQ(wheel.GetScrollLines(), 3u);
}
