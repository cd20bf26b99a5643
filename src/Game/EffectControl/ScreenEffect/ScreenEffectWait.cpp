/*
 * Holds a waiting script command in place until its effect is null or no longer alive, cutting the
 * effect short on request.
 */
#include "Game/EffectControl/ScreenEffect/ScreenEffectWait.h"

#include "Game/AppMode.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"

i32 WaitForScreenEffect(GameTask* task, GameTask* effect) {
  ScriptWaitHooks& hooks = *GetScenarioState().waitHooks;
  hooks.StopAutoSkipOnInput();
  const bool input = hooks.IsWaitSkipInput();
  if (input || IsEffectSkipRequested()) {
    if (effect) KillTask(effect);
    // Only an input raises the request, which then also cuts short the effects that follow.
    if (input) SetEffectSkipRequested(true);
  }
  if (effect && effect->IsAlive()) return 0;
  ScriptNextCommand(task);
  return 0;
}

i32 ScreenEffectCommandFailed() {
  SrcPos pos = SRCPOS;
  Trace(&pos, 0, "ETA_FAILED\n");
  return -1;
}
