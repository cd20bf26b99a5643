#include <gtest/gtest.h>

#include "LibApp/DialogUtil.h"
#include "Platform/DialogWindow.h"
#include "support/TempDir.h"

namespace {

using plat::DialogKind;
using plat::PixelRect;

plat::WindowHandle Make(DialogKind kind, plat::WindowHandle parent, PixelRect rect, int32_t id = 0) {
  plat::DialogWindowDesc desc;
  desc.kind = kind;
  desc.parent = parent;
  desc.rect = rect;
  desc.id = id;
  return plat::CreateDialogWindow(desc);
}

PixelRect RectOf(plat::WindowHandle w) {
  PixelRect r{-1, -1, -1, -1};
  EXPECT_TRUE(plat::GetWindowRect(w, &r));
  return r;
}

void ExpectRect(plat::WindowHandle w, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const PixelRect r = RectOf(w);
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.right, right);
  EXPECT_EQ(r.bottom, bottom);
}

// The headless screen and work area: KELMAR_SCREEN_SIZE, here 1024x768.
class DialogUtilTest : public ::testing::Test {
 protected:
  void SetUp() override { m_env.Set("KELMAR_SCREEN_SIZE", "1024x768"); }
  testsupport::ScopedEnv m_env;
};

TEST_F(DialogUtilTest, CentringOnTheScreenAndOnAnotherWindowKeepsTheSize) {
  plat::WindowHandle dialog = Make(DialogKind::TopLevel, nullptr, {10, 20, 10 + 301, 20 + 201});
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(CenterWindowOnScreen(dialog, true));
  // (1024 - 301) / 2 and (768 - 201) / 2, rounded down.
  ExpectRect(dialog, 361, 283, 361 + 301, 283 + 201);
  EXPECT_EQ(plat::GetDialogWindow(dialog)->moves, 1u);
  EXPECT_TRUE(plat::GetDialogWindow(dialog)->lastMoveRepainted);

  plat::WindowHandle reference = Make(DialogKind::TopLevel, nullptr, {100, 50, 500, 350});
  EXPECT_TRUE(CenterWindowOnWindow(reference, dialog, false));
  ExpectRect(dialog, 100 + (400 - 301) / 2, 50 + (300 - 201) / 2, 149 + 301, 99 + 201);
  EXPECT_FALSE(plat::GetDialogWindow(dialog)->lastMoveRepainted);

  // A window larger than its reference lies over it on both sides.
  plat::WindowHandle small = Make(DialogKind::TopLevel, nullptr, {0, 0, 100, 100});
  EXPECT_TRUE(CenterWindowOnWindow(small, dialog, true));
  ExpectRect(dialog, (100 - 301) / 2, (100 - 201) / 2, (100 - 301) / 2 + 301, (100 - 201) / 2 + 201);
}

TEST_F(DialogUtilTest, NullAndUnknownWindowsMoveNothing) {
  plat::WindowHandle dialog = Make(DialogKind::TopLevel, nullptr, {10, 20, 110, 120});
  int stranger = 0;
  EXPECT_FALSE(CenterWindowOnScreen(nullptr, true));
  EXPECT_FALSE(CenterWindowOnScreen(&stranger, true));
  EXPECT_FALSE(CenterWindowOnWindow(nullptr, dialog, true));
  EXPECT_FALSE(CenterWindowOnWindow(dialog, nullptr, true));
  EXPECT_FALSE(CenterWindowOnParent(nullptr));
  // A window without an owner has no parent to centre on.
  EXPECT_FALSE(CenterWindowOnParent(dialog));
  ExpectRect(dialog, 10, 20, 110, 120);
  EXPECT_EQ(plat::GetDialogWindow(dialog)->moves, 0u);
  SetDlgItemCheck(nullptr, 1, true);
  SetDlgItemCheck(dialog, 1, true);  // no such control
}

TEST_F(DialogUtilTest, CentringOnTheParentStaysInsideTheWorkArea) {
  struct Case {
    PixelRect parent;
    int32_t width, height;
    int32_t left, top;
  } cases[] = {
      {{100, 100, 500, 400}, 200, 100, 200, 200},    // inside: the plain centre
      {{-300, 10, 100, 210}, 300, 100, 0, 60},       // off the left edge: pushed right
      {{900, 700, 1100, 760}, 300, 200, 724, 568},   // off the right and bottom edges: pushed back
      {{300, -200, 500, 0}, 100, 100, 350, 0},       // off the top: pushed down
      {{0, 0, 1024, 768}, 1100, 800, 0, 0},          // larger than the area: its top-left corner counts
  };
  for (const Case& c : cases) {
    plat::WindowHandle parent = Make(DialogKind::TopLevel, nullptr, c.parent);
    plat::WindowHandle dialog = Make(DialogKind::TopLevel, parent, {5, 5, 5 + c.width, 5 + c.height});
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(CenterWindowOnParent(dialog));
    ExpectRect(dialog, c.left, c.top, c.left + c.width, c.top + c.height);
    plat::DestroyDialogWindow(parent);
    EXPECT_FALSE(plat::IsDialogWindow(dialog)) << "an owned window goes with its owner";
  }
}

TEST_F(DialogUtilTest, CheckButtonsByIdentifier) {
  plat::WindowHandle dialog = Make(DialogKind::TopLevel, nullptr, {0, 0, 300, 200});
  plat::WindowHandle box = Make(DialogKind::CheckButton, dialog, {10, 10, 110, 30}, 1160);
  plat::WindowHandle label = Make(DialogKind::Static, dialog, {10, 40, 110, 60}, 1161);
  ASSERT_NE(box, nullptr);
  SetDlgItemCheck(dialog, 1160, true);
  EXPECT_TRUE(plat::GetButtonCheck(box));
  SetDlgItemCheck(dialog, 1160, false);
  EXPECT_FALSE(plat::GetButtonCheck(box));
  // A static text has no tick.
  SetDlgItemCheck(dialog, 1161, true);
  EXPECT_FALSE(plat::GetButtonCheck(label));
  // The control of another dialog with the same identifier is not touched.
  plat::WindowHandle other = Make(DialogKind::TopLevel, nullptr, {0, 0, 300, 200});
  plat::WindowHandle otherBox = Make(DialogKind::CheckButton, other, {10, 10, 110, 30}, 1160);
  SetDlgItemCheck(dialog, 1160, true);
  EXPECT_FALSE(plat::GetButtonCheck(otherBox));
  // A control needs a dialog to sit in.
  EXPECT_EQ(Make(DialogKind::CheckButton, nullptr, {0, 0, 10, 10}, 1), nullptr);
}

TEST_F(DialogUtilTest, ToolTipWindowAndItsTools) {
  plat::WindowHandle dialog = Make(DialogKind::TopLevel, nullptr, {40, 30, 440, 330});
  plat::WindowHandle box = Make(DialogKind::CheckButton, dialog, {10, 20, 130, 44}, 1001);
  plat::WindowHandle tip = CreateToolTipWindow(nullptr, dialog, 240);
  ASSERT_NE(tip, nullptr);
  const plat::DialogWindow* state = plat::GetDialogWindow(tip);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->kind, DialogKind::ToolTip);
  EXPECT_EQ(state->parent, dialog);
  EXPECT_TRUE(state->toolTip.alwaysShown);
  EXPECT_EQ(state->toolTip.autoPopMs, 30000u);
  EXPECT_EQ(state->toolTip.initialMs, 200u);
  EXPECT_EQ(state->toolTip.maxWidth, 240);

  EXPECT_FALSE(AddToolTip(nullptr, box, "a"));
  EXPECT_FALSE(AddToolTip(tip, nullptr, "a"));
  EXPECT_FALSE(AddToolTip(tip, box, nullptr));
  EXPECT_FALSE(AddToolTip(box, box, "not a tool-tip window"));
  EXPECT_TRUE(state->toolTip.tools.empty());

  ASSERT_TRUE(AddToolTip(tip, box, "音声を再生します"));
  ASSERT_EQ(state->toolTip.tools.size(), 1u);
  const plat::ToolTipTool& tool = state->toolTip.tools[0];
  EXPECT_EQ(tool.control, box);
  EXPECT_EQ(tool.text, "音声を再生します");
  // The control's client rectangle.
  EXPECT_EQ(tool.area.left, 0);
  EXPECT_EQ(tool.area.top, 0);
  EXPECT_EQ(tool.area.right, 120);
  EXPECT_EQ(tool.area.bottom, 24);
  // A control's window rectangle is on the screen, through its dialog.
  ExpectRect(box, 50, 50, 170, 74);

  // A control that goes leaves the tool-tip window's list.
  plat::DestroyDialogWindow(box);
  EXPECT_TRUE(plat::GetDialogWindow(tip)->toolTip.tools.empty());

  // Without an owner the window is still made.
  EXPECT_NE(CreateToolTipWindow(nullptr, nullptr, 100), nullptr);
}

}  // namespace
