// An automation door: with KELMAR_SUB_MODE set to "music-room" or "gallery"
// the program starts in that sub-mode instead of the logo. The program
// itself has no such entry (only the frame of another sub-mode leads to the
// music room, and nothing starts the gallery mode); the headless walks use
// it to reach them.
#pragma once
#include "LibGame/GameTask.h"

// True when the control names a sub-mode and the root task's action is set.
bool EnterSubModeFromControl(GameTask* root);
