/*
 * Keeps one script cursor in the scenario state and opens scenario files on it by number. The
 * scene state takes the new number after the open has succeeded, so a failed open leaves the
 * recorded file as it was.
 */
#include "Game/Scenario/StoryCursor.h"

#include "Game/SaveControl/LiveSceneState.h"
#include "Game/Scenario/ScenarioPaths.h"
#include "Game/Scenario/ScenarioState.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibGame/ScenarioKeys.h"
#include "Platform/Text.h"

ScenarioCursor& GetStoryCursor() { return GetScenarioState().story; }

bool OpenScenarioFile(u32 fileNumber) {
  const std::string path = ScenarioFilePath(fileNumber);
  const std::string debugPath = ScenarioDebugPath(fileNumber);
  if (!GetScenarioState().story.Open(path.c_str(), debugPath.c_str(), fileNumber, scenario_keys::kRunKey)) {
    TRACE_ERROR();
    ReportBrokenData(0, 0, 0, plat::HostText(path.c_str()).c_str());
    return false;
  }
  SetScenarioFile(static_cast<i32>(fileNumber));
  return true;
}
