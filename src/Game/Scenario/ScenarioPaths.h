// Where the scenario engine finds its data: the data folder read from the
// registry at start (tests set it directly).
#pragma once
#include <string>

#include "LibApp/Types.h"

void SetScenarioDataFolder(const char* folder);
const char* GetScenarioDataFolder();
// "%sCDFiles\%04d.cd", "%sCDFiles\%04d.sdb", "%sCDFiles\0.cd", "%sCDFiles\1.cd".
std::string ScenarioFilePath(u32 fileNumber);
std::string ScenarioDebugPath(u32 fileNumber);
std::string LabelDatabasePath();
std::string VariableInformationPath();
// Caption of the engine's message boxes that name no other: the game title.
const char* ScenarioBoxCaption();
