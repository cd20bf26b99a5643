// The popup menu as a task action: it takes over the task that opens it,
// shows the menu, carries out the chosen command (some through a question
// or another screen) and then gives the task back its resume action.
#pragma once
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"

// What the menu keeps while it holds the task.
struct PopupMenuState {
  TaskProc resumeAction = nullptr;
  i32 pendingConfirm = -1;  // the confirmation the open question is asked under
  u32 doNotAskAgain = 0;
  u32 answer = 0;           // the question's: 1 yes, 0 no
  u32 command = 0;          // the chosen command
};
PopupMenuState& GetPopupMenuState();

// The task opens the popup menu (in this frame) and afterwards goes on with resume.
bool StartPopupMenuTask(GameTask* task, TaskProc resume);
// The menu itself; a screen runs it as a sub-action after StartPopupMenuTask.
i32 PopupMenuAction(GameTask* task);
