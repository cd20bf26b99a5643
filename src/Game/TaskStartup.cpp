/*
 * Creates the task controller, publishes it in the shared task state and takes it down again.
 * StartProgramTasks chooses the compositor, readies the widget root and starts the controller over
 * them. EnterLogo works on that controller's root, so it has an effect only after a successful
 * start.
 */
#include "Game/TaskStartup.h"

#include <new>

#include "Game/EngineContext.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/FrameStack.h"
#include "Game/Game/ExtraMode/SubModeEntry.h"
#include "Game/Game/Logo/Logo.h"
#include "Game/TaskUtility.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "LibApp/Trace.h"

FrameCompositor* GetStandInCompositor() { return &Engine().standIns->compositor; }
TaskGuiControls* GetStandInGuiControls() { return &Engine().standIns->gui; }
TaskWidgetRoot* GetStandInWidgetRoot() { return &Engine().standIns->widgets; }

u32 StartTaskSystem(FrameCompositor* compositor, TaskGuiControls* gui, TaskWidgetRoot* widgets) {
  StopTaskSystem();
  auto controler = std::unique_ptr<CTaskControler>(new (std::nothrow) CTaskControler);
  if (!controler) {
    TRACE_ERROR();
    return kStartNoControler;
  }
  if (!controler->Init(compositor, gui, widgets)) {
    TRACE_ERROR();
    return kStartControlerInit;
  }
  // The controller is published only once Init has succeeded; on an earlier return the unique_ptr
  // deletes it and the shared state stays empty.
  TaskSystemState& tasks = GetTaskSystemState();
  tasks.programControler = std::move(controler);
  tasks.controler = tasks.programControler.get();
  tasks.compositor = compositor;
  return 0;
}

u32 StartProgramTasks() {
  // The compositor once the display set-up has made it, else the stand-in.
  FrameCompositor* compositor = GetFrameStack() ? static_cast<FrameCompositor*>(GetFrameStack()) : GetStandInCompositor();
  // The toolkit's root exists before the first frame feeds it.
  if (!GetUIFControl().Init()) TRACE_ERROR();
  u32 code = StartTaskSystem(compositor, GetGuiControlFeed(), GetWidgetFeed());
  if (code != 0) return code;
  // The stage's display objects draw through the frame stack only.
  if (GetFrameStack() && !CreateObjectManager(GetScreenWidth(), GetScreenHeight(), GetTaskControler(), 10))
    TRACE_ERROR();
  return 0;
}

void StopTaskSystem() {
  TaskSystemState& tasks = GetTaskSystemState();
  if (!tasks.controler) return;
  ReleaseObjectManager();
  // The pointers are cleared before the controller is deleted, so release callbacks running during
  // the deletion find no controller or compositor through the getters.
  tasks.controler = nullptr;
  tasks.compositor = nullptr;
  tasks.programControler.reset();
}

void EnterLogo() {
  GameTask* root = GetRootTask();
  // The logo is the fallback when no sub-mode was entered.
  if (root && !EnterSubModeFromControl(root)) root->SetAction(Logo, 0);
}
