/*
 * Provides the task actions that start, load, replay and resume the scenario. New game, replay and
 * extra play clear the screen and go on to ScenarioStartAction; a load first cross-fades, restores
 * the saved state and waits for the transition. StartScenarioMode then opens the script at the
 * current position and sets up the text window and buttons. Both 0 and 2 count as success from it.
 * The start position must be in place before the replay and extra play actions run, since they do
 * not set one.
 */
#include "Game/Scenario/ScenarioMode.h"

#include "Game/AppMode.h"
#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/BackLogControl/TextHistory.h"
#include "Game/BgControl/BG.h"
#include "Game/FrameClock.h"
#include "Game/ProgramStrings.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/Scenario/StoryCursor.h"
#include "Game/Scenario/StoryMessage.h"
#include "Game/Scenario/StoryPeers.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/SoundManager.h"
#include "Game/SoundControl/VoicePlaybackFade.h"
#include "Game/TaskUtility.h"
#include "Game/TextControl/AdvTextInfoPack.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"

namespace {

constexpr u32 kLoadCrossFadeMs = 1500;

StoryPeers& Peers() { return GetScenarioState().peers; }

// The scenario task holds no work of its own: only the pointer is cleared.
i32 ReleaseTaskWorkDefault(GameTask* task) {
  task->SetWork(nullptr);
  return 0;
}

}  // namespace

bool ScenarioPrepare() {
  if (!Peers().textWindow->LoadSkin()) return false;
  if (!InitVoicePlaybackFade()) return false;
  return true;
}

// Only 0 and -1 are accepted, and both reset the current pack. Having no pack is a success.
bool ResetTextPack(i32 window) {
  if (window != 0 && window != -1) {
    TRACE_ERROR();
    return false;
  }
  if (AdvTextInfoPack* pack = GetCurrentTextPack()) pack->Reset();
  return true;
}

i32 StartScenarioMode(GameTask* task) {
  if (!ScenarioPrepare()) {
    SrcPos pos = SRCPOS;
    ShowMessageBox(&pos, nullptr, plat::MB_ICONERROR, ProgramStrings[PS_GameTitle], "%s",
                   "必要なデータを読み込めませんでした。");
    return TaskActionFailed(SRCPOS);
  }
  task->SetReleaseCallback(ReleaseTaskWorkDefault);
  SetAppMode(kAppModeScenario);
  GetFrameClock().SetFrameTime(0);
  // The sign is tested before the cast, since a file number of -1 would otherwise become
  // 4294967295. The file must be open before the seek below.
  if (GetScenarioFile() < 0 || !OpenScenarioFile(static_cast<u32>(GetScenarioFile()))) return TaskActionFailed(SRCPOS);
  if (!GetStoryCursor().Seek(GetScriptOffset())) return TaskActionFailed(SRCPOS);
  ClearSkipAutoMode();
  SetEffectSkipRequested(false);
  InstallStoryWaitHooks();
  // Negative is an error, and 0 means no message was restored: the windows are then hidden and the
  // current command runs. Otherwise the wait of the shown message is resumed, and the command runs
  // only if that is not possible.
  const i32 restored = Peers().textWindow->RestoreFromHistory();
  if (restored < 0) return TaskActionFailed(SRCPOS);
  if (!Peers().tray->Open(1)) return TaskActionFailed(SRCPOS);
  Peers().tray->SetButtons(3);
  if (!Peers().waitIcon->Create()) return TaskActionFailed(SRCPOS);
  if (!Peers().screens->FaceUpdate()) return TaskActionFailed(SRCPOS);
  Peers().gui->RemoveAll();
  if (restored == 0) HideWindows();
  // Recorded before the current command runs, because the command can move the script on.
  ScriptRecordPosition();
  if (restored == 0 || !ResumeShownMessageWait(task)) ScriptRunCurrentCommand(task);
  SetDrawEnabled(true);
  return 2;
}

i32 ScenarioStartAction(GameTask* task) {
  const i32 r = StartScenarioMode(task);
  if (r != 0 && r != 2) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "ETA_FAILED\n");
    return r;
  }
  // Reached by a load as well as by a new game, so both begin with an empty back log and a single
  // fresh save point. ResumeScenarioAction bypasses this and keeps them.
  ClearSkipAutoMode();
  BackLogClearHistory();
  Peers().scene->ResetSavePoints();
  Peers().scene->PushSavePoint(0);
  return 2;
}

i32 NewGameAction(GameTask* task) {
  task->SetReleaseCallback(ReleaseTaskWorkDefault);
  ResetScenarioScreen(0, true, true);
  ResetTextPack(-1);
  Peers().textWindow->RequestClear();
  // A failed reset is traced but does not stop the new game from starting.
  if (!Peers().scene->ResetLiveSaveState()) TRACE_ERROR();
  Peers().scene->SetPlayMode(0);
  BgSetColor(0);
  task->SetAction(ScenarioStartAction, 0);
  return 2;
}

i32 LoadGameRestoreAction(GameTask* task) {
  task->SetReleaseCallback(ReleaseTaskWorkDefault);
  ResetScenarioScreen(0, true, true);
  Peers().gui->RemoveAll();
  ResetTextPack(-1);
  Peers().textWindow->ClearText();
  // The old screen, widgets and text are cleared before this, so none of them remain over the
  // restored scene.
  if (!Peers().scene->ApplyLoadedSave()) return TaskActionFailed(SRCPOS);
  SetDrawEnabled(true);
  // A missing sound or object manager is skipped; only a manager that fails to restore ends the
  // action.
  if (SoundManager* sound = GetSoundManager(); sound && !sound->ResumeAll()) return TaskActionFailed(SRCPOS);
  if (CManager* objects = GetObjectManager(); objects && !objects->RestoreAll()) return TaskActionFailed(SRCPOS);
  task->SetAction(WaitForTransition, TaskArg(ScenarioStartAction));
  return 0;
}

i32 LoadGameAction(GameTask* task) {
  // The fade is started before the next action replaces the scene.
  if (!CrossFade(kLoadCrossFadeMs, 0xFFFFFFFFu)) return TaskActionFailed(SRCPOS);
  task->SetAction(LoadGameRestoreAction, 0);
  return 0;
}

i32 ResumeScenarioAction(GameTask* task) {
  // The script, text window and buttons are set up as for a start, but the history and save points
  // are left as they were.
  const i32 r = StartScenarioMode(task);
  if (r != 0 && r != 2) return r;
  SetDrawEnabled(true);
  if (SoundManager* sound = GetSoundManager(); sound && !sound->ResumeAll()) return TaskActionFailed(SRCPOS);
  if (!Peers().screens->FaceUpdate()) return TaskActionFailed(SRCPOS);
  // The mode start has installed the current command (or its wait) already.
  return 2;
}

bool SetStartPosition(u32 file, u32 offset) {
  // The reset comes first because it writes a start position of its own, the start label in file
  // 0, which would replace the one given here.
  if (!Peers().scene->ResetLiveSaveState()) return false;
  SetScenarioFile(static_cast<i32>(file));
  SetScriptOffset(static_cast<i32>(offset));
  return true;
}

bool SetReplayStartPosition(u32 file, u32 offset, TaskProc returnAction) {
  // Stored before the position is set, so it stays in place even when this returns false.
  GetScenarioState().replayReturn = returnAction;
  return SetStartPosition(file, offset);
}

TaskProc GetReplayReturnAction() { return GetScenarioState().replayReturn; }

i32 StartReplayAction(GameTask* task) {
  // A replay needs somewhere to return to, so SetReplayStartPosition has to come first. The save
  // state is not reset here, since that would lose the position it set.
  if (!GetScenarioState().replayReturn) {
    TRACE_ERROR();
    return TaskActionFailed(SRCPOS);
  }
  // Drawing stays off while the screen is cleared; StartScenarioMode turns it on again.
  SetDrawEnabled(false);
  BackLogClearHistory();
  ResetTextPack(-1);
  Peers().textWindow->RequestClear();
  ResetScenarioScreen(0, true, true);
  Peers().scene->SetPlayMode(1);
  BgSetColor(0);
  task->SetAction(ScenarioStartAction, 0);
  return 0;
}

i32 StartExtraPlayAction(GameTask* task) {
  task->SetReleaseCallback(ReleaseTaskWorkDefault);
  BackLogClearHistory();
  ResetTextPack(-1);
  Peers().textWindow->RequestClear();
  ResetScenarioScreen(0, true, true);
  // Play mode 2 marks extra play, against 0 for a new game and 1 for a replay.
  Peers().scene->SetPlayMode(2);
  BgSetColor(0);
  task->SetAction(ScenarioStartAction, 0);
  return 2;
}

// Undoes the InitVoicePlaybackFade of ScenarioPrepare.
void ReleaseScenarioResources() { ClearVoicePlaybackFade(); }
