// The program-wide script cursor of the story and the story's way to open a
// scenario file by number.
#pragma once
#include "LibGame/ScenarioCursor.h"

ScenarioCursor& GetStoryCursor();
// Opens "%sCDFiles\%04d.cd" on the story cursor and records the number in the
// scene state; a failure records the fatal report for broken data.
bool OpenScenarioFile(u32 fileNumber);
