// An automation door: with KELMAR_EXTRA_PLAY naming a label of the replay
// file, the program starts with an extra-mode replay of that label instead
// of the logo. The program itself has no such entry (only the extra mode
// starts these replays); the headless walks use it to reach the family.
#pragma once
#include "LibGame/GameTask.h"

// True when the control is set and the root task's action has been set.
bool EnterExtraPlayFromControl(GameTask* root);
