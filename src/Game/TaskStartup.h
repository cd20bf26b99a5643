// Bringing the task system up and down for the program: the controller is
// created over the compositor and the input peers, and the loop's entry gives
// the root task its first action.
#pragma once
#include "Game/FrameCompositor.h"
#include "Game/TaskControler.h"

// Start-up exit codes of the controller's creation and initialisation.
constexpr u32 kStartNoControler = 18;
constexpr u32 kStartControlerInit = 19;

// Creates the program's controller (owned by the task system, which also
// takes the compositor for the task utilities); 0, or the start-up exit code
// of the failing step.
u32 StartTaskSystem(FrameCompositor* compositor, TaskGuiControls* gui, TaskWidgetRoot* widgets);
// The program's tasks: the controller over the frame stack (or the stand-in
// compositor without one) and the stand-in peers below.
u32 StartProgramTasks();
// Releases every task and deletes the controller.
void StopTaskSystem();
// The root task starts with the logo screen (null argument).
void EnterLogo();

// Stand-ins until the real peers exist. The compositor keeps no frames: it
// records nothing and never reports updates, so nothing is presented. The
// GUI registry and the widget root hold no controls and no items.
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

// The stand-ins of the engine context.
struct StandInPeers {
  NoFrameCompositor compositor;
  NoGuiControls gui;
  NoWidgets widgets;
};

FrameCompositor* GetStandInCompositor();
TaskGuiControls* GetStandInGuiControls();
TaskWidgetRoot* GetStandInWidgetRoot();
