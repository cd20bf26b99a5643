// Bringing the task system up and down for the program: the controller is
// created over the compositor and the input peers, and the loop's entry gives
// the root task its first action.
#pragma once
#include "Game/FrameCompositor.h"
#include "Game/TaskControler.h"

// Creates and installs the program's controller (and the compositor for the
// task utilities); false when it cannot be initialised.
bool StartTaskSystem(FrameCompositor* compositor, TaskGuiControls* gui, TaskWidgetRoot* widgets);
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
