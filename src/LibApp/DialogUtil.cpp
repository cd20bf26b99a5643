/*
 * Places dialog windows by computing a top-left corner from window rectangles, and wraps the
 * platform calls for check buttons and tool tips. The centring functions measure first and move
 * last, so a rectangle that cannot be read leaves the window where it was. A tool tip takes two
 * steps: CreateToolTipWindow makes the window, then AddToolTip attaches a control to it.
 */
#include "LibApp/DialogUtil.h"

#include "Platform/DialogWindow.h"
#include "Platform/Screen.h"

namespace {

i32 Width(const plat::PixelRect& r) { return r.right - r.left; }
i32 Height(const plat::PixelRect& r) { return r.bottom - r.top; }

}  // namespace

bool CenterWindowOnScreen(plat::WindowHandle window, bool repaint) {
  plat::PixelRect r;
  if (!plat::GetWindowRect(window, &r)) return false;
  int screenWidth = 0, screenHeight = 0;
  plat::GetScreenSize(&screenWidth, &screenHeight);
  const i32 w = Width(r), h = Height(r);
  return plat::MoveDialogWindow(window, (screenWidth - w) / 2, (screenHeight - h) / 2, w, h, repaint);
}

bool CenterWindowOnWindow(plat::WindowHandle reference, plat::WindowHandle window, bool repaint) {
  plat::PixelRect ref, r;
  if (!plat::GetWindowRect(reference, &ref) || !plat::GetWindowRect(window, &r)) return false;
  const i32 w = Width(r), h = Height(r);
  // A window larger than the reference overhangs it on both sides: left 100, width 300 and w 500
  // give x = 100 + (300 - 500) / 2 = 0. The result is not clamped to the screen.
  return plat::MoveDialogWindow(window, ref.left + (Width(ref) - w) / 2, ref.top + (Height(ref) - h) / 2, w, h, repaint);
}

bool CenterWindowOnParent(plat::WindowHandle window) {
  plat::PixelRect parent, r;
  if (!plat::GetWindowRect(plat::GetParentWindow(window), &parent) || !plat::GetWindowRect(window, &r)) return false;
  const i32 w = Width(r), h = Height(r);
  i32 x = parent.left + (Width(parent) - w) / 2;
  i32 y = parent.top + (Height(parent) - h) / 2;
  const plat::WorkArea work = plat::GetDesktopWorkArea();
  // One edge per axis is corrected, the left or top one being tested first. With a work area from
  // 0 to 1000 and w 300, x = 800 becomes 700.
  if (x < work.left)
    x = work.left;
  else if (x + w > work.right)
    x = work.right - w;
  if (y < work.top)
    y = work.top;
  else if (y + h > work.bottom)
    y = work.bottom - h;
  return plat::SetDialogWindowPos(window, x, y);
}

void SetDlgItemCheck(plat::WindowHandle dialog, i32 id, bool checked) {
  plat::SetButtonCheck(plat::GetDialogItem(dialog, id), checked);
}

plat::WindowHandle CreateToolTipWindow(void*, plat::WindowHandle owner, i32 maxWidth) {
  plat::DialogWindowDesc desc;
  desc.kind = plat::DialogKind::ToolTip;
  desc.parent = owner;
  plat::WindowHandle tip = plat::CreateDialogWindow(desc);
  if (!tip) return nullptr;
  plat::SetToolTipAlwaysShown(tip, true);
  plat::SetToolTipDelays(tip, kToolTipAutoPopMs, kToolTipInitialMs);
  plat::SetToolTipMaxWidth(tip, maxWidth);
  return tip;
}

bool AddToolTip(plat::WindowHandle toolTip, plat::WindowHandle control, const char* text) {
  // A null from CreateToolTipWindow can be passed straight in and gives false here.
  if (!toolTip || !control || !text) return false;
  return plat::AddToolTipTool(toolTip, control, text);
}
