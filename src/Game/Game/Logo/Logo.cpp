/*
 * Shows the logo as a chain of task actions, each doing its part and installing the next. A
 * cross-fade is started one step before the background is changed, first to the picture and later
 * to white, and LogoWaitTransition holds the chain until the fade is over. Between the two fades
 * an optional spoken call plays during a timed wait. The player and the countdown live in the
 * task's work object, which LogoEnd releases before the title takes the task.
 */
#include "Game/Game/Logo/Logo.h"

#include <cstdio>
#include <string>

#include "Game/AppGlobals.h"
#include "Game/BgControl/BG.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameClock.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/Game/Title/GameTitleAction.h"
#include "Game/ProgramStrings.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "LibApp/Trace.h"
#include "LibGame/InputPlus.h"

namespace {

constexpr u32 kFastForward = 0x200;
constexpr u32 kWaitMs = 3000;

LogoWork* Work(GameTask* task) { return static_cast<LogoWork*>(task->GetWork()); }

void Next(GameTask* task, TaskProc step) { task->SetAction(step, 0); }
// A transition wait first, then step.
void WaitThen(GameTask* task, TaskProc step) { task->SetAction(LogoWaitTransition, reinterpret_cast<uintptr_t>(step)); }

}  // namespace

LogoWork::~LogoWork() { StopCall(); }

void LogoWork::StopCall() {
  // Runs at the end of the wait and again from the destructor. The buffer is stopped first, then a
  // running stream is waited for, and the player is closed last.
  if (!m_player) return;
  m_player->Buffer().Stop();
  if (m_player->IsStreamRunning()) m_player->WaitStreamEnd();
  m_player->Close();
}

i32 LogoWaitTransition(GameTask* task) {
  if (IsWaitSkipInput()) StopTransition();
  return WaitForTransition(task);
}

i32 Logo(GameTask* task) {
  // Tested before any work is created, so this way out has nothing to release.
  if (g_dwButtonPressed() & kFastForward) {
    task->SetAction(StartTitleFromLogo, 0);
    return 0;
  }
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "Logo : start");
  SetDrawEnabled(true);
  if (!task->GetWork()) {
    task->SetWork(new LogoWork);
    task->SetReleaseCallback(ReleaseTaskWork);
  }
  Work(task)->m_countdown = 0;
  if (!CrossFade(1000, 0xFFFFFFFFu)) return TaskActionFailed(SRCPOS);
  Next(task, LogoShowPicture);
  return 0;
}

i32 LogoShowPicture(GameTask* task) {
  if (!BgSetPicture(2)) return TaskActionFailed(SRCPOS);
  WaitThen(task, LogoStartCall);
  return 0;
}

i32 LogoStartCall(GameTask* task) {
  LogoWork* work = Work(task);
  if (work && GetSystemInf().IsVoiceOn() && IsSoundAvailable()) {
    if (!work->m_player)
      if (SoundContext* context = GetSoundContext()) work->m_player = context->CreatePlayer();
    char path[kFolderBufferSize + 32];
    std::snprintf(path, sizeof path, ProgramStrings[18], DataFolder());
    // A call that cannot be opened is not spoken.
    if (work->m_player && work->m_player->Open(path, 1) == 0) work->m_player->Play();
  }
  // Set even when no call plays, so the picture stays up equally long with the voice off.
  if (work) work->m_countdown = static_cast<i32>(kWaitMs);
  Next(task, LogoWait);
  return 0;
}

i32 LogoWait(GameTask* task) {
  LogoWork* work = Work(task);
  if (work) {
    // The countdown is signed, so overshoot goes below zero instead of wrapping: with 16 ms
    // frames, 3000 reaches -8 in the 188th. A skip input ends the wait sooner and cuts the call
    // off.
    work->m_countdown -= static_cast<i32>(GetFrameElapsed());
    if (work->m_countdown > 0 && !IsWaitSkipInput()) return 0;
    work->StopCall();
  }
  Next(task, LogoFadeOut);
  return 0;
}

i32 LogoFadeOut(GameTask* task) {
  if (!CrossFade(300, 0xFFFFFFFFu)) return TaskActionFailed(SRCPOS);
  Next(task, LogoShowWhite);
  return 0;
}

i32 LogoShowWhite(GameTask* task) {
  if (!BgSetColor(0xFFFFFF)) return TaskActionFailed(SRCPOS);
  if (IsVoicePlaying(0)) VoiceCommand(0, 0, 0, false, 1000);
  WaitThen(task, LogoEnd);
  return 0;
}

i32 LogoEnd(GameTask* task) {
  // The title goes on with this same task, so the logo's work is released now and the callback
  // replaced, which keeps the release from running twice.
  task->CallReleaseCallback();
  task->SetReleaseCallback(TaskReleaseNothing);
  SetDrawEnabled(false);
  task->SetAction(StartTitleFromLogo, 0);
  return 0;
}
