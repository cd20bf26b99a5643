/*
 * Starts the story at a file and offset by placing the shared story cursor first and then building
 * a task around the command found there.
 */
#include "Game/Scenario/ScenarioTask.h"

#include "Game/SaveControl/LiveSceneState.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/Scenario/StoryCursor.h"
#include "Game/TaskControler.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"

// The live scene state and the story cursor are the controller's own source.
void InstallScenarioErrorInfo() { GetTaskSystemState().scenarioInfo.Set(nullptr); }

GameTask* StartScenarioTask(u32 fileNumber, i32 offset, GameTask** slot) {
  if (!OpenScenarioFile(fileNumber) || !GetStoryCursor().Seek(offset)) {
    TRACE_ERROR();
    return nullptr;
  }
  ScriptRecordPosition();
  GameTask* task = CreateTask(slot, "ScenarioTask");
  if (!task) {
    TRACE_ERROR();
    return nullptr;
  }
  // The action comes from the cursor, so this must follow the seek, and it precedes AddTask so the
  // controller receives a task with its handler set.
  ScriptRunCurrentCommand(task);
  if (!AddTask(0, task, false)) {
    TRACE_ERROR();
    return nullptr;
  }
  InstallScenarioErrorInfo();
  return task;
}
