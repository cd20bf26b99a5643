// The background commands: 90 sets the main background (and a second
// plane for the variants), 91 sets or removes one plane's picture, 92
// makes one plane a colour fill.
#pragma once
#include "LibGame/GameTask.h"

i32 ScriptBgSet(GameTask* task);
i32 ScriptBgSetPlain(GameTask* task);
i32 ScriptBgImage(GameTask* task);
