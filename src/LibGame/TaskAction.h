// The base of every screen: an object attached to a GameTask as its work.
// The task's action becomes a thunk calling Execute every frame; a screen
// steps through numbered states and leaves by naming what the task does
// next (a plain action or another screen). It may own a draw task.
#pragma once
#include <string>

#include "LibGame/GameTask.h"

class TaskAction : public RootObject {
 public:
  TaskAction() = default;
  ~TaskAction() override;

  const char* GetRuntimeClassName() const override { return "TaskAction"; }

  virtual i32 Execute(GameTask* task);
  virtual i32 Draw(GameTask* task);
  virtual i32 Release(GameTask* task);
  // A draw task with work = this screen, the draw thunk, priority 10, draw
  // priority 1, alive and visible. The caller sets its draw priority and
  // adds it to the controller.
  virtual GameTask* CreateDrawTask();
  virtual void DestroyDrawTask();
  // The task continues with another screen once Execute returns.
  virtual void ChangeAction(TaskAction* next);
  // The task continues with a plain action once Execute returns.
  virtual void SetNextAction(TaskProc fn, uintptr_t arg);
  // fn runs instead of Execute until it advances the task with
  // SetAction(nullptr, ...); then Execute runs again.
  virtual void RunSubAction(TaskProc fn);

  void Attach(GameTask* task);
  void SetState(u32 s) { state = s; }
  u32 GetState() const { return state; }
  GameTask* GetTask() const { return task; }
  GameTask* GetDrawTask() const { return drawTask; }
  bool IsChangePending() const { return changePending != 0; }
  bool IsSubActionRunning() const { return subActionRunning != 0; }
  void SetName(const char* text) { name = text ? text : ""; }
  const char* GetName() const { return name.c_str(); }

  // The task's action and release callback while a screen is attached.
  static i32 ActionThunk(GameTask* task);
  static i32 ReleaseThunk(GameTask* task);
  // The draw task's draw action and release callback.
  static i32 DrawThunk(GameTask* task);
  static i32 DrawTaskRelease(GameTask* task);

 protected:
  std::string name;
  u32 state = 0;
  GameTask* task = nullptr;
  GameTask* drawTask = nullptr;
  u8 changePending = 0;
  u8 subActionRunning = 0;
  TaskProc nextAction = nullptr;
  uintptr_t nextArg = 0;
  TaskAction* nextWork = nullptr;
  TaskReleaseProc nextRelease = nullptr;

 private:
  void EndDrawTask();
};

// The release callback that does nothing and returns 0.
i32 TaskReleaseNothing(GameTask* task);
// An action that returns 0 (the draw task's action).
i32 TaskActionNothing(GameTask* task);
