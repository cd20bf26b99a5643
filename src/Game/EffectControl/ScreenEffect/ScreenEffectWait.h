// The wait step the shake, surprise and vibrate commands share.
#pragma once
#include "LibGame/GameTask.h"

// Ends the effect in the slot on a wait-skip input or a pending skip
// request; goes on with the next command once it is gone.
i32 WaitForScreenEffect(GameTask* task, GameTask* effect);
// The operand block could not be read.
i32 ScreenEffectCommandFailed();
