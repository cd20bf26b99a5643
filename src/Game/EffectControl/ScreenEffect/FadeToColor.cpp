/*
 * Covers the draw target with black or white at a level that climbs from 0 to 256. FadeToColor
 * builds the task and picks one of two draw actions; FadeStep then turns elapsed time into the
 * level that the draw action reads from the shared work object. At full level the step gives way
 * to FadeHold, while the draw action stays in place and keeps the colour up.
 */
#include "Game/EffectControl/ScreenEffect/FadeToColor.h"

#include <new>

#include "Game/FrameClock.h"
#include "Game/FrameSurfaces.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/DDS.h"
#include "LibFilter/Brightness.h"
#include "LibGame/RootObject.h"

namespace {

class FadeWork : public TaskWork {
 public:
  CDDS* target = nullptr;
  u32 duration = 1, elapsed = 0, level = 0, flags = 0;
};

FadeWork* WorkOf(GameTask* task) { return task ? dynamic_cast<FadeWork*>(task->GetWork()) : nullptr; }

i32 FadeHold(GameTask*) { return 0; }

// Elapsed time is cut to the duration before the division, so the level ends on exactly 256, and
// the 64-bit product keeps long times from overflowing. With a duration of 1000, 250 gives level
// 64. After the switch to FadeHold this last step still sets the level and invalidates the task.
i32 FadeStep(GameTask* task) {
  FadeWork* w = WorkOf(task);
  if (!w) return 0;
  w->elapsed += GetFrameElapsed();
  if (w->elapsed >= w->duration) {
    w->elapsed = w->duration;
    task->SetAction(FadeHold, 0);
  }
  w->level = static_cast<u32>((static_cast<u64>(w->elapsed) * 256u) / w->duration);
  InvalidateTask(task, nullptr);
  return 0;
}

i32 FadeFillDraw(GameTask* task) {
  FadeWork* w = WorkOf(task);
  if (w && w->target)
    BlendFillMask(w->target, nullptr, 0, nullptr, 0, 0, FadeColorOf(w->flags), nullptr, 0, nullptr,
                  static_cast<i32>(w->level), kBlendNormal, nullptr);
  return 0;
}

i32 FadeBrightnessDraw(GameTask* task) {
  FadeWork* w = WorkOf(task);
  if (w && w->target) {
    const i32 level = static_cast<i32>(w->level);
    FilterBrightness(w->target, nullptr, w->target, nullptr, nullptr, (w->flags & kFadeWhite) ? level : -level);
  }
  return 0;
}

}  // namespace

i32 FadeToColor(GameTask** slot, u32 duration, u32 flags, u32 drawPriority) {
  GameTask* task = CreateTask(slot, "");
  if (!task) return 0;
  ReleaseTaskWork(task);
  auto* w = new (std::nothrow) FadeWork;
  if (!w) {
    TRACE_ERROR();
    // The slot is cleared before the unlinked task is deleted, or it would keep pointing at freed
    // memory.
    if (!task->IsLinked()) {
      task->ClearSlot();
      delete task;
    }
    return 0;
  }
  task->SetWork(w);
  task->SetReleaseCallback(ReleaseTaskWork);
  w->target = GetDrawTarget();
  // A zero duration would divide by zero: it reaches the colour at once.
  w->duration = duration < 1 ? 1 : duration;
  w->flags = flags;
  task->SetPriority(10);
  task->SetDrawPriority(drawPriority);
  task->SetAction(AdvanceTaskAction, TaskArg(FadeStep));
  task->SetDrawAction((flags & kFadeBrightness) ? FadeBrightnessDraw : FadeFillDraw, 0);
  task->AddFlags(GameTask::kVisible);
  SetTaskAlive(task, true);
  AddTask(0, task, true);
  return 0;
}

bool IsFadeRunning(GameTask* task) {
  FadeWork* w = WorkOf(task);
  return w && w->elapsed < w->duration;
}

u32 FadeColorOf(u32 flags) { return (flags & kFadeWhite) ? 0xFFFFFFu : 0u; }

u32 GetFadeLevel(GameTask* task) {
  FadeWork* w = WorkOf(task);
  return w ? w->level : 0;
}
