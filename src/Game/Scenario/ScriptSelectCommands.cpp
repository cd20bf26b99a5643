/*
 * Shows a menu of choices and holds the script until one is picked, then stores the result in the
 * scenario variable "rv" for the commands that follow. SelectCommand reads the command,
 * unscrambles the texts into the shared message buffer and opens the menu; ChoiceWaitStart then
 * leads to ChoiceWait, which polls it. The cursor stays on the select command until "rv" is
 * written.
 */
#include "Game/Scenario/ScriptSelectCommands.h"

#include "Game/AppMode.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/Scenario/StoryCommands.h"
#include "Game/Scenario/StoryPeers.h"
#include "Game/Scenario/VariableInformation.h"
#include "Game/SelectControl/Dest2.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/TextControl/TextUtility.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"

namespace {

StoryPeers& Peers() { return GetScenarioState().peers; }

void StopSkipAutoOnLink() {
  if (GetSystemInf().IsLinkStopsSkip()) SetSkipMode(false);
  if (GetSystemInf().IsLinkStopsAuto()) SetAutoMode(false);
}

i32 ChoiceWait(GameTask* task) {
  if (IsTransitionRunning()) {
    StopTransition();
    SrcPos pos = SRCPOS;
    TraceMessageBox(&pos, nullptr, 0, "デバッグ時の警告", "%s",
                    "ユーザーが入力できる状態でトランジションは使用しないようにしてください。\n"
                    "トランジションを強制終了します。");
  }
  i32 result = 0;
  // When Story returns true its result ends this call, and the menu is not polled.
  if (Story(&result, true, task, ChoiceWait)) return result;
  GameTask* menu = GetChoiceTask();
  const u32 v = DestPollResult(menu);
  // 0 means nothing is picked yet, so the same action runs again.
  if (v == 0) return 0;
  if (menu) {
    menu->RemoveFlags(GameTask::kAlive | GameTask::kVisible);
    menu->CallAliveCallback(0);
    KillTask(menu);
  }
  // At this moment the cursor is still on the select command and "rv" still has its old value.
  Peers().scene->PushSavePoint(1);
  StopSkipAutoOnLink();
  u32* rv = FindScenarioVariable("rv");
  if (!rv) return TaskActionFailed(SRCPOS);
  *rv = v;
  Peers().gui->RemoveAll();
  ScriptNextCommand(task);
  return 0;
}

i32 ChoiceWaitStart(GameTask* task) {
  task->SetAction(ChoiceWait, 0);
  return 0;
}

i32 SelectCommand(GameTask* task, bool hint, bool conditional, bool tray) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  const u32 count = c.small;
  // The count is checked before anything of the block is read.
  if (count > kMaxChoices) {
    TRACE_ERROR();
    return TaskActionFailed(SRCPOS);
  }
  KillMessageWindows();
  StopSkipAutoOnLink();
  SetEffectSkipRequested(false);
  if (tray) {
    Peers().tray->Open(1);
    Peers().tray->SetButtons(0x1FF);
  }
  OperandReader r;
  if (!r.Open(c)) return TaskActionFailed(SRCPOS);
  // The block holds the optional hint number, then one variable reference per choice if
  // conditional, then the texts. The reader only moves forward, so this order must be kept.
  const i32 hintId = hint ? r.I32() : -1;
  u32 modes[kMaxChoices] = {};
  if (conditional) {
    for (u32 i = 0; i < count; ++i) {
      const u32 ref = r.U32();
      if (!r.Ok()) return TaskActionFailed(SRCPOS);
      const u32* variable = GetScenarioVariable(static_cast<u16>(ref));
      if (!variable) return TaskActionFailed(SRCPOS);
      u32 value = *variable;
      if (value >= 3) {
        SrcPos pos = SRCPOS;
        TraceMessageBox(&pos, nullptr, 0, "", "動作指定の値に範囲外の値が指定されました。値を丸め込みます。\nitem=%u\n", i);
        // Brings the value back to 0 to 2: 3 becomes 0 and 5 becomes 2.
        value %= 3;
      }
      modes[i] = value;
    }
  }
  u32 available = 0;
  const u8* texts = r.Rest(&available);
  if (!r.Ok() || !texts) return TaskActionFailed(SRCPOS);
  u8* buffer = GetScenarioState().messageText;
  if (!UnscrambleTextRecords(buffer, sizeof GetScenarioState().messageText, texts, available, count, false))
    return TaskActionFailed(SRCPOS);
  if (!DestOpen(count, buffer, sizeof GetScenarioState().messageText, conditional ? modes : nullptr, hintId))
    return TaskActionFailed(SRCPOS);
  // The other three forms keep these until ChoiceWait removes them after the pick.
  if (!hint && !conditional) Peers().gui->RemoveAll();
  task->SetAction(ChoiceWaitStart, 0);
  return 0;
}

}  // namespace

// In these four commands the hint number and the tray exclude each other.
i32 ScriptSelect(GameTask* task) { return SelectCommand(task, false, false, true); }
i32 ScriptSelectNoTray(GameTask* task) { return SelectCommand(task, true, false, false); }
i32 ScriptSelectIf(GameTask* task) { return SelectCommand(task, false, true, true); }
i32 ScriptSelectIfNoTray(GameTask* task) { return SelectCommand(task, true, true, false); }
