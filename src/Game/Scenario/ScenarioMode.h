// The scenario mode: its start (new game, loaded game, return from a
// sub-mode, recollection replay, extra-mode play) and the shared start
// proper that opens the story file and rebuilds the windows.
#pragma once
#include "LibGame/GameTask.h"

bool ScenarioPrepare();
// The start proper: -1 on failure (traced), else 2.
i32 StartScenarioMode(GameTask* task);
i32 ScenarioStartAction(GameTask* task);
i32 NewGameAction(GameTask* task);
// A loaded game: a cross-fade, then the loaded entry applied to the scene
// state and the scenario mode started over it.
i32 LoadGameAction(GameTask* task);
i32 LoadGameRestoreAction(GameTask* task);
i32 ResumeScenarioAction(GameTask* task);
bool SetStartPosition(u32 file, u32 offset);
bool SetReplayStartPosition(u32 file, u32 offset, TaskProc returnAction);
TaskProc GetReplayReturnAction();
i32 StartReplayAction(GameTask* task);
i32 StartExtraPlayAction(GameTask* task);
void ReleaseScenarioResources();
// Index 0 or -1 (all) resets the scene state's text pack; any other traces
// "error.".
bool ResetTextPack(i32 window);
