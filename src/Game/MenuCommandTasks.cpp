/*
 * Lets a calling task hand itself over to the save screen, the load screen or hidden windows and
 * later go on with its own action. Store keeps the action to resume in the shared MenuCommandState
 * and switches the task to the first step; the steps then pass the task along through SetAction.
 * There is one resume pair, so a second start overwrites a pending one. Loading a save does not
 * resume but leaves through LoadTaskChoose and MenuPrepareLeave.
 */
#include "Game/MenuCommandTasks.h"

#include "Game/BgControl/BG.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/EngineContext.h"
#include "Game/SaveControl/CreateTumb.h"
#include "Game/SaveControl/SaveMode.h"
#include "Game/Scenario/ScenarioMode.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"
#include "LibGame/InputPlus.h"

namespace {

constexpr u32 kMouseButtons = 0x07, kDecideKey = 0x80, kCancelKey = 0x100, kHideKey = 0x4000;
constexpr u32 kLeaveFadeMs = 1000;

MenuCommandState& State() { return GetMenuCommandState(); }

i32 Idle(GameTask*) { return 0; }

void Resume(GameTask* task) {
  task->SetAction(AdvanceTaskAction, TaskArg(State().resumeAction));
  State().resumeAction = nullptr;
  State().resumeArg = 0;
}

bool Store(GameTask* task, TaskProc resumeAction, uintptr_t resumeArg, TaskProc action) {
  if (!task) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "error.");
    return false;
  }
  State().resumeAction = resumeAction;
  State().resumeArg = resumeArg;
  task->SetAction(action, 0);
  return true;
}

i32 LeaveAfterTransition(GameTask* task) {
  if (IsTransitionRunning()) return 0;
  ResetScenarioScreen(0, true, true);
  task->SetAction(nullptr, 0);
  return 0;
}

i32 LoadTaskUnfreeze(GameTask* task) {
  BgUnfreezeScreen();
  task->SetAction(LoadTaskChoose, 0);
  return 0;
}

// Runs again once the screen has ended.
i32 LoadTaskBack(GameTask* task) {
  task->SetAction(LoadTaskUnfreeze, 0);
  return 0;
}

i32 LoadTaskOpen(GameTask* task) {
  // The load screen gets this word's address; 0 left in it tells LoadTaskChoose that nothing was
  // chosen.
  State().loadResult = 0;
  if (!SaveMode::OpenLoad(nullptr, &State().loadResult)) return TaskActionFailed(SRCPOS);
  // Hidden only after the screen has opened, so a failure leaves the windows shown.
  ShowGameWindows(false);
  task->SetAction(LoadTaskBack, 0);
  return 0;
}

i32 SaveTaskResume(GameTask* task) {
  BgUnfreezeScreen();
  ShowGameWindows(true);
  Resume(task);
  return 0;
}

i32 SaveTaskBack(GameTask* task) {
  task->SetAction(SaveTaskResume, 0);
  return 0;
}

i32 SaveTaskOpen(GameTask* task) {
  // Captured before the windows are hidden; a failure is traced and the save screen is still
  // tried.
  if (!SaveMode::CaptureThumbnails()) TRACE_ERROR();
  if (!SaveMode::OpenSave(nullptr)) return TaskActionFailed(SRCPOS);
  ShowGameWindows(false);
  task->SetAction(SaveTaskBack, 0);
  return 0;
}

i32 HideWindowsWait(GameTask* task) {
  // The mask is 0x07 + 0x80 + 0x100 + 0x4000 = 0x4187; a press of one of these bits is enough.
  if (!(g_InputPlus().GetPressed() & (kMouseButtons | kDecideKey | kCancelKey | kHideKey))) return 0;
  ShowGameWindows(true);
  task->SetAction(State().resumeAction, State().resumeArg);
  State().resumeAction = nullptr;
  State().resumeArg = 0;
  return 0;
}

i32 HideWindowsStart(GameTask* task) {
  ShowGameWindows(false);
  task->SetAction(HideWindowsWait, 0);
  return 0;
}

}  // namespace

i32 MenuPrepareLeave(GameTask* task) {
  ResetScenarioScreen(0, true, true);
  if (!BgSetColor(0)) {
    TRACE_ERROR();
    return TaskActionFailed(SRCPOS);
  }
  VoiceCommand(0, 0, 0, false, 0);
  if (IsSePlaying(0)) SeCommand(0, 0, false, kLeaveFadeMs, 256);
  if (IsBgmPlaying(0)) BgmCommand(0, 0, false, kLeaveFadeMs, 256);
  // The old callback has to run before ReleaseTaskWork replaces it, or it would be lost.
  task->CallReleaseCallback();
  task->SetReleaseCallback(ReleaseTaskWork);
  // The action queued behind this step comes after the fade.
  task->SetAction(LeaveAfterTransition, task->GetQueuedAction());
  return 0;
}

i32 LoadTaskChoose(GameTask* task) {
  if (State().loadResult == 0) {
    ShowGameWindows(true);
    Resume(task);
    return 0;
  }
  // The fade starts before MenuPrepareLeave empties the screen. The windows stay hidden, since the
  // caller is not resumed.
  if (!CrossFade(kLeaveFadeMs, 0xFFFFFFFFu)) return TaskActionFailed(SRCPOS);
  State().resumeAction = nullptr;
  State().resumeArg = 0;
  task->SetAction(MenuPrepareLeave, TaskArg(SaveMode::IsLoadedSave() ? LoadGameAction : NewGameAction));
  return 0;
}


MenuCommandState& GetMenuCommandState() { return *Engine().menuCommands; }

bool StartHideWindowsTask(GameTask* task, TaskProc resumeAction, uintptr_t resumeArg) {
  return Store(task, resumeAction, resumeArg, HideWindowsStart);
}
bool StartSaveMenuTask(GameTask* task, TaskProc resumeAction, uintptr_t resumeArg) {
  return Store(task, resumeAction, resumeArg, SaveTaskOpen);
}
bool StartLoadMenuTask(GameTask* task, TaskProc resumeAction, uintptr_t resumeArg) {
  return Store(task, resumeAction, resumeArg, LoadTaskOpen);
}

void IdleTask(GameTask* task) {
  State().resumeAction = nullptr;
  State().resumeArg = 0;
  if (task) task->SetAction(Idle, 0);
}

void ShowGameWindows(bool show) {
  MenuCommandState& s = State();
  for (u32 i = 0; i < kWindowTaskCount; ++i) {
    GameTask* t = GetWindowTask(i);
    if (!t) continue;
    // Bits mark only windows hidden here: with windows 0 and 2 visible, hiding sets 1 + 4 = 5 and
    // showing clears it to 0. A repeated hide keeps the bits, and an index must stay below 32 to
    // fit.
    const u32 bit = 1u << i;
    if (!show && t->IsVisible()) {
      HideTask(t);
      s.hiddenWindows |= bit;
    } else if (show && (s.hiddenWindows & bit)) {
      ShowTask(t);
      s.hiddenWindows &= ~bit;
    }
    InvalidateTask(t, nullptr);
  }
}
