// The scenario task: one task whose action is always the handler of the
// story cursor's current command. The scenario mode's start
// and resume (title, new game, load) build on it.
#pragma once
#include "LibGame/GameTask.h"

// Opens the file, seeks to the offset, records the position and adds the task
// to the controller with the current command's handler as its action; null
// on failure. The slot (optional) is cleared when the task ends.
GameTask* StartScenarioTask(u32 fileNumber, i32 offset, GameTask** slot);
// The callback the task controller asks for its runaway trace.
void InstallScenarioErrorInfo();
