/*
 * Connects the plain function callbacks of a GameTask to the virtual methods of a screen object
 * held as the task's work. ActionThunk runs Execute and afterwards carries out a change that
 * SetNextAction or ChangeAction has recorded. The thunks delete the screen when it is released or
 * replaced, so an attached screen must come from new. The draw task only borrows the screen, and
 * the two clear their pointers to each other when either goes first.
 */
#include "LibGame/TaskAction.h"

#include <new>

#include "LibApp/Trace.h"

i32 TaskReleaseNothing(GameTask*) { return 0; }
i32 TaskActionNothing(GameTask*) { return 0; }

TaskAction::~TaskAction() {
  if (drawTask) {
    // The controller releases the draw task; it must no longer reach us.
    drawTask->SetFlags(0);
    drawTask->CallAliveCallback(0);
    drawTask->SetWork(nullptr);
    drawTask->SetReleaseCallback(TaskReleaseNothing);
  }
  // If the task already carries other work, its callback and work belong to that and are left
  // alone.
  if (task && task->GetWork() == this) {
    task->SetReleaseCallback(TaskReleaseNothing);
    task->SetWork(nullptr);
  }
}

i32 TaskAction::Execute(GameTask*) { return 0; }
i32 TaskAction::Draw(GameTask*) { return 0; }
i32 TaskAction::Release(GameTask*) { return 0; }

void TaskAction::Attach(GameTask* t) {
  task = t;
  t->SetWork(this);
  t->AssignAction(ActionThunk, 0);
  t->SetReleaseCallback(ReleaseThunk);
}

GameTask* TaskAction::CreateDrawTask() {
  GameTask* t = new (std::nothrow) GameTask;
  if (!t) {
    TRACE_ERROR();
    return nullptr;
  }
  t->SetName("");
  t->SetWork(this);
  t->SetReleaseCallback(DrawTaskRelease);
  t->SetDrawAction(DrawThunk, 0);
  t->SetAction(TaskActionNothing, 0);
  t->SetDrawPriority(GameTask::MakeDrawPriority(0, 1));
  t->SetPriority(10);
  t->AddFlags(GameTask::kAlive | GameTask::kVisible);
  t->CallVisibleCallback(1);
  drawTask = t;
  return t;
}

void TaskAction::EndDrawTask() {
  // Kept in a local because the release callback, DrawTaskRelease, sets drawTask to null. The
  // caller makes sure drawTask is not null.
  GameTask* t = drawTask;
  t->SetFlags(0);
  t->CallAliveCallback(0);
  t->CallReleaseCallback();
  t->SetReleaseCallback(TaskReleaseNothing);
}

void TaskAction::DestroyDrawTask() {
  if (!drawTask) return;
  EndDrawTask();
  drawTask = nullptr;
}

void TaskAction::SetNextAction(TaskProc fn, uintptr_t arg) {
  changePending = 1;
  nextAction = fn;
  nextArg = arg;
  nextWork = nullptr;
  nextRelease = TaskReleaseNothing;
}

// Only records the change, because the current screen is still inside Execute; ActionThunk makes
// next the task's work later.
void TaskAction::ChangeAction(TaskAction* next) {
  if (next) next->task = task;
  changePending = 1;
  nextAction = ActionThunk;
  nextArg = 0;
  nextWork = next;
  nextRelease = ReleaseThunk;
}

void TaskAction::RunSubAction(TaskProc fn) {
  // ActionThunk is handed over as fn's argument, the action to return to. The screen remains the
  // task's work meanwhile.
  if (task) task->AssignAction(fn, TaskArg(ActionThunk));
  subActionRunning = 1;
  nextRelease = nullptr;
}

i32 TaskAction::ActionThunk(GameTask* t) {
  TaskAction* screen = static_cast<TaskAction*>(t->GetWork());
  if (!screen) {
    // A task whose screen is gone has nothing to run.
    TRACE_ERROR();
    return -1;
  }
  i32 result = screen->Execute(t);
  if (!screen->changePending) return result;

  // Copied out first, since the screen is deleted before these values are applied.
  TaskProc action = screen->nextAction;
  uintptr_t arg = screen->nextArg;
  TaskAction* work = screen->nextWork;
  TaskReleaseProc release = screen->nextRelease;
  if (screen->drawTask) screen->EndDrawTask();
  // While the screen is still the task's work, the release callback runs its Release and deletes
  // it. If Execute gave the task other work, that callback would act on the wrong object, so the
  // screen is deleted directly.
  if (t->GetWork() == screen) {
    screen->task = nullptr;
    t->CallReleaseCallback();
    t->SetReleaseCallback(TaskReleaseNothing);
  } else {
    delete screen;
  }
  // Set only after the release, because ReleaseThunk clears the task's work and callback.
  t->AssignAction(action, arg);
  t->SetWork(work);
  t->SetReleaseCallback(release);
  return result;
}

i32 TaskAction::ReleaseThunk(GameTask* t) {
  TaskAction* screen = static_cast<TaskAction*>(t->GetWork());
  i32 result = 0;
  if (screen) {
    // With task null, the destructor does not touch t; Release still gets the task as its
    // parameter.
    screen->task = nullptr;
    result = screen->Release(t);
    delete screen;
  }
  t->SetWork(nullptr);
  t->SetReleaseCallback(TaskReleaseNothing);
  return result;
}

i32 TaskAction::DrawThunk(GameTask* t) {
  TaskAction* screen = static_cast<TaskAction*>(t->GetWork());
  if (!screen) {
    TRACE_ERROR();
    return -1;
  }
  return screen->Draw(t);
}

i32 TaskAction::DrawTaskRelease(GameTask* t) {
  TaskAction* screen = static_cast<TaskAction*>(t->GetWork());
  if (screen) screen->drawTask = nullptr;
  t->SetWork(nullptr);
  t->SetReleaseCallback(TaskReleaseNothing);
  return 0;
}
