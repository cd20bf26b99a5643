/*
 * Offers free functions for creating, showing, ending and scheduling tasks, so task code need not
 * hold the controller. The controller or compositor is looked up at the call; without one, the
 * functions that need it do nothing or return false, null or 0. HideTask and KillTask mark the
 * task's area for redraw before changing its flags, because the marking depends on them.
 */
#include "Game/TaskUtility.h"

#include <new>

#include "LibApp/Trace.h"

FrameCompositor* GetFrameCompositor() { return GetTaskSystemState().compositor; }

namespace {
void Invalidate(u32 layer, const Rect* rect, u32 subLevel, const char* name) {
  if (FrameCompositor* compositor = GetFrameCompositor()) compositor->Invalidate(layer, rect, subLevel, name);
}
}  // namespace

GameTask* CreateTaskInTable(GameTask** table, i32 index, const char* name) {
  // An occupied entry is reused: the existing task is only renamed and keeps its other settings.
  if (table && table[index]) {
    table[index]->SetName(name);
    return table[index];
  }
  GameTask* task = new (std::nothrow) GameTask;
  if (!task) {
    TRACE_ERROR();
    return nullptr;
  }
  task->SetOwnerSlot(table ? &table[index] : nullptr, index);
  if (table) table[index] = task;
  task->SetName(name);
  return task;
}

GameTask* CreateTask(GameTask** slot, const char* name) { return CreateTaskInTable(slot, 0, name); }

i32 TaskActionFailed(SrcPos pos) {
  Trace(&pos, 0, "ETA_FAILED\n");
  return -1;
}

// For tasks that own their work. The pointer is cleared after the delete so that InrTaskRelease
// does not take it for work left behind.
i32 ReleaseTaskWork(GameTask* task) {
  if (TaskWork* work = task->GetWork()) {
    delete work;
    task->SetWork(nullptr);
  }
  return 0;
}

void InvalidateTaskRect(GameTask* task, bool force, const Rect* rect) {
  if (!task || !task->GetDrawNode()->IsLinked()) return;
  // force skips the alive and visible test, but a task outside the draw ring is still ignored.
  if (!force && !(task->IsAlive() && task->IsVisible())) return;
  u32 layer = task->GetDrawLayer();
  if (rect)
    Invalidate(layer, rect, 0, task->GetName());
  else
    Invalidate(layer, task->GetRect(), 1, task->GetName());
  // A task that moved also leaves its old area to be redrawn; clearing the mark keeps that area
  // from being invalidated again next time.
  if (task->IsRectChanged()) {
    Invalidate(layer, task->GetPrevRect(), 2, task->GetName());
    task->ClearRectChanged();
  }
}

void InvalidateTask(GameTask* task, const Rect* rect) { InvalidateTaskRect(task, false, rect); }

// Ends the task without deleting it; a task in the controller's ring is deleted by the next Sweep.
// All flags are dropped, visibility included, so the redraw has to be requested first.
void KillTask(GameTask* task) {
  if (!task) return;
  if (task->IsVisible()) InvalidateTaskRect(task, true, nullptr);
  task->SetFlags(0);
  task->CallAliveCallback(0);
}

// Gives up the slot at once instead of when ExecutePass meets the dead task.
void KillTaskAndSlot(GameTask* task) {
  if (!task) return;
  KillTask(task);
  task->ClearSlot();
}

void ShowTask(GameTask* task) {
  if (!task) return;
  // The flags come first because InvalidateTask ignores a task that is not both alive and visible.
  // Showing a task therefore also makes it alive.
  task->AddFlags(GameTask::kAlive | GameTask::kVisible);
  task->CallVisibleCallback(1);
  InvalidateTask(task, nullptr);
}

void HideTask(GameTask* task) {
  if (!task) return;
  // Must come before the flag is removed, or the area would not be marked and the old picture
  // could remain.
  InvalidateTask(task, nullptr);
  task->RemoveFlags(GameTask::kVisible);
  task->CallVisibleCallback(0);
}

bool AddTask(u32, GameTask* task, bool withDraw) {
  if (!task) return false;
  CTaskControler* controler = GetTaskControler();
  if (!controler) {
    TRACE_ERROR();
    return false;
  }
  return controler->AddTask(task, withDraw);
}

bool SetTaskDrawPriority(GameTask* task, u32 priority) {
  CTaskControler* controler = GetTaskControler();
  return controler && controler->ChangeDrawPriority(task, priority);
}

GameTask* PushRootTask(GameTask* task) {
  CTaskControler* controler = GetTaskControler();
  return controler ? controler->PushRoot(task) : nullptr;
}

void SetDrawEnabled(bool on) {
  if (CTaskControler* controler = GetTaskControler()) controler->SetDrawEnabled(on);
}

GameTask* GetRootTask() {
  CTaskControler* controler = GetTaskControler();
  return controler ? controler->GetRootTask() : nullptr;
}

void SetTaskAlive(GameTask* task, bool on) {
  if (!task) return;
  if (on) {
    task->AddFlags(GameTask::kAlive);
    task->CallAliveCallback(1);
  } else {
    // Unlike KillTask this marks nothing itself; ExecutePass invalidates the area when it unlinks
    // the dead task's draw node.
    task->SetFlags(0);
    task->CallAliveCallback(0);
  }
}

void SetTaskVisible(GameTask* task, bool on) {
  if (on)
    ShowTask(task);
  else
    HideTask(task);
}

namespace {
i32 NoTaskAction(GameTask*) { return 0; }
i32 ForgetTaskWork(GameTask* task) {
  task->SetWork(nullptr);
  return 0;
}
}  // namespace

// Makes a task that only draws. The work stays the caller's, since the release callback merely
// forgets it, so it has to outlive the task.
GameTask* CreateScreenDrawTask(GameTask** slot, TaskWork* work, u32 drawPriority, TaskProc draw) {
  GameTask* t = CreateTask(slot, "");
  if (!t) return nullptr;
  t->SetWork(work);
  t->SetReleaseCallback(ForgetTaskWork);
  t->SetPriority(10);
  t->SetDrawPriority(drawPriority);
  t->SetAction(NoTaskAction, 0);
  // Set before AddTask, which links the draw node only for a task that has a draw action.
  t->SetDrawAction(draw, 0);
  t->AddFlags(GameTask::kAlive | GameTask::kVisible);
  if (!AddTask(0, t, true)) {
    TRACE_ERROR();
    return nullptr;
  }
  return t;
}

i32 AdvanceTaskAction(GameTask* task) {
  task->SetAction(nullptr, 0);
  // With 0 the task is not called again this frame, so the changed action counts from the next
  // one.
  return 0;
}

u32 GetRootDepth() {
  CTaskControler* controler = GetTaskControler();
  return controler ? controler->GetRootDepth() : 0;
}

void SetControlerFrameFlag(u8 v) {
  if (CTaskControler* controler = GetTaskControler()) controler->SetFrameFlag(v);
}

u32 GetScreenWidth() { return GetFrameCompositor() ? GetFrameCompositor()->GetWidth() : 0; }
u32 GetScreenHeight() { return GetFrameCompositor() ? GetFrameCompositor()->GetHeight() : 0; }
const FrameUpdateList* GetFrameUpdateList() { return GetFrameCompositor() ? GetFrameCompositor()->GetUpdateList() : nullptr; }

void InvalidateScreen() { Invalidate(0, nullptr, 0, ""); }
void InvalidateLayerRect(u32 layer, const Rect* rect, const char* name) { Invalidate(layer, rect, 0, name); }
