// Flat task utilities over the one task controller and the one compositor.
#pragma once
#include <new>

#include "Game/FrameCompositor.h"
#include "Game/TaskControler.h"
#include "LibApp/SrcPos.h"
#include "LibGame/GameTask.h"

// The compositor the utilities invalidate on (the task system's, set with
// the controller at start-up).
FrameCompositor* GetFrameCompositor();

// table[index] when it already holds a task (renamed), else a new task stored
// there with its owner slot; null when out of memory.
GameTask* CreateTaskInTable(GameTask** table, i32 index, const char* name);
GameTask* CreateTask(GameTask** slot, const char* name);
// Release callback that deletes the work object.
i32 ReleaseTaskWork(GameTask* task);
// The end of a task action that failed: "ETA_FAILED" traced at the caller's
// place (SRCPOS), and -1 for the controller.
i32 TaskActionFailed(SrcPos pos);
void KillTask(GameTask* task);
void KillTaskAndSlot(GameTask* task);
void ShowTask(GameTask* task);
void HideTask(GameTask* task);
void InvalidateTaskRect(GameTask* task, bool force, const Rect* rect);
void InvalidateTask(GameTask* task, const Rect* rect);
bool AddTask(u32 ignored, GameTask* task, bool withDraw);
bool SetTaskDrawPriority(GameTask* task, u32 priority);
GameTask* PushRootTask(GameTask* task);
void SetDrawEnabled(bool on);
GameTask* GetRootTask();
void SetTaskAlive(GameTask* task, bool on);
void SetTaskVisible(GameTask* task, bool on);
// An action: advances the task to its queued action; returns 0.
i32 AdvanceTaskAction(GameTask* task);
u32 GetRootDepth();
void SetControlerFrameFlag(u8 v);
u32 GetScreenWidth();
u32 GetScreenHeight();
const FrameUpdateList* GetFrameUpdateList();
void InvalidateScreen();
void InvalidateLayerRect(u32 layer, const Rect* rect, const char* name);

// A drawing task of a screen: in the slot, sharing the screen's work (which
// it forgets at release, never deletes), priority 10, alive and visible,
// added with its draw node; null (traced) on failure.
GameTask* CreateScreenDrawTask(GameTask** slot, TaskWork* work, u32 drawPriority, TaskProc draw);

// A task in the slot (as CreateTask) with a new W as its work, released with
// the task; null, with no task left behind, on failure.
template <class W>
W* CreateTaskWithWork(GameTask** slot, const char* name, GameTask** task) {
  *task = CreateTask(slot, name);
  if (!*task) return nullptr;
  ReleaseTaskWork(*task);
  W* work = new (std::nothrow) W;
  if (!work) {
    KillTask(*task);
    *task = nullptr;
    return nullptr;
  }
  (*task)->SetWork(work);
  (*task)->SetReleaseCallback(ReleaseTaskWork);
  return work;
}
