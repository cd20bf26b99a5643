// The script fades to black (122) and white (124) that end a scene on a
// screen of that colour.
#pragma once
#include "LibGame/GameTask.h"

i32 ScriptFadeBlack(GameTask* task);
i32 ScriptFadeWhite(GameTask* task);
i32 FadeToColorCommand(GameTask* task, u32 duration, u32 flags);
i32 FadeColorWait(GameTask* task);
