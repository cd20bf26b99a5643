// The start-up logo sequence, the root task's first action.
#pragma once
#include "LibGame/GameTask.h"

i32 Logo(GameTask* task);
