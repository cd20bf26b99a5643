#include "Game/TaskStartup.h"

#include <new>

#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AppGlobals.h"
#include "Game/AppInit.h"
#include "Game/FrameStack.h"
#include "Game/Game/Logo/Logo.h"
#include "Game/MainFrame.h"
#include "Game/MessageLoop.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"

namespace {

class NoFrameCompositor : public FrameCompositor {
 public:
  void Reset() override {}
  u32 BeginTaskExecute() override { return 0; }
  u32 EndTaskExecute() override { return 0; }
  u32 BeginTaskDraw() override { return 0; }
  u32 EndTaskDraw() override { return 0; }
  u32 BeginDrawPass(u32) override { return 0; }
  u32 ChangeLayer(u32) override { return 0; }
  u32 EndDrawPass() override { return 0; }
  void CollectDirtyRects(u32, u32) override {}
  const FrameUpdateList* BuildUpdateList() override { return nullptr; }
  const FrameUpdateList* GetUpdateList() override { return nullptr; }
  bool LayerNeedsRedraw(u32) override { return false; }
  u32 Invalidate(u32, const Rect*, u32, const char*) override { return 0; }
  void SetBackdropLayer(u32) override {}
  bool HasUpdates() override { return false; }
  u32 GetWidth() override { return 800; }
  u32 GetHeight() override { return 600; }
};

class NoGuiControls : public TaskGuiControls {
 public:
  bool UpdateFrameInput() override { return true; }
  bool SetLayer(i32 layer, bool) override { return layer != -1; }
};

class NoWidgets : public TaskWidgetRoot {
 public:
  bool UpdateFrameInput(u32) override { return true; }
  void SetLayer(i32) override {}
};

NoFrameCompositor g_noCompositor;
NoGuiControls g_noGui;
NoWidgets g_noWidgets;

}  // namespace

FrameCompositor* GetStandInCompositor() { return &g_noCompositor; }
TaskGuiControls* GetStandInGuiControls() { return &g_noGui; }
TaskWidgetRoot* GetStandInWidgetRoot() { return &g_noWidgets; }

u32 StartTaskSystem(FrameCompositor* compositor, TaskGuiControls* gui, TaskWidgetRoot* widgets) {
  StopTaskSystem();
  CTaskControler* controler = new (std::nothrow) CTaskControler;
  if (!controler) {
    TRACE_ERROR();
    return kStartNoControler;
  }
  if (!controler->Init(compositor, gui, widgets)) {
    delete controler;
    TRACE_ERROR();
    return kStartControlerInit;
  }
  SetTaskControler(controler);
  SetFrameCompositor(compositor);
  return 0;
}

u32 StartProgramTasks() {
  // The compositor once the display set-up has made it, else the stand-in.
  FrameCompositor* compositor = GetFrameStack() ? static_cast<FrameCompositor*>(GetFrameStack()) : GetStandInCompositor();
  u32 code = StartTaskSystem(compositor, GetStandInGuiControls(), GetStandInWidgetRoot());
  if (code != 0) return code;
  // The stage's display objects draw through the frame stack only.
  if (GetFrameStack() && !CreateObjectManager(GetScreenWidth(), GetScreenHeight(), GetTaskControler(), 10))
    TRACE_ERROR();
  SetFrameFunction(MainFrame);
  SetLoopEnterFunction(EnterLogo);
  // Until the main window exists, closing it is the shut-down itself.
  SetMainWindowCloseRequest([] { ShutdownApplication(MainWindow); });
  return 0;
}

void StopTaskSystem() {
  CTaskControler* controler = GetTaskControler();
  if (!controler) return;
  ReleaseObjectManager();
  SetTaskControler(nullptr);
  SetFrameCompositor(nullptr);
  delete controler;
}

void EnterLogo() {
  if (GameTask* root = GetRootTask()) root->SetAction(Logo, 0);
}
