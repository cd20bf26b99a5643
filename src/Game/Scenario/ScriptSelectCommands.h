// The choice commands (106-109): the menu of up to five items, the choice
// wait and the chosen item in "rv".
#pragma once
#include "LibGame/GameTask.h"

i32 ScriptSelect(GameTask* task);
i32 ScriptSelectNoTray(GameTask* task);
i32 ScriptSelectIf(GameTask* task);
i32 ScriptSelectIfNoTray(GameTask* task);
