#include "Game/AppMode.h"
#include "Game/FrameClock.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/Scenario/ScriptHandlers.h"
#include "LibApp/Trace.h"

namespace {

ScriptWaitHooks g_hooks;
// The scenario task runs one wait at a time.
u32 g_remaining = 0;
bool g_skippable = false;

}  // namespace

void SetScriptWaitHooks(const ScriptWaitHooks& hooks) { g_hooks = hooks; }

i32 ScriptWait(GameTask* task) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "ETA_FAILED\n");
    return -1;
  }
  g_remaining = c.operand & 0xFFFF;
  g_skippable = (c.operand >> 16) != 0;
  task->SetAction(WaitStep, 0);
  return 2;
}

i32 WaitStep(GameTask* task) {
  if (g_hooks.stopAutoSkipOnInput) g_hooks.stopAutoSkipOnInput();
  const bool input = g_hooks.isWaitSkipInput && g_hooks.isWaitSkipInput();
  if (g_hooks.setTextWindowWaitState) g_hooks.setTextWindowWaitState(0);
  if (g_hooks.showWaitIcon) g_hooks.showWaitIcon(g_skippable ? 0 : 8);
  const u32 elapsed = GetFrameElapsed();
  g_remaining = elapsed >= g_remaining ? 0 : g_remaining - elapsed;
  if (g_skippable && (input || IsEffectSkipRequested())) {
    g_remaining = 0;
    if (input) SetEffectSkipRequested(true);
  }
  if (g_remaining > 0) return 0;
  ScriptNextCommand(task);
  return 0;
}
