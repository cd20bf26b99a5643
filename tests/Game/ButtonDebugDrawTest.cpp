// The button framework's diagnostic drawing: every button lightly filled and
// outlined with a pen whose colour and pattern tell its state.
#include <gtest/gtest.h>

#include "Game/DrawFrameRect.h"
#include "Game/UserInterface/ButtonFramework.h"
#include "LibDx/DD.h"
#include "StageFixture.h"

namespace {

class ButtonDebugDrawTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    ASSERT_TRUE(target.CreateSurface(100, 60, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
    target.Cls(0, nullptr);
  }
  // 0x00RRGGBB of the 32-bit target.
  u32 At(i32 x, i32 y) {
    u8* bits;
    i32 pitch;
    EXPECT_TRUE(target.Lock(&bits, &pitch, nullptr));
    const u8* p = bits + y * pitch + x * 4;
    const u32 v = static_cast<u32>(p[2]) << 16 | p[1] << 8 | p[0];
    target.Unlock(nullptr);
    return v;
  }
  static ButtonRecord Button(u32 id, i32 x, i32 y, u32 flags = 0) {
    ButtonRecord b;
    b.id = id;
    b.flags = flags;
    b.x = x;
    b.y = y;
    b.width = 20;
    b.height = 10;
    return b;
  }
  CDDS target;
};

TEST_F(ButtonDebugDrawTest, EnabledRedDisabledGreyFilledFaintlyAndOutlinedAtTheScreenRectangle) {
  ButtonFramework f;
  f.SetOrigin(5, 4);
  ButtonRecord a = Button(1, 0, 0), b = Button(2, 40, 20, 1);
  ASSERT_TRUE(f.AddButton(&a));
  ASSERT_TRUE(f.AddButton(&b));
  ASSERT_TRUE(f.Draw(&target, 0, 0));
  // Button 1 covers (5, 4)-(25, 14): outline on its own edge pixels.
  for (auto [x, y] : {std::pair{5, 4}, {24, 4}, {24, 13}, {5, 13}, {15, 4}, {5, 9}}) EXPECT_EQ(At(x, y), 0xFF0000u) << x << "," << y;
  const u32 inside = At(15, 9);
  EXPECT_EQ(inside & 0x00FFFF, 0u);
  EXPECT_GE(inside >> 16, 25u);
  EXPECT_LE(inside >> 16, 35u);
  EXPECT_EQ(At(25, 9), 0u);
  EXPECT_EQ(At(15, 14), 0u);
  EXPECT_EQ(At(4, 4), 0u);
  // Button 2, disabled, at (45, 24)-(65, 34) in light grey.
  EXPECT_EQ(At(45, 24), 0xB4B4B4u);
  EXPECT_EQ(At(64, 33), 0xB4B4B4u);
  const u32 grey = At(55, 29);
  EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
  EXPECT_GE(grey & 0xFF, 15u);
  EXPECT_LE(grey & 0xFF, 25u);
}

TEST_F(ButtonDebugDrawTest, ABlockedFrameworkDrawsDottedGreyOrPinkWhenAFocusUnblocksIt) {
  struct Row {
    bool unblock;
    u32 rgb;
  } rows[] = {{false, 0x808080u}, {true, 0x8080FFu}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.unblock);
    target.Cls(0, nullptr);
    ButtonFramework f;
    ButtonRecord a = Button(1, 10, 10);
    ASSERT_TRUE(f.AddButton(&a));
    f.SetBlocked(true);
    f.SetUnblockOnFocus(r.unblock);
    ASSERT_TRUE(f.DebugDraw(&target, 0, 0));
    // The top edge from (10, 10): every other pixel is the pen's, the rest only the faint fill.
    EXPECT_EQ(At(10, 10), r.rgb);
    EXPECT_NE(At(11, 10), r.rgb);
    EXPECT_NE(At(11, 10), 0u);
    EXPECT_EQ(At(12, 10), r.rgb);
  }
}

TEST_F(ButtonDebugDrawTest, NullSurfaceAndNullContextAreRefused) {
  ButtonFramework f;
  EXPECT_FALSE(f.DebugDraw(nullptr, 0, 0));
  const Rect r{0, 0, 4, 4};
  EXPECT_FALSE(DrawFrameRect(&r, nullptr));
  EXPECT_FALSE(DrawFrameRect(nullptr, nullptr));
}

}  // namespace
