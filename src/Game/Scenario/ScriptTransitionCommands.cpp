/*
 * Starts screen transitions for the story script and waits for them to end. A starting command
 * reads its whole block, kills the transition in progress, applies its window flags if it has
 * them, and starts the new one only when TransitionEffectsAllowed agrees. When effects are off or
 * the story is skipping, the other steps still happen and the script advances. Starting does not
 * wait for the end; ScriptWaitTransition does that by installing WaitTransitionStep.
 */
#include "Game/Scenario/ScriptTransitionCommands.h"

#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AppMode.h"
#include "Game/EffectControl/Transition/Trans_Mask.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/EngineContext.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/Trace.h"
#include "Game/TaskUtility.h"

namespace {

ScriptWaitHooks& Hooks() { return *GetScenarioState().waitHooks; }

// Bit 0 closes the windows and hides the bustups, bit 1 hides the bustups alone, so 1 and 3 act
// alike and 2 leaves the windows open.
void ApplyFlags(u32 flags) {
  TransitionCommandHooks& hooks = *Engine().stage->transitionHooks;
  if (flags & 1) hooks.CloseWindows();
  if (flags & 3) hooks.BustupHideAll();
}

}  // namespace

// The layer priority fills the top byte and the word's upper 24 bits sit below it, so priority
// decides first. With priority 4, word 0x00012305 gives 0x04000123.
u32 TransitionDrawOrder(u32 word, u32 defaultLayer) { return (LayerPriority(word, defaultLayer) << 24) | (word >> 8); }

bool TransitionEffectsAllowed() {
  const bool skipping = IsEffectSkipRequested() || IsSkipMode();
  return GetSystemInf().GetScreenEffect(false) != 0 && !skipping;
}

i32 ScriptWaitTransition(GameTask* task) {
  task->SetAction(WaitTransitionStep, 0);
  return 2;
}

i32 WaitTransitionStep(GameTask* task) {
  Hooks().StopAutoSkipOnInput();
  // Kept in a variable because player input and an earlier skip request are treated differently
  // below.
  const bool skip = Hooks().IsWaitSkipInput();
  if (skip || IsEffectSkipRequested()) {
    StopTransition();
    // Only real input raises the request. While it stands, TransitionEffectsAllowed refuses to
    // start further transitions.
    if (skip) SetEffectSkipRequested(true);
  }
  // Tested after the stop, so a transition that has just been ended lets the script advance in the
  // same call.
  if (IsTransitionRunning()) return 0;
  ScriptNextCommand(task);
  return 0;
}

// Small operand: the number; u32 duration, u32 flags, u32 layer word.
i32 ScriptTransitionByNumber(GameTask* task) {
  Hooks().StopAutoSkipOnInput();
  ScriptCommand command;
  OperandReader in;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) return TaskActionFailed(SRCPOS);
  // The reads must stay in block order; declarators in one declaration are evaluated from left to
  // right.
  const u32 duration = in.U32(), flags = in.U32(), word = in.U32();
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  const u32 order = TransitionDrawOrder(word, 4);
  // Comes after the decoding checks, so a bad block leaves the running transition alone.
  KillTransitionAndSlot();
  ApplyFlags(flags);
  // A number above 48 starts nothing, yet the command succeeds and the script goes on.
  if (TransitionEffectsAllowed() && command.small <= 48) StartTransitionByNumber(command.small, duration, order);
  ScriptNextCommand(task);
  return 0;
}

// u32 layer word, u8 direction, u16 distance, u16 duration.
i32 ScriptScrollTransition(GameTask* task) {
  Hooks().StopAutoSkipOnInput();
  ScriptCommand command;
  OperandReader in;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) return TaskActionFailed(SRCPOS);
  const u32 word = in.U32(), direction = in.U8();
  // The casts keep large values positive: 40000 would otherwise be sign-extended to a huge u32.
  const u32 distance = static_cast<u16>(in.I16()), duration = static_cast<u16>(in.I16());
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  const u32 order = TransitionDrawOrder(word, 4);
  KillTransitionAndSlot();
  if (TransitionEffectsAllowed()) Scroll(duration, direction, distance, order);
  ScriptNextCommand(task);
  return 0;
}

namespace {

// u32 number, i32 edge width, u32 duration, u32 flags, u32 layer word; no
// auto-skip stop, unlike 126 and 130.
i32 MaskCommand(GameTask* task, u32 defaultLayer, bool fromBg) {
  ScriptCommand command;
  OperandReader in;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) return TaskActionFailed(SRCPOS);
  const u32 number = in.U32();
  const i32 width = in.I32();
  const u32 duration = in.U32(), flags = in.U32(), word = in.U32();
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  const u32 order = TransitionDrawOrder(word, defaultLayer);
  KillTransitionAndSlot();
  ApplyFlags(flags);
  if (TransitionEffectsAllowed()) {
    // The background number is passed one lower than the operand, so 1 becomes 0, while the mask
    // file number goes through unchanged.
    if (fromBg)
      MaskBlend2FromBg(duration, number - 1, width, order);
    else
      MaskBlend2FromMaskFile(duration, number, width, order);
  }
  ScriptNextCommand(task);
  return 0;
}

}  // namespace

i32 ScriptMaskTransition(GameTask* task) { return MaskCommand(task, 4, false); }
// Differs from the file mask in its source and in the default layer, 3 instead of 4.
i32 ScriptMaskTransitionBg(GameTask* task) { return MaskCommand(task, 3, true); }

// u32 mask number, u8 reverse, u32 duration, u32 flags, six i32 override
// fields, then the layer word last as in the other transition commands.
i32 ScriptMaskClippingTransition(GameTask* task) {
  ScriptCommand command;
  OperandReader in;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) return TaskActionFailed(SRCPOS);
  const u32 number = in.U32();
  const bool reverse = in.U8() != 0;
  const u32 duration = in.U32(), flags = in.U32();
  // Value-initialised, so a field not read from the block stays zero.
  ClipRecord over{};
  over.scale = in.I32();
  over.angle = in.I32();
  over.screenX = in.I32();
  over.screenY = in.I32();
  over.maskX = in.I32();
  over.maskY = in.I32();
  const u32 word = in.U32();
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  const u32 order = TransitionDrawOrder(word, 4);
  KillTransitionAndSlot();
  ApplyFlags(flags);
  if (TransitionEffectsAllowed()) MaskClippingFromFile(duration, number, reverse, &over, order);
  ScriptNextCommand(task);
  return 0;
}
