// Helpers for the program's dialog windows: centring a window on the screen,
// on another window or on its parent, ticking a check button, and tool tips.
#pragma once
#include "LibApp/Types.h"
#include "Platform/Handles.h"

// Keeps the window's size and moves it to the middle of the largest area a
// window may take (the screen); the move's result.
bool CenterWindowOnScreen(plat::WindowHandle window, bool repaint);
// Centres window's rectangle in reference's window rectangle; the move's result.
bool CenterWindowOnWindow(plat::WindowHandle reference, plat::WindowHandle window, bool repaint);
// Centres the window on its parent's window rectangle, then pushes it back
// inside the desktop work area; false without a window or a parent.
bool CenterWindowOnParent(plat::WindowHandle window);
// Ticks (true) or unticks the check button with that identifier; nothing when
// the dialog has no such button.
void SetDlgItemCheck(plat::WindowHandle dialog, i32 id, bool checked);
// A tool-tip window owned by owner (may be null), shown also while its owner
// is inactive, with the tip width limited to maxWidth; null when it cannot be
// made. The instance is the program's, of which there is one.
plat::WindowHandle CreateToolTipWindow(void* instance, plat::WindowHandle owner, i32 maxWidth);
// Registers the control with its text over the control's client rectangle;
// false when an argument is null or the tool is refused.
bool AddToolTip(plat::WindowHandle toolTip, plat::WindowHandle control, const char* text);

constexpr u32 kToolTipAutoPopMs = 30000;
constexpr u32 kToolTipInitialMs = 200;
