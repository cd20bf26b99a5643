// The stage's transition hooks over the story's windows and the bust-ups.
#include "Game/EffectControl/Transition/TransitionHooks.h"

#include "Game/BustupControl/Bustup.h"
#include "Game/Scenario/ScenarioUtility.h"

void LiveTransitionHooks::CloseWindows() { ::CloseWindows(); }
void LiveTransitionHooks::BustupHideAll() { ::BustupHideAll(); }
void LiveTransitionHooks::HideWindows() { ::HideWindows(); }
void LiveTransitionHooks::CloseWindowsByFlags(u32 flags) { ::CloseWindowsByFlags(flags); }
