// Script commands that run, wait for and mask the numbered transitions.
#pragma once
#include "LibGame/GameTask.h"

i32 ScriptWaitTransition(GameTask* task);        // 121
i32 WaitTransitionStep(GameTask* task);
i32 ScriptTransitionByNumber(GameTask* task);    // 126
i32 ScriptScrollTransition(GameTask* task);      // 130
i32 ScriptMaskTransition(GameTask* task);        // 127
i32 ScriptMaskTransitionBg(GameTask* task);      // 128
i32 ScriptMaskClippingTransition(GameTask* task);  // 129
// The draw order of a transition command's layer word.
u32 TransitionDrawOrder(u32 layerWord, u32 defaultLayer);
// Screen effects on and the story not skipping.
bool TransitionEffectsAllowed();
