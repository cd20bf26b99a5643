// Bringing the task system up and down for the program: the controller is
// created over the compositor and the input peers, and the loop's entry gives
// the root task its first action.
#pragma once
#include "Game/FrameCompositor.h"
#include "Game/TaskControler.h"

// Start-up exit codes of the controller's creation and initialisation.
constexpr u32 kStartNoControler = 18;
constexpr u32 kStartControlerInit = 19;

// Creates and installs the program's controller (and the compositor for the
// task utilities); 0, or the start-up exit code of the failing step.
u32 StartTaskSystem(FrameCompositor* compositor, TaskGuiControls* gui, TaskWidgetRoot* widgets);
// The program's tasks: the controller over the stand-ins below, MainFrame as
// the loop's frame, the logo as the root's first action when the loop is
// entered, and the shut-down as the close request of a failed frame.
u32 StartProgramTasks();
// Releases every task and deletes the controller.
void StopTaskSystem();
// The root task starts with the logo screen (null argument).
void EnterLogo();

// Stand-ins until the real peers exist. The compositor keeps no frames: it
// records nothing and never reports updates, so nothing is presented. The
// GUI registry and the widget root hold no controls and no items.
FrameCompositor* GetStandInCompositor();
TaskGuiControls* GetStandInGuiControls();
TaskWidgetRoot* GetStandInWidgetRoot();
