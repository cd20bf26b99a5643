// The task actions of a sub-mode that runs as a work object on the root
// task (the music room, the gallery mode): start creates the shared object
// and the mode and returns 2 so the first step runs in the same frame, the
// step runs the mode's state handler with the frame's elapsed time, the
// leave hands the task to the sub-mode switch.
#pragma once
#include <new>

#include "Game/AppGlobals.h"
#include "Game/AppMode.h"
#include "Game/FrameClock.h"
#include "Game/Game/SubModeCommon/SubModeCommon.h"
#include "Game/TaskUtility.h"
#include "LibApp/SrcPos.h"
#include "LibGame/GameTask.h"

template <class Mode>
i32 StartSubModeChain(GameTask* task, TaskProc step) {
  SetDrawEnabled(true);
  const bool existed = GetSubModeCommon() != nullptr;
  if (!CreateSubModeCommon(DataFolder(), -1, nullptr, 0)) return TaskActionFailed(SRCPOS);
  GetSubModeCommon()->SetSkipRequest(0);
  auto* mode = dynamic_cast<Mode*>(task->GetWork());
  if (!mode) {
    ReleaseTaskWork(task);
    mode = new (std::nothrow) Mode;
    if (!mode) return TaskActionFailed(SRCPOS);
    task->SetWork(mode);
    task->SetReleaseCallback(ReleaseTaskWork);
  }
  if (!mode->Initialize(DataFolder(), existed)) return TaskActionFailed(SRCPOS);
  task->SetAction(step, 0);
  SetAppMode(kAppModeOption);
  return 2;
}

template <class Mode>
i32 StepSubModeChain(GameTask* task, TaskProc leave) {
  auto* mode = dynamic_cast<Mode*>(task->GetWork());
  if (!mode || !mode->Step(GetFrameElapsed())) return TaskActionFailed(SRCPOS);
  if (mode->GetState() == 0) task->SetAction(leave, 0);
  return 0;
}

// Keeps the screen as the background, deletes the mode at once and gives
// the task to the switch.
i32 LeaveSubModeChain(GameTask* task);

// The keys of a sub-mode's interactive state with nothing chosen: true for
// right click or cancel (the caller leaves for the title); the menu key
// opens the popup menu on the root task and the settings key the settings.
bool SubModeKeysAskToLeave(u32 pressed);
