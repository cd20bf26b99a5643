#include "Game/MainFrame.h"

#include "Game/AppMode.h"
#include "Game/FrameClock.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SoundControl/VoicePlaybackFade.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskControler.h"
#include "LibApp/ErrorReport.h"
#include "Platform/Clock.h"

namespace {

bool NoInputUpdate(bool, u8) { return false; }
u32 NoButtons() { return 0; }
void NoInputEnd(u32) {}
bool No() { return false; }
void Nothing() {}

FrameInputHooks g_input{NoInputUpdate, NoButtons, NoButtons, NoInputEnd};
FrameWindowHooks g_window{No, No};
MainFrameProc g_padKeepAlive = Nothing;
MainFrameProc g_present = Nothing;
MainFrameProc g_abortHook = nullptr;
MainFrameProc g_closeRequest = nullptr;

bool g_clockStarted = false;
constexpr i32 kPadKeepAliveMs = 1000;
i32 g_padCountdown = kPadKeepAliveMs;
u32 g_sinceLastPresent = 0;
u32 g_presentedFrames = 0;
u32 g_mouseMode = 0;
u8 g_justActivated = 0;

// Subtracts in unsigned arithmetic so a long frame cannot overflow the countdown.
i32 CountDown(i32 value, u32 ms) { return static_cast<i32>(static_cast<u32>(value) - ms); }

void Present(u32 elapsed) {
  CTaskControler* controler = GetTaskControler();
  bool updates = controler && controler->HasUpdates();
  if (!updates && g_sinceLastPresent < 1000) {
    g_sinceLastPresent += elapsed;
    return;
  }
  g_present();
  ++g_presentedFrames;
  g_sinceLastPresent = elapsed;
}

}  // namespace

void SetFrameInputHooks(const FrameInputHooks& hooks) {
  g_input.update = hooks.update ? hooks.update : NoInputUpdate;
  g_input.heldWord = hooks.heldWord ? hooks.heldWord : NoButtons;
  g_input.pressedWord = hooks.pressedWord ? hooks.pressedWord : NoButtons;
  g_input.endFrame = hooks.endFrame ? hooks.endFrame : NoInputEnd;
}

void SetFrameWindowHooks(const FrameWindowHooks& hooks) {
  g_window.isFocused = hooks.isFocused ? hooks.isFocused : No;
  g_window.isActive = hooks.isActive ? hooks.isActive : No;
}

void SetPadKeepAliveHook(MainFrameProc fn) { g_padKeepAlive = fn ? fn : Nothing; }
void SetFramePresentHook(MainFrameProc fn) { g_present = fn ? fn : Nothing; }
void SetAbortMainWindowHook(MainFrameProc fn) { g_abortHook = fn; }
void SetMainWindowCloseRequest(MainFrameProc fn) { g_closeRequest = fn; }

void RequestFullPresent() { g_sinceLastPresent = 1000; }
u32 GetPresentedFrameCount() { return g_presentedFrames; }
u32 GetMouseMode() { return g_mouseMode; }
void SetJustActivated() { g_justActivated = 1; }

void ResetFrameDriver() {
  GetFrameClock() = FrameClock{};
  GetFrameRateMeter().Reset();
  g_clockStarted = false;
  g_padCountdown = kPadKeepAliveMs;
  g_sinceLastPresent = 0;
  g_presentedFrames = 0;
  g_mouseMode = 0;
  g_justActivated = 0;
}

void AbortMainWindow() {
  if (g_abortHook) {
    g_abortHook();
    return;
  }
  ShowExitErrorReport(nullptr);
  if (g_closeRequest) g_closeRequest();
}

bool MainFrame() {
  FrameClock& clock = GetFrameClock();
  if (!g_clockStarted) {
    clock.Start();
    g_clockStarted = true;
  }
  clock.Tick();

  bool focused = g_window.isFocused();
  bool active = focused && g_window.isActive();
  g_mouseMode = g_input.update(active, g_justActivated) ? 1 : 0;
  u32 held = g_input.heldWord();
  u32 pressed = g_input.pressedWord();

  // A pressed button sends the keep-alive key at once, a held one once a second.
  g_padCountdown = CountDown(g_padCountdown, clock.elapsed);
  if (focused && (held || pressed)) {
    if (pressed || g_padCountdown <= 0) {
      g_padCountdown = kPadKeepAliveMs;
      g_padKeepAlive();
    }
  } else if (g_padCountdown < 0) {
    g_padCountdown = 0;
  }

  if (held & 0x03)
    g_mouseMode = 1;
  else if (held & 0xFFFFFDFCu)
    g_mouseMode = 0;

  UpdateVoicePlaybackFade(clock.clampedElapsed);

  CTaskControler* controler = GetTaskControler();
  if (!controler || !controler->RunFrame()) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "error.");
    AbortMainWindow();
    return false;
  }

  FlushSystemSe();
  Present(clock.elapsed);
  GetFrameRateMeter().Count();

  u32 spent = plat::TickDiff(plat::GetTickMs(), clock.lastTick);
  u32 frameTime = SystemInf::GetFrameTime();
  if (spent < frameTime && !IsSkipMode() && !(held & kFastForwardButton))
    plat::SleepMs(frameTime - spent);
  else
    plat::SleepMs(0);

  g_input.endFrame(clock.clampedElapsed);
  clock.previousFrameEnd = plat::GetTickMs();
  g_justActivated = 0;
  return true;
}
