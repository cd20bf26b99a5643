// The small task actions that take the calling task over for a while for a
// menu command or an in-story request (the save screen, the load screen,
// hidden windows) and then resume it with the action it was given.
#pragma once
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"

struct MenuCommandState {
  TaskProc resumeAction = nullptr;
  uintptr_t resumeArg = 0;
  u32 loadResult = 0;   // the load screen's result word
  u32 hiddenWindows = 0;  // one bit per game window the command hid
};
MenuCommandState& GetMenuCommandState();

// False (traced "error.") for a null task; else the resume pair is stored
// and the task switched to the command's action.
bool StartHideWindowsTask(GameTask* task, TaskProc resumeAction, uintptr_t resumeArg);
bool StartSaveMenuTask(GameTask* task, TaskProc resumeAction, uintptr_t resumeArg);
bool StartLoadMenuTask(GameTask* task, TaskProc resumeAction, uintptr_t resumeArg);
// Clears the resume pair and leaves the task alive doing nothing.
void IdleTask(GameTask* task);
// Hides (false) the game windows that are visible, remembering them, or
// shows (true) again exactly those.
void ShowGameWindows(bool show);
// The leaving steps: the scenario screen emptied over black with the sounds
// fading and the task's work released, then, once the transition is over,
// the action queued behind this step.
i32 MenuPrepareLeave(GameTask* task);
// The load task's step after its screen: a chosen save fades out and leaves
// for the loaded game (or a new one); without one the task resumes.
i32 LoadTaskChoose(GameTask* task);
