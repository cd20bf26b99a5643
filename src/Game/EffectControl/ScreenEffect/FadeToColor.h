// A task that covers the screen with black or white, growing over a
// duration and then holding the colour until its owner kills it.
#pragma once
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"

constexpr u32 kFadeBrightness = 0x1;  // brightness mode, else colour fill
constexpr u32 kFadeWhite = 0x10;

// Makes the fade task in the slot; nothing is added when it cannot be made.
i32 FadeToColor(GameTask** slot, u32 duration, u32 flags, u32 drawPriority);
bool IsFadeRunning(GameTask* task);
u32 FadeColorOf(u32 flags);
// The level (0..256) of the task's fade; 0 without one.
u32 GetFadeLevel(GameTask* task);
