// The story's tray and dialog peers over the program's tray bar, dialogs,
// backlog, face window and popup menu.
#include "Game/AdvFace/AdvFace.h"
#include "Game/BackLogControl/BackLog.h"
#include "Game/Game/Config/GameConfigAction.h"
#include "Game/Game/Ending/GameEndingAction.h"
#include "Game/Game/ExtraMode/ExtraMode.h"
#include "Game/Game/Title/GameTitleAction.h"
#include "Game/MenuCommandTasks.h"
#include "Game/MoviePlayback.h"
#include "Game/PopupMenuTask.h"
#include "Game/Scenario/StoryPeers.h"
#include "Game/TaskUtility.h"
#include "Game/WindowControl/FaceWindow.h"
#include "Game/WindowControl/MessageDialog.h"
#include "Game/WindowControl/SystemTray.h"
#include "Game/WindowControl/YesNoDialog.h"

// Without the tray's task (its art is not loaded) the story waits on without it.
namespace {
bool HasTray() { return SystemTrayGetTask() != nullptr; }
}  // namespace

bool LiveTray::Open(u32 mode) { return SystemTrayOpen(mode != 0); }
bool LiveTray::IsOpen() { return HasTray() && SystemTrayIsOpen(); }
void LiveTray::SetButtons(u32 mask) {
  if (HasTray()) SystemTraySetButtons(mask);
}
u32 LiveTray::PollCommand(bool suppress) {
  u32 code = 0;
  return HasTray() && SystemTrayPollCommand(&code, suppress) ? code : 0;
}
bool LiveTray::HasCommand() { return HasTray() && SystemTrayHasCommand(); }
void LiveTray::SetAutoWait(u32 ms) {
  if (HasTray()) SystemTraySetAutoWait(ms);
}
bool LiveTray::HasAutoWait() { return HasTray() && SystemTrayHasAutoWait(); }
void LiveTray::EnableSkipButton(bool on) {
  if (HasTray()) SystemTrayEnableButton2(on);
}
void LiveTray::Invalidate() {
  if (GameTask* t = SystemTrayGetDrawTask()) InvalidateTask(t, nullptr);
}

bool LiveStoryScreens::MessageDialogOpen(u32 confirmId, const char* text) { return ::MessageDialogOpen(text, confirmId); }
bool LiveStoryScreens::YesNoDialogOpen(u32* result, const char* text, const char* yes, const char* no, u32 flags) {
  return ::YesNoDialogOpen(result, text, yes, no, flags, nullptr);
}
bool LiveStoryScreens::BackLogOpen() { return ::BackLogOpen(nullptr) != nullptr; }
// Without a live scene there is no face; a face without a picture and
// without actions to start leaves no empty frame beside the message.
bool LiveStoryScreens::FaceOpen() {
  if (!HasFaceController()) return true;
  const CAdvFace* face = GetFaceController();
  if (face->GetFaceNumber() < 1 && face->GetActionCount() == 0) {
    ::FaceClose();
    return true;
  }
  return ::FaceOpen();
}
bool LiveStoryScreens::FaceSetHidden(u32 mode, u32 immediate) {
  if (!HasFaceController()) return true;
  if (!::FaceSetHidden(mode, immediate)) return false;
  // The actions just started may have taken the picture away (face 0).
  if (mode == kFaceStart && GetFaceController()->GetFaceNumber() < 1) ::FaceClose();
  return true;
}
bool LiveStoryScreens::FaceUpdate() { return !HasFaceController() || FaceUpdateWindow(); }
void LiveStoryScreens::FaceClose() { ::FaceClose(); }
bool LiveStoryScreens::StartSaveScreen(GameTask* task, TaskProc resume) { return StartSaveMenuTask(task, resume, 0); }
bool LiveStoryScreens::StartLoadScreen(GameTask* task, TaskProc resume) { return StartLoadMenuTask(task, resume, 0); }
bool LiveStoryScreens::StartHideWindows(GameTask* task, TaskProc resume) { return StartHideWindowsTask(task, resume, 0); }
bool LiveStoryScreens::StartMovie(GameTask* task, TaskProc continuation, u32 number, bool skippable) {
  return ::StartMovie(task, continuation, number, skippable);
}
// The ending on the story's task, the story again after it.
bool LiveStoryScreens::StartEnding(GameTask* task, TaskProc continuation, u32 number) {
  if (!task || !continuation) return false;
  auto* ending = new GameEndingAction;
  ending->SetEndingNumber(number);
  ending->SetContinuation(continuation);
  ending->Attach(task);
  return true;
}
// The title without its opening, on the story's task.
// An extra-mode replay ends in the extra mode that started it.
TaskProc LiveStoryScreens::ExtraMenuAction() { return StartExtraModeAction; }
bool LiveStoryScreens::StartTitle(GameTask* task) {
  if (!task) return false;
  task->SetAction(StartTitleSkipIntro, 0);
  return true;
}
// The configuration screen on the story's task; closing it resumes the wait.
bool LiveStoryScreens::StartConfigScreen(GameTask* task, TaskProc resume) {
  if (!task || !resume) return false;
  auto* config = new GameConfigAction;
  GameConfigAction::SetReturnParameters(resume, 0);
  config->Attach(task);
  return true;
}
bool LiveStoryScreens::StartPopupMenu(GameTask* task, TaskProc resume) { return StartPopupMenuTask(task, resume); }
