/*
 * Fades the screen to one colour, waits until the fade ends or is skipped, then closes the windows
 * and leaves that colour as the background. FadeToColorCommand steps the cursor at once and passes
 * the next handler to FadeColorWait as its argument. The two share the fade task and the colour
 * through the stage state.
 */
#include "Game/Scenario/ScriptFadeCommands.h"

#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AppMode.h"
#include "Game/BgControl/BG.h"
#include "Game/EffectControl/ScreenEffect/FadeToColor.h"
#include "Game/EngineContext.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/Scenario/ScriptTransitionCommands.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"

namespace {

StageState& Stage() { return *Engine().stage; }

// The duration is the low half of the operand word, the mode its high half.
i32 FadeCommand(GameTask* task, u32 white) {
  ScriptCommand command;
  if (!GetCurrentScriptCommand(&command)) return TaskActionFailed(SRCPOS);
  // For example 0x0001001E gives duration 30 and mode 1, which adds kFadeBrightness.
  const u32 duration = command.operand & 0xFFFF, mode = command.operand >> 16;
  return FadeToColorCommand(task, duration, (mode != 0 ? kFadeBrightness : 0) | white);
}

}  // namespace

i32 ScriptFadeBlack(GameTask* task) { return FadeCommand(task, 0); }
i32 ScriptFadeWhite(GameTask* task) { return FadeCommand(task, kFadeWhite); }

i32 FadeToColorCommand(GameTask* task, u32 duration, u32 flags) {
  if (TransitionEffectsAllowed()) FadeToColor(&Stage().fadeTask, duration, flags, 0xFF000000u);
  // Set even when effects are off, because FadeColorWait still needs it for the background.
  Stage().fadeColour = FadeColorOf(flags);
  TaskProc next = ScriptAdvanceAndGetHandler();
  task->SetAction(FadeColorWait, TaskArg(next));
  return 0;
}

i32 FadeColorWait(GameTask* task) {
  ScriptWaitHooks& hooks = *GetScenarioState().waitHooks;
  hooks.StopAutoSkipOnInput();
  const bool skip = hooks.IsWaitSkipInput();
  if (skip || IsEffectSkipRequested()) {
    KillTaskAndSlot(Stage().fadeTask);
    // Only fresh input raises the request; otherwise it was set already.
    if (skip) SetEffectSkipRequested(true);
  }
  if (IsFadeRunning(Stage().fadeTask)) return 0;
  task->SetAction(nullptr, 0);
  TransitionCommandHooks& windows = *Stage().transitionHooks;
  // Reached only once the fade no longer runs, so the windows stay up until then.
  windows.HideWindows();
  KillTaskAndSlot(Stage().fadeTask);
  windows.CloseWindowsByFlags(0xFFFFFFFFu);
  if (!BgSetColor(Stage().fadeColour)) return TaskActionFailed(SRCPOS);
  return 0;
}
