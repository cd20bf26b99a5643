#include "Game/PopupMenuTask.h"

#include <cstdio>

#include "Game/AppGlobals.h"
#include "Game/EngineContext.h"
#include "Game/MainWindow.h"
#include "Game/MenuCommandTasks.h"
#include "Game/PopupMenu.h"
#include "Game/BgControl/BG.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/SaveControl/LocalSaveStack.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/Scenario/ScenarioMode.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/Scenario/StoryCommands.h"
#include "Game/Scenario/StoryPeers.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/SoundManager.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/WindowControl/ScreenArt.h"
#include "Game/WindowControl/YesNoDialog.h"
#include "LibApp/Trace.h"
#include "Platform/Window.h"

namespace {

constexpr u32 kLeaveFadeMs = 1000;
// The confirmation an extra play's return is asked under.
constexpr u32 kConfirmReturnExtraPlay = 12;
// Tray codes of the screens the menu hands the task to (their refusal texts).
constexpr u32 kSaveScreenCode = 2, kLoadScreenCode = 3, kHideWindowsCode = 9;

PopupMenuState& State() { return GetPopupMenuState(); }
StoryPeers& Peers() { return GetScenarioState().peers; }

i32 Resume(GameTask* task) {
  const TaskProc resume = State().resumeAction;
  State().resumeAction = nullptr;
  task->AssignAction(AdvanceTaskAction, TaskArg(resume));
  return 2;
}

// The fade that starts the leaving steps; they end with next.
i32 StartLeaving(GameTask* task, TaskProc next) {
  if (!CrossFade(kLeaveFadeMs, 0xFFFFFFFFu)) return TaskActionFailed(SRCPOS);
  State().resumeAction = nullptr;
  task->SetAction(MenuPrepareLeave, TaskArg(next));
  return 0;
}

// Opens the question under the confirmation; without it the answer is yes.
bool Ask(u32 confirm, const char* text) {
  PopupMenuState& s = State();
  s.pendingConfirm = static_cast<i32>(confirm);
  s.doNotAskAgain = 0;
  s.answer = 1;
  if (!GetSystemInf().IsConfirm(confirm)) return true;
  s.answer = 0;
  const u32 flags = GetSystemInf().IsAutoSelectDefault() ? kYesNoFocusFirst : 0;
  return YesNoDialogOpen(&s.answer, text, "はい", "いいえ", flags, &s.doNotAskAgain);
}

// The question's answer is in: "do not ask again" goes into the settings.
bool TakeAnswer() {
  PopupMenuState& s = State();
  if (s.pendingConfirm >= 0) SystemInf::ClearConfirm(static_cast<u32>(s.pendingConfirm), s.doNotAskAgain != 0);
  s.pendingConfirm = -1;
  return s.answer != 0;
}

TaskProc ReturnTarget() {
  switch (Peers().scene->GetPlayMode()) {
    case 1: return EndReplayAction;
    case 2: return EndExtraPlayAction;
    default: return ScriptReturnToTitle;
  }
}

i32 ReturnAnswer(GameTask* task) {
  if (!TakeAnswer()) return Resume(task);
  return StartLeaving(task, ReturnTarget());
}

i32 AskReturn(GameTask* task) {
  u32 confirm = kConfirmAlways;
  const char* text = "戻ります。よろしいですか？";
  switch (Peers().scene->GetPlayMode()) {
    case 0: confirm = kConfirmTitle, text = "タイトルへ戻ります。よろしいですか？"; break;
    case 1: confirm = kConfirmTitle, text = "シーン選択に戻ります。よろしいですか？"; break;
    case 2: confirm = kConfirmReturnExtraPlay, text = "シーン選択に戻ります。よろしいですか？"; break;
    default: break;
  }
  if (!Ask(confirm, text)) return TaskActionFailed(SRCPOS);
  task->SetAction(ReturnAnswer, 0);
  return 0;
}

i32 AutoSaveAnswer(GameTask* task) {
  if (!TakeAnswer()) {
    State().command = 0;
    return Resume(task);
  }
  // The return point becomes the loaded state, which the loaded game applies;
  // a pop that failed leaves it half written, so the story goes on instead.
  if (!ReturnToStackEntry(State().command - kMenuAutoSaveFirst)) return Resume(task);
  // Then on at once as the load task after its screen, with a save taken.
  State().resumeAction = nullptr;
  GetMenuCommandState().loadResult = 1;
  GetSaveState().loadedSave = 1;
  task->SetAction(LoadTaskChoose, 0);
  return 2;
}

i32 AskAutoSave(GameTask* task) {
  char text[96];
  std::snprintf(text, sizeof text, "オートセーブデータ %u をロードします。\nよろしいですか？",
                State().command - kMenuAutoSaveFirst + 1);
  if (!Ask(kConfirmLoadAuto, text)) return TaskActionFailed(SRCPOS);
  task->SetAction(AutoSaveAnswer, 0);
  return 0;
}

i32 AfterBackLog(GameTask* task) {
  RestoreWindows();
  return Resume(task);
}

void FlipSound(u32 command) {
  SystemInf& settings = GetSystemInf();
  switch (command) {
    case kMenuBgm: settings.SetBgmOn(!settings.IsBgmOn()); break;
    case kMenuSe: settings.SetSeOn(!settings.IsSeOn()); break;
    case kMenuVoice: settings.SetVoiceOn(!settings.IsVoiceOn()); break;
    default: settings.SetSystemSeOn(!settings.IsSystemSeOn()); break;
  }
  // Music and effects that play start or stop with their switch.
  if (command != kMenuBgm && command != kMenuSe) return;
  if (SoundManager* sound = GetSoundManager(); sound && !sound->RefreshPlayback()) TRACE_ERROR();
}

// A screen the menu hands the task to; refused, the player is told and the task resumes.
i32 HandOn(GameTask* task, bool started, u32 trayCode) {
  if (started) {
    State().resumeAction = nullptr;
    return 0;
  }
  RefuseScreen(trayCode);
  return Resume(task);
}

u32 ShowMenu() {
  const PopupMenu menu = BuildPopupMenu();
  std::vector<std::vector<plat::MenuItem>> storage;
  const std::vector<plat::MenuItem> items = menu.ToPlatform(&storage);
  i32 x = 792, y = 592;
  u32 align = plat::kPopupAlignRight | plat::kPopupAlignBottom;
  switch (GetSystemInf().GetPopupMenuPos()) {
    case 0: break;
    case 1: x = 8, y = 8, align = 0; break;
    default:
      align = 0;
      if (!plat::GetCursorClientPos(MainWindow(), &x, &y)) x = y = 0;
      break;
  }
  if (plat::IsFullScreen(MainWindow())) plat::FlipToDesktopSurface();
  SystemInf::ChangeMenuDepth(true);
  const u32 chosen = plat::TrackPopupMenu(MainWindow(), items.data(), static_cast<int>(items.size()), x, y, align);
  SystemInf::ChangeMenuDepth(false);
  return chosen;
}

i32 OpenMenuStep(GameTask* task) {
  task->SetAction(PopupMenuAction, 0);
  return 2;
}

}  // namespace

PopupMenuState& GetPopupMenuState() { return *Engine().popupMenu; }

bool StartPopupMenuTask(GameTask* task, TaskProc resume) {
  if (!task) {
    TRACE_ERROR();
    return false;
  }
  State().resumeAction = resume;
  task->SetAction(OpenMenuStep, 0);
  return true;
}

i32 PopupMenuAction(GameTask* task) {
  const u32 command = ShowMenu();
  State().command = command;
  StoryScreensPeer& screens = *Peers().screens;
  const TaskProc resume = State().resumeAction;
  switch (command) {
    case kMenuBgm:
    case kMenuSe:
    case kMenuVoice:
    case kMenuSystemSe:
      FlipSound(command);
      return Resume(task);
    case kMenuLoad: return HandOn(task, screens.StartLoadScreen(task, resume), kLoadScreenCode);
    case kMenuSave: return HandOn(task, screens.StartSaveScreen(task, resume), kSaveScreenCode);
    case kMenuHideWindows: return HandOn(task, screens.StartHideWindows(task, resume), kHideWindowsCode);
    case kMenuReturn:
      task->SetAction(AskReturn, 0);
      return 2;
    case kMenuScreenSwitch:
      plat::SendMessage(MainWindow(), kMessageScreenMode, 0, 0);
      return Resume(task);
    case kMenuSettings:
      // The settings dialog is not part of the program: the notice the tray's request gives.
      GetScreenHostHooks().OpenSettingsTask();
      return Resume(task);
    case kMenuAutoSaveFirst:
    case kMenuAutoSaveFirst + 1:
    case kMenuAutoSaveLast:
      task->SetAction(AskAutoSave, 0);
      return 2;
    case kMenuBackLog:
      StartBackLogFromWait(task, AfterBackLog);
      return 0;
    case 0:
    case kMenuCancel: return Resume(task);
    default:
      plat::PostMessage(MainWindow(), plat::WM_COMMAND, command, 0);
      return Resume(task);
  }
}

