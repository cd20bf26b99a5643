#include "Game/EffectControl/Transition/Transition.h"

#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AppMode.h"
#include "Game/EngineContext.h"
#include "Game/FrameClock.h"
#include "Game/FrameSurfaces.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"

namespace {

GameTask*& Slot() { return Engine().stage->transitionTask; }

}  // namespace

GameTask* GetTransitionTask() { return Slot(); }

bool IsTransitionRunning() { return Slot() && Slot()->IsAlive(); }

void StopTransition() { KillTask(Slot()); }

void KillTransitionAndSlot() { KillTaskAndSlot(Slot()); }

bool BeginTransition() {
  GameTask* task = Slot();
  if (!task) return true;
  if (task->IsAlive()) {
    TRACE_ERROR();
    return false;
  }
  task->CallReleaseCallback();
  return true;
}

i32 WaitForTransition(GameTask* task) {
  if (IsTransitionRunning()) return 0;
  task->SetAction(nullptr, 0);
  return 0;
}

i32 WaitForTransitionOrSkip(GameTask* task) {
  if (GetScenarioState().waitHooks->IsWaitSkipInput()) KillTask(Slot());
  return WaitForTransition(task);
}

i32 CaptureTransitionFrame(GameTask* task) {
  auto* work = static_cast<TransitionWork*>(task->GetWork());
  if (work && work->capture && work->drawTarget)
    BlendBlt(work->capture, nullptr, 0, nullptr, 0, 0, work->drawTarget, 0, 0, nullptr, 0, nullptr, 256, kBlendCopy,
             nullptr);
  task->SetDrawAction(nullptr, 0);
  return 0;
}

namespace transition_detail {

GameTask* TakeTask(const char* name, u32 drawOrder, TaskWork* (*make)()) {
  GameTask* task = CreateTaskInTable(&Slot(), 0, "");
  if (!task) {
    TRACE_ERROR();
    return nullptr;
  }
  ReleaseTaskWork(task);
  TransitionWork* work = static_cast<TransitionWork*>(make());
  if (!work) {
    Abandon(task);
    TRACE_ERROR();
    return nullptr;
  }
  task->SetWork(work);
  task->SetReleaseCallback(ReleaseTaskWork);
  work->name = name;
  task->AddFlags(GameTask::kAlive | GameTask::kVisible);
  task->CallVisibleCallback(1);
  task->SetPriority(0x1000009);
  task->SetDrawPriority(drawOrder);
  work->drawTarget = GetDrawTarget();
  work->oldFrame = GetWorkSurface();
  work->capture = GetWorkSurface();
  if (!work->drawTarget || !work->capture) {
    Abandon(task);
    TRACE_ERROR();
    return nullptr;
  }
  return task;
}

bool Launch(GameTask* task, TaskProc step, TaskProc draw, TaskProc capture) {
  task->SetAction(AdvanceTaskAction, TaskArg(step));
  task->SetDrawAction(capture, TaskArg(draw));
  if (!AddTask(0, task, true)) return Abandon(task);
  return true;
}

bool Abandon(GameTask* task) {
  if (!task) return false;
  // Never left alive in the slot: every later start would be refused.
  const bool linked = task->IsLinked();
  task->SetFlags(0);
  task->CallAliveCallback(0);
  ReleaseTaskWork(task);
  task->SetReleaseCallback(nullptr);
  task->ClearSlot();
  if (!linked) delete task;
  return false;
}

bool Advance(GameTask* task, u32* elapsed, u32 duration) {
  *elapsed += GetFrameElapsed();
  if (*elapsed < duration) return false;
  *elapsed = duration;
  SetTaskAlive(task, false);
  return true;
}

void Invalidate(GameTask* task, bool force) { InvalidateTaskRect(task, force, nullptr); }

u32 ClampDuration(u32 duration, u32 low) { return duration < low ? low : duration > 30000 ? 30000 : duration; }

}  // namespace transition_detail
