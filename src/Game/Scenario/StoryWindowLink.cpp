// The story's window peers over the window code's text window and wait icon.
#include "Game/AppGlobals.h"
#include "Game/Scenario/StoryPeers.h"
#include "Game/Scenario/StoryRestore.h"
#include "Game/TaskUtility.h"
#include "Game/TextControl/AdvText.h"
#include "Game/WindowControl/AdvWindowSkinData.h"
#include "Game/WindowControl/TextWindow.h"
#include "Game/WindowControl/WaitIcon.h"
#include "Game/WindowControl/WindowState.h"

// Forwards the story's text window and wait icon calls to the window code's free functions. The
// window or icon task is looked up again on each call that needs it, so no pointer outlives a
// killed task. Hide, Show and Kill do nothing when the window is absent.
bool LiveTextWindow::Exists() { return GetTextWindowTask() != nullptr; }
bool LiveTextWindow::Create() { return TextWindowCreateCurrent(GetTextWindowSlot()) != nullptr; }
void LiveTextWindow::FinishTyping() { TextWindowFinishTyping(GetTextWindowTask()); }
bool LiveTextWindow::IsTextComplete() { return TextWindowIsTextComplete(GetTextWindowTask()); }
void LiveTextWindow::SetWaitState(u32 state) { TextWindowSetWaitState(GetTextWindowTask(), state); }
void LiveTextWindow::RequestClear() { TextWindowRequestClear(); }
void LiveTextWindow::ClearText() { TextWindowClearText(); }
// With no window there is nothing to move, so the call returns true, the same as a move that
// succeeded.
bool LiveTextWindow::Move(i32 x, i32 y) {
  GameTask* task = GetTextWindowTask();
  if (!task) return true;
  const Point at{x, y};
  return TextWindowMove(task, &at, nullptr);
}
bool LiveTextWindow::HasSelectedLink() { return TextWindowHasSelectedLink(GetTextWindowTask()); }
// The field belongs to the window's own text object. The pointer is null without a window and must
// not be kept past Kill.
TextField* LiveTextWindow::GetTextField() {
  TextWindow* w = GetTextWindowWork(GetTextWindowTask());
  return w ? &w->GetText().GetTextField() : nullptr;
}
void LiveTextWindow::Hide() {
  if (GameTask* t = GetTextWindowTask()) HideTask(t);
}
void LiveTextWindow::Show() {
  if (GameTask* t = GetTextWindowTask()) ShowTask(t);
}
void LiveTextWindow::Kill() {
  if (GameTask* t = GetTextWindowTask()) KillTask(t);
}
bool LiveTextWindow::LoadSkin() { return TextWindowLoadSkin(DataFolder()); }
i32 LiveTextWindow::RestoreFromHistory() { return RestoreTextWindowFromHistory(); }

// The icon takes its definitions from the current text window, so the window should exist first;
// without one, null definitions are passed on.
bool LiveWaitIcon::Create() {
  TextWindow* w = GetTextWindowWork(GetTextWindowTask());
  return WaitIconCreate(0, 0, w ? w->GetWaitIconDefs() : nullptr);
}
// Without an icon task the test stops early and gives false, and WaitIconShow is not called.
bool LiveWaitIcon::Show(u32 type) { return GetWaitIconTask() && WaitIconShow(type); }
void LiveWaitIcon::SetVisible(bool on) {
  if (GameTask* t = GetWaitIconTask()) SetTaskVisible(t, on);
}
bool LiveWaitIcon::Exists() { return GetWaitIconTask() != nullptr; }
