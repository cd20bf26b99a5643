/*
 * Holds the script for a time: ScriptWait stores the length and whether it can be skipped, and
 * WaitStep counts it down by the frame clock.
 */
#include "Game/AppMode.h"
#include "Game/FrameClock.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/Scenario/ScriptHandlers.h"
#include "LibApp/Trace.h"

namespace {

ScenarioState& State() { return GetScenarioState(); }

}  // namespace

i32 ScriptWait(GameTask* task) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "ETA_FAILED\n");
    return -1;
  }
  // Operand 0x000103E8 waits 1000 and can be skipped.
  State().waitRemaining = c.operand & 0xFFFF;
  State().waitSkippable = (c.operand >> 16) != 0;
  task->SetAction(WaitStep, 0);
  return 2;
}

i32 WaitStep(GameTask* task) {
  ScriptWaitHooks& hooks = *State().waitHooks;
  hooks.StopAutoSkipOnInput();
  const bool input = hooks.IsWaitSkipInput();
  hooks.SetTextWindowWaitState(0);
  hooks.ShowWaitIcon(State().waitSkippable ? 0 : 8);
  const u32 elapsed = GetFrameElapsed();
  // Clamped because the subtraction is unsigned: 10 left and 16 elapsed gives 0, not a huge rest.
  State().waitRemaining = elapsed >= State().waitRemaining ? 0 : State().waitRemaining - elapsed;
  if (State().waitSkippable && (input || IsEffectSkipRequested())) {
    State().waitRemaining = 0;
    // Only input raises the request; one already standing just ends this wait.
    if (input) SetEffectSkipRequested(true);
  }
  if (State().waitRemaining > 0) return 0;
  ScriptNextCommand(task);
  return 0;
}
