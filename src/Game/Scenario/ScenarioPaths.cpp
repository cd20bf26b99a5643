/*
 * Builds the paths of the story's data files from the one data folder. No separator is put after
 * the folder, so it must end with its own.
 */
#include "Game/Scenario/ScenarioPaths.h"

#include <cstdio>
#include <cstring>

#include "Game/AppGlobals.h"
#include "Game/ProgramStrings.h"

void SetScenarioDataFolder(const char* folder) {
  std::snprintf(DataFolder(), sizeof DataFolder(), "%s", folder ? folder : "");
}
const char* GetScenarioDataFolder() { return DataFolder(); }

std::string ScenarioFilePath(u32 fileNumber) {
  char path[300];
  // Four digits are a minimum width: 7 gives "0007.cd", 12345 gives "12345.cd".
  std::snprintf(path, sizeof path, "%sCDFiles\\%04u.cd", DataFolder(), fileNumber);
  return path;
}

std::string ScenarioDebugPath(u32 fileNumber) {
  char path[300];
  std::snprintf(path, sizeof path, "%sCDFiles\\%04u.sdb", DataFolder(), fileNumber);
  return path;
}

std::string LabelDatabasePath() { return std::string(DataFolder()) + "CDFiles\\0.cd"; }
std::string VariableInformationPath() { return std::string(DataFolder()) + "CDFiles\\1.cd"; }
const char* ScenarioBoxCaption() { return ProgramStrings[PS_GameTitle]; }
