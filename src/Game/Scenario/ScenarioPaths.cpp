#include "Game/Scenario/ScenarioPaths.h"

#include <cstdio>

namespace {

std::string g_dataFolder;

}  // namespace

void SetScenarioDataFolder(const char* folder) { g_dataFolder = folder ? folder : ""; }
const char* GetScenarioDataFolder() { return g_dataFolder.c_str(); }

std::string ScenarioFilePath(u32 fileNumber) {
  char path[300];
  std::snprintf(path, sizeof path, "%sCDFiles\\%04u.cd", g_dataFolder.c_str(), fileNumber);
  return path;
}

std::string ScenarioDebugPath(u32 fileNumber) {
  char path[300];
  std::snprintf(path, sizeof path, "%sCDFiles\\%04u.sdb", g_dataFolder.c_str(), fileNumber);
  return path;
}

std::string LabelDatabasePath() { return g_dataFolder + "CDFiles\\0.cd"; }
std::string VariableInformationPath() { return g_dataFolder + "CDFiles\\1.cd"; }
const char* ScenarioBoxCaption() { return "Kelmar"; }
