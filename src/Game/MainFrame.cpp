/*
 * Runs one pass of the game loop and keeps the state that lasts between passes. The clock ticks
 * first, because its times drive the keep-alive, the voice fade, the present timer and the sleep.
 * Input is read before the task controller runs, and the picture is presented after it. The state
 * and the replaceable peers live in the engine context, reached through FrameDriver.
 */
#include "Game/MainFrame.h"

#include "Game/AppMode.h"
#include "Game/EngineContext.h"
#include "Game/FrameClock.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SoundControl/VoicePlaybackFade.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskControler.h"
#include "LibApp/ErrorReport.h"
#include "LibDx/DD.h"
#include "Platform/Clock.h"
#include "Platform/UserActivity.h"

namespace {

// Subtracts in unsigned arithmetic so a long frame cannot overflow the countdown.
i32 CountDown(i32 value, u32 ms) { return static_cast<i32>(static_cast<u32>(value) - ms); }

void Present(FrameDriverState& f, u32 elapsed) {
  CTaskControler* controler = GetTaskControler();
  bool updates = controler && controler->HasUpdates();
  // Without changes, frames only add up their time until 1000 ms is reached: at 20 ms a frame, an
  // idle screen is presented about once a second.
  if (!updates && f.sinceLastPresent < 1000) {
    f.sinceLastPresent += elapsed;
    return;
  }
  f.presenter->Present();
  ++f.presentedFrames;
  f.sinceLastPresent = elapsed;
}

}  // namespace

FrameDriverState& FrameDriver() { return *Engine().frame; }

void NoWindowControl::Abort() { ShowExitErrorReport(nullptr); }

void UserActivityKeepAlive::Send() { plat::ReportUserActivity(); }

void RequestFullPresent() {
  // 1000 is the limit Present tests against, so the next frame passes even without updates.
  FrameDriver().sinceLastPresent = 1000;
  FrameDriver().wholePresent = true;
}

bool TakeWholePresentRequest() {
  const bool whole = FrameDriver().wholePresent;
  FrameDriver().wholePresent = false;
  return whole;
}

u32 GetPresentedFrameCount() { return FrameDriver().presentedFrames; }
u32 GetMouseMode() { return FrameDriver().mouseMode; }
void SetJustActivated() { FrameDriver().justActivated = 1; }

void ResetFrameDriver() {
  FrameDriverState& f = FrameDriver();
  f.clock = FrameClock{};
  f.meter.Reset();
  f.clockStarted = false;
  f.padCountdown = kPadKeepAliveMs;
  f.sinceLastPresent = 0;
  f.wholePresent = false;
  f.presentedFrames = 0;
  f.mouseMode = 0;
  f.justActivated = 0;
}

void AbortMainWindow() { FrameDriver().control->Abort(); }

bool MainFrame() {
  FrameDriverState& f = FrameDriver();
  FrameClock& clock = f.clock;
  // The clock starts with the first frame rather than at reset, so time spent between the two is
  // not counted as a frame.
  if (!f.clockStarted) {
    clock.Start();
    f.clockStarted = true;
  }
  clock.Tick();

  bool focused = f.window->IsFocused();
  bool active = focused && f.window->IsActive();
  f.mouseMode = f.input->Update(active, f.justActivated) ? 1 : 0;
  u32 held = f.input->HeldWord();
  u32 pressed = f.input->PressedWord();

  // A pressed button sends the keep-alive key at once, a held one once a second.
  f.padCountdown = CountDown(f.padCountdown, clock.elapsed);
  if (focused && (held || pressed)) {
    if (pressed || f.padCountdown <= 0) {
      f.padCountdown = kPadKeepAliveMs;
      f.keepAlive->Send();
    }
  } else if (f.padCountdown < 0) {
    // Stops the countdown from sinking further while no button is in use, which would in the end
    // wrap it to a large positive value. From zero, the next held button sends at once.
    f.padCountdown = 0;
  }

  // The two lowest bits win over the rest. The second mask leaves out those two and 0x200, so
  // holding fast-forward alone keeps the mode that pointer movement gave.
  if (held & 0x03)
    f.mouseMode = 1;
  else if (held & 0xFFFFFDFCu)
    f.mouseMode = 0;

  UpdateVoicePlaybackFade(clock.clampedElapsed);

  CTaskControler* controler = GetTaskControler();
  if (!controler || !controler->RunFrame()) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "error.");
    AbortMainWindow();
    // Leaves before the present and the input's EndFrame, so a failed frame is not completed.
    return false;
  }

  FlushSystemSe();
  Present(f, clock.elapsed);
  f.meter.Count();

  // Measured from this frame's tick, so the work and the present count: with a frame time of 16 ms
  // and 5 spent, it sleeps 11.
  u32 spent = plat::TickDiff(plat::GetTickMs(), clock.lastTick);
  u32 frameTime = GetSystemInf().GetFrameTime();
  if (spent < frameTime && !IsSkipMode() && !(held & kFastForwardButton))
    plat::SleepMs(frameTime - spent);
  else
    plat::SleepMs(0);

  f.input->EndFrame(clock.clampedElapsed);
  clock.previousFrameEnd = plat::GetTickMs();
  // Cleared only after Update has read it, so an activation between frames reaches the next one.
  f.justActivated = 0;
  // The menu bar over the full-screen picture stays visible.
  if (f.window->IsMenuShownOverPicture()) CDD::FlipGDI();
  return true;
}
