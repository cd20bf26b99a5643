// Automation doors into the sub-mode family, which the program itself
// reaches only through a replay that the extra mode started (and the music
// room only from the scene replay mode's frame, the gallery mode from
// nothing). With KELMAR_EXTRA_PLAY naming a label of the replay file the
// program starts with an extra-mode replay of that label; with
// KELMAR_SUB_MODE set to "scene-replay", "music-room" or "gallery" it starts
// in that sub-mode, and with "scene-list" it runs the scene-list panel and
// the scroll roll, which nothing else creates. Either takes the place of the
// logo; the headless walks use them.
#pragma once
#include "LibGame/GameTask.h"

// True when a control is set and the root task's action has been set.
bool EnterSubModeFromControl(GameTask* root);
