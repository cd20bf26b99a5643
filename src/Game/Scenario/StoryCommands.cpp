/*
 * Handles the general story commands (scene stack and returns, click waits, settings, replays,
 * movies and the ending) and provides Story, the poll that wait steps call to serve the tray. A
 * wait passes its own step as the resume action, so a screen opened from it can come back to the
 * same wait. Longer operations are chains of actions, each installing the next, with what they
 * share kept in ScenarioState: resumeAction, returnCountdown and storyResult. Answers for the
 * script go into the variable "rv".
 */
#include "Game/Scenario/StoryCommands.h"

#include <cstring>

#include "Game/AppMode.h"
#include "Game/BgControl/BG.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameClock.h"
#include "Game/ProgramStrings.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/Scenario/ScenarioMode.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/Scenario/StoryCursor.h"
#include "Game/Scenario/StoryPeers.h"
#include "Game/Scenario/VariableInformation.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Random.h"
#include "LibApp/Trace.h"
#include "LibGame/InputPlus.h"

namespace {

constexpr u32 kReturnCountdownMs = 100;

ScenarioState& State() { return GetScenarioState(); }
StoryPeers& Peers() { return GetScenarioState().peers; }

// False means "rv" does not exist, and the callers then fail their command.
bool SetRv(u32 value) {
  u32* rv = FindScenarioVariable("rv");
  if (!rv) return false;
  *rv = value;
  return true;
}

// Backlog from a wait: fade, hide, open, show again, resume.
i32 BackLogResume(GameTask* task) {
  // Taken and cleared before it is used, so a later backlog cannot inherit an old resume action.
  TaskProc resume = State().resumeAction;
  State().resumeAction = nullptr;
  // Without a stored action the current opcode's handler is assigned, which begins the command
  // again from its start.
  task->AssignAction(resume ? resume : ScriptGetCommandHandler(GetStoryCursor().GetCurrentOpcode()), 0);
  return 2;
}
i32 BackLogShowWindows(GameTask* task) {
  if (Peers().screens->IsBackLogOpen()) return 0;
  RestoreWindows();
  task->SetAction(BackLogResume, 0);
  return 2;
}
// Holds the backlog back until the cross fade is over. If no fade could be started and no other
// transition runs, it opens on the first call.
i32 BackLogOpenStep(GameTask* task) {
  if (IsTransitionRunning()) return 0;
  if (!Peers().screens->BackLogOpen()) return TaskActionFailed(SRCPOS);
  task->SetAction(BackLogShowWindows, 0);
  return 0;
}
i32 BackLogHideStep(GameTask* task) {
  HideWindows();
  task->SetAction(BackLogOpenStep, 0);
  return 0;
}

}  // namespace

void RefuseScreen(u32 code) {
  SrcPos pos = SRCPOS;
  Trace(&pos, 0, "tray command %u refused: %s", code, UnavailableScreenText(code));
  Peers().screens->MessageDialogOpen(kConfirmAlways, UnavailableScreenText(code));
}

// The resume action goes into the shared state because the steps of the chain replace the task's
// own action.
void StartBackLogFromWait(GameTask* task, TaskProc back) {
  State().resumeAction = back;
  // The fade only dresses the change: without it the backlog still opens.
  if (!CrossFade(200, 0xFFFFFFFFu)) TRACE_ERROR();
  task->SetAction(BackLogHideStep, 0);
}

const char* UnavailableScreenText(u32) { return "この画面はこのバージョンでは使用できません。"; }

// True means the call is used up and the caller must return *result. False leaves *result
// untouched and lets the caller go on with its own test.
bool Story(i32* result, bool suppress, GameTask* task, TaskProc resume) {
  TrayPeer& tray = *Peers().tray;
  // Read before the poll, so the test below uses the earlier state even if polling changes it.
  const bool trayOpen = tray.IsOpen();
  const u32 code = tray.PollCommand(suppress);
  if (code == 1) {
    *result = 0;
    return true;
  }
  // In auto mode the wait holds while the tray still has its auto wait or a voice is playing.
  const bool autoWaiting = IsAutoMode() && (tray.HasAutoWait() || IsVoicePlaying(0));
  if (trayOpen && code != 0) {
    StoryScreensPeer& screens = *Peers().screens;
    switch (code) {
      case 2:
        // Without permission to save the command is dropped silently, though it still uses up the
        // call and ends auto and skip below. Loading works the same with permission 1.
        if (Peers().scene->GetSaveLoadPermission(0) && !screens.StartSaveScreen(task, resume)) TRACE_ERROR();
        break;
      case 3:
        if (Peers().scene->GetSaveLoadPermission(1) && !screens.StartLoadScreen(task, resume)) TRACE_ERROR();
        break;
      case 8:
        StartBackLogFromWait(task, resume);
        break;
      case 9:
        screens.StartHideWindows(task, resume);
        break;
      case 10:
        screens.StartPopupMenu(task, resume);
        break;
      case 11:
        if (!screens.StartConfigScreen(task, resume)) TRACE_ERROR();
        break;
      default:
        break;
    }
    // The known screen commands end auto and skip, even when their screen was not opened. Any
    // other code, such as 5, only uses up the call.
    if (code == 2 || code == 3 || (code >= 8 && code <= 11)) EndAutoSkipByClick();
    *result = 0;
    return true;
  }
  SetControlerFrameFlag(1);
  // An advance request breaks the auto wait; otherwise the caller is held here.
  if (autoWaiting && !IsAdvanceRequested()) {
    *result = 0;
    return true;
  }
  return false;
}

i32 ScriptSetFileMark2(GameTask* task) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  // A small operand of 0 stands for the file now running.
  Peers().scene->MarkFileSeen(c.small ? c.small : static_cast<u32>(GetScenarioFile()));
  return ScriptCommandNext(task);
}

i32 ScriptSetFileMark1(GameTask* task) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  Peers().scene->MarkFilePlayed(c.small & 0xFF);
  return ScriptCommandNext(task);
}

i32 ScriptSceneTitle(GameTask* task) {
  ScriptCommand c;
  OperandReader r;
  if (!GetCurrentScriptCommand(&c) || !r.Open(c)) return TaskActionFailed(SRCPOS);
  u32 available = 0;
  const u8* text = r.Rest(&available);
  // The small operand is the title's length and must fit in what is left of the block.
  if (!text || c.small > available) return TaskActionFailed(SRCPOS);
  SetSceneTitle(reinterpret_cast<const char*>(text), c.small);
  return ScriptCommandNext(task);
}

i32 ScriptSceneStackPush(GameTask* task) { return PushScene() ? ScriptCommandNext(task) : TaskActionFailed(SRCPOS); }
i32 ScriptSceneStackPop(GameTask* task) { return PopScene() ? ScriptCommandNext(task) : TaskActionFailed(SRCPOS); }
i32 ScriptSceneStackClear(GameTask* task) {
  ClearSceneStack();
  return ScriptCommandNext(task);
}

i32 ScriptSetSceneValue(GameTask* task) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  Peers().scene->SetSaveKind(c.operand);
  return ScriptCommandNext(task);
}

namespace {

// The two settings act independently, so following a link may end skip and leave auto running, or
// the reverse.
void StopSkipAutoOnLink() {
  if (GetSystemInf().IsLinkStopsSkip()) SetSkipMode(false);
  if (GetSystemInf().IsLinkStopsAuto()) SetAutoMode(false);
}

i32 ReturnCountdown(GameTask* task) {
  const u32 elapsed = GetFrameElapsed();
  // Clamped at 0 because the values are unsigned. From 100 with 16 elapsed a call it runs 84, 68,
  // 52, 36, 20, 4, 0, so the scene resumes on the seventh call.
  State().returnCountdown = elapsed >= State().returnCountdown ? 0 : State().returnCountdown - elapsed;
  if (State().returnCountdown > 0) return 0;
  GetFrameClock().SetFrameTime(0);
  task->SetAction(ResumeScenarioAction, 0);
  return 2;
}

}  // namespace

i32 ScriptReturnScene(GameTask* task) {
  StopSkipAutoOnLink();
  ScenePeer& scene = *Peers().scene;
  // Position 0 is the root scene. There is nothing to return to, so this command fails, while
  // ScriptReturnRootScene only reports it and goes on.
  if (scene.GetSaveNodePosition() == 0) {
    SrcPos pos = SRCPOS;
    TraceMessageBox(&pos, nullptr, 0, "ReturnScene", "%s", "ルートシーンにいるので、これ以上戻ることはできません。");
    return TaskActionFailed(SRCPOS);
  }
  SetDrawEnabled(false);
  Peers().gui->RemoveAll();
  State().returnCountdown = kReturnCountdownMs;
  ResetScenarioScreen(100, true, false);
  if (!scene.PopSaveNodes(1)) return TaskActionFailed(SRCPOS);
  // The script is not advanced here; ResumeScenarioAction takes over when the countdown has run
  // out.
  task->SetAction(ReturnCountdown, 0);
  GetFrameClock().SetFrameTime(0);
  return 2;
}

i32 ScriptReturnRootScene(GameTask* task) {
  ScenePeer& scene = *Peers().scene;
  if (scene.GetSaveNodePosition() == 0) {
    SrcPos pos = SRCPOS;
    TraceMessageBox(&pos, nullptr, 0, "ReturnRootScene", "%s", "既にルートシーンにいるので何も行いません。");
    return ScriptCommandNext(task);
  }
  // Drops the saved nodes without resetting the screen or changing the action, so the script
  // simply continues with its next command.
  if (!scene.PopAllSaveNodes()) return TaskActionFailed(SRCPOS);
  return ScriptCommandNext(task);
}

namespace {

// Reads the command again on each call, which works because the script stays on it until the wait
// is passed.
i32 WaitClickStep(GameTask* task) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  Peers().textWindow->SetWaitState(0);
  if (Peers().waitIcon->Exists()) Peers().waitIcon->Show(0);
  Peers().tray->SetButtons(3);
  i32 result = 0;
  if (Story(&result, true, task, WaitClickStep)) return result;
  const InputPlus& in = g_InputPlus();
  // With operand 0 a fast-forward held from before does not pass the wait.
  const bool staleFastForward = c.operand == 0 && (in.GetHeld() & kButtonFastForward) &&
                                !(in.GetPressed() & kButtonFastForward) &&
                                !(in.GetPressed() & (kButtonLeft | kButtonDecide));
  // A button held since earlier does not count, but pressing it anew, a left click or the decide
  // button does. Skip and auto mode pass in spite of it.
  if (staleFastForward && !IsSkipMode() && !IsAutoMode()) return 0;
  // Auto mode may pass at once here, since Story has already held the step until the auto wait and
  // the voice were over.
  if (IsAdvanceRequested() || IsSkipMode() || IsAutoMode()) ScriptNextCommand(task);
  return 0;
}

}  // namespace

i32 ScriptWaitClick(GameTask* task) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  // Operand 0 makes a wait that skip and auto cannot run through. It comes before the auto test
  // below, so no auto wait is set for it.
  if (c.operand == 0) ClearSkipAutoMode();
  SetEffectSkipRequested(false);
  if (IsAutoMode()) Peers().tray->SetAutoWait(GetSystemInf().GetAutoWait());
  Peers().waitIcon->SetVisible(true);
  Peers().gui->RemoveAll();
  task->SetAction(WaitClickStep, 0);
  return 0;
}

i32 ScriptGetSystemSetting(GameTask* task) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  const SystemInf& inf = GetSystemInf();
  u32 value = 0;
  switch (c.operand) {
    case 0:
      value = inf.GetScreenEffect() ? 1 : 0;
      break;
    case 1:
      value = inf.GetAutoWait();
      break;
    case 2:
      value = inf.GetTextSpeed();
      break;
    case 3:
      value = inf.IsBleep() ? 1 : 0;
      break;
    // An unknown setting number is shown in a message and answered with 0, and the script goes on.
    default: {
      SrcPos pos = SRCPOS;
      ShowMessageBox(&pos, nullptr, 0, ProgramStrings[PS_GameTitle], "GetSystemSetting : 設定番号が不正です。: val=%u",
                     c.operand);
      value = 0;
    }
  }
  if (!SetRv(value)) return TaskActionFailed(SRCPOS);
  return ScriptCommandNext(task);
}

namespace {

// The story again after a screen that took its task: the command after the
// one that started the screen.
i32 StoryAfterScreen(GameTask* task) {
  const i32 r = StartScenarioMode(task);
  if (r != 0 && r != 2) return TaskActionFailed(SRCPOS);
  // The script was left on the command that started the screen, so without this step it would
  // start the screen again.
  ScriptNextCommand(task);
  return 2;
}

}  // namespace

i32 ScriptEnding(GameTask* task) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  SetEffectSkipRequested(false);
  ResetScenarioScreen(100, true, true);
  // The script is not advanced on success; StoryAfterScreen does that when the ending hands the
  // task back.
  if (!Peers().screens->StartEnding(task, StoryAfterScreen, c.operand)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "the ending screen is not available");
    return TaskActionFailed(SRCPOS);
  }
  return 0;
}

namespace {

i32 AskSaveAnswer(GameTask* task) {
  if (Peers().screens->IsDialogOpen()) return 0;
  if (State().storyResult != 0) {
    // Advanced before the action is read, so the save screen returns to the next command instead
    // of asking again.
    ScriptNextCommand(task);
    const TaskProc next = task->GetAction();
    if (!Peers().screens->StartSaveScreen(task, next)) TRACE_ERROR();
    return 0;
  }
  ScriptNextCommand(task);
  return 0;
}

}  // namespace

i32 ScriptAskSave(GameTask* task) {
  HideWindows();
  // The dialog gets this field's address and the answer is read in later calls, so it must outlive
  // this function. Nonzero means yes.
  State().storyResult = 1;
  if (!Peers().screens->YesNoDialogOpen(&State().storyResult, "いままでのプレイ内容をセーブしますか？", "はい",
                                        "いいえ", GetSystemInf().IsAutoSelectDefault() ? 16 : 0))
    return TaskActionFailed(SRCPOS);
  task->SetAction(AskSaveAnswer, 0);
  return 0;
}

i32 ScriptSetSceneFlag(GameTask* task) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  Peers().scene->SetSceneOpened(c.operand);
  return ScriptCommandNext(task);
}

namespace {

// Both replays leave the story the same way; only the next action differs.
void LeaveReplay() {
  // Clears the play mode, so a caller that needs the old one must read it first, as
  // ScriptEndReplay does.
  Peers().scene->SetPlayMode(0);
  ClearSkipAutoMode();
  BgmCommand(0, 0, false, 0, 256);
  SeCommand(0, 0, false, 0, 256);
  // The screen is copied before the reset and before drawing is turned off, while the replay's
  // picture is still there.
  BgCopyScreen();
  ResetScenarioScreen(0, true, true);
  SetDrawEnabled(false);
  Peers().textWindow->RequestClear();
}

}  // namespace

i32 EndReplayAction(GameTask* task) {
  LeaveReplay();
  TaskProc back = GetReplayReturnAction();
  if (!back) return TaskActionFailed(SRCPOS);
  task->SetAction(back, 0);
  return 0;
}

// Goes to the extra menu, where EndReplayAction uses the return action stored for the replay.
i32 EndExtraPlayAction(GameTask* task) {
  LeaveReplay();
  TaskProc back = Peers().screens->ExtraMenuAction();
  if (!back) return TaskActionFailed(SRCPOS);
  task->SetAction(back, 0);
  return 0;
}

// Outside play modes 1 and 2 the command does nothing, so the same script can run on in normal
// play.
i32 ScriptEndReplay(GameTask* task) {
  const u32 mode = Peers().scene->GetPlayMode();
  if (mode == 1) return EndReplayAction(task);
  if (mode == 2) return EndExtraPlayAction(task);
  return ScriptCommandNext(task);
}

i32 ScriptIsReplay(GameTask* task) {
  const u32 mode = Peers().scene->GetPlayMode();
  if (!SetRv(mode == 1 || mode == 2 ? 1 : 0)) return TaskActionFailed(SRCPOS);
  return ScriptCommandNext(task);
}

i32 ScriptReturnToTitle(GameTask* task) {
  // A replay ends where it was started from, as its end command does.
  const u32 mode = Peers().scene->GetPlayMode();
  if (mode == 1 || mode == 2) return ScriptEndReplay(task);
  ResetScenarioScreen(0, true, true);
  if (!BgSetColor(0)) {
    TRACE_ERROR();
    return 2;
  }
  VoiceCommand(0, 0, 0, false, 0);
  // The voice is cut at once, while effects and music that are playing get a fade of 100.
  if (IsSePlaying(0)) SeCommand(0, 0, false, 100, 256);
  if (IsBgmPlaying(0)) BgmCommand(0, 0, false, 100, 256);
  if (!Peers().screens->StartTitle(task)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "the title screen is not available");
    return TaskActionFailed(SRCPOS);
  }
  ClearSkipAutoMode();
  BgmCommand(0, 0, false, 100, 256);
  ResetScenarioScreen(0, true, true);
  return 2;
}

namespace {

i32 MovieContinuation(GameTask* task) {
  const i32 r = StoryAfterScreen(task);
  // The mouse is repositioned only when the story really resumed, which StoryAfterScreen reports
  // as 2.
  if (r == 2) g_InputPlus().SetMousePos(0);
  return r;
}

}  // namespace

i32 ScriptPlayMovie(GameTask* task) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  ResetScenarioScreen(300, true, true);
  SetEffectSkipRequested(false);
  ClearSkipAutoMode();
  // The low half is the movie number and the high half a flag, so 0x00010003 is movie 3 with the
  // flag set.
  if (!Peers().screens->StartMovie(task, MovieContinuation, c.operand & 0xFFFF, (c.operand >> 16) != 0)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "ETA_FAILED\n");
    // A movie that cannot start is traced and passed over, unlike the ending, which fails the
    // command.
    return ScriptCommandNext(task);
  }
  return 2;
}

i32 ScriptSetClearFlag(GameTask* task) {
  ScriptCommand c;
  if (!GetCurrentScriptCommand(&c)) return TaskActionFailed(SRCPOS);
  // The mask keeps the shift below 32, where it is defined: 33 sets bit 1.
  Peers().scene->AddClearFlags(1u << ((c.small & 0xFF) & 31));
  return ScriptCommandNext(task);
}

i32 ScriptTPRecovery(GameTask* task) {
  ReportForbiddenScript("ScriptTPRecovery");
  return ScriptCommandNext(task);
}

i32 ScriptGetChoiceOrder(GameTask* task) {
  const u32 order = GetSystemInf().GetChoiceOrder();
  // Orders 0 to 2 are returned as set. Anything higher draws 1 or 2 anew on each call, so two
  // calls may differ.
  const u32 value = order <= 2 ? order : ((EngineRandom() & 1) ? 1 : 2);
  if (!SetRv(value)) return TaskActionFailed(SRCPOS);
  return ScriptCommandNext(task);
}
