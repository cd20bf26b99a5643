// One frame of the game: input, pad keep-alive, voice ducking, the task
// controller, the system sound effect, present, frame counting and pacing.
// The message loop calls it whenever it is idle and the frame gate is open.
#pragma once
#include "LibApp/Types.h"

// Runs one frame; false when the task controller failed (the main window
// has then been aborted).
bool MainFrame();

// Back to the program-start state: the clock restarts at the next frame and
// the counters are cleared (the hooks stay).
void ResetFrameDriver();

// The fatal report, then the main window closes and the shut-down runs.
// Until the window exists it shows the report and calls the close request
// the message loop registered.
void AbortMainWindow();
using MainFrameProc = void (*)();
// Replaces AbortMainWindow's work (the window installs its own); null restores the default.
void SetAbortMainWindowHook(MainFrameProc fn);
// The message loop's close request, called by the default AbortMainWindow.
void SetMainWindowCloseRequest(MainFrameProc fn);

// What the frame needs of the input object. Defaults: no input.
struct FrameInputHooks {
  // Mouse position and InputPlus::Update; returns true when the pointer moved.
  bool (*update)(bool active, u8 justActivated);
  u32 (*heldWord)();
  u32 (*pressedWord)();
  // The wheel's idle reset with the clamped elapsed time, then InputPlus::EndFrame.
  void (*endFrame)(u32 clampedElapsed);
};
void SetFrameInputHooks(const FrameInputHooks& hooks);

// What the frame needs of the main window. Defaults: not focused, not active.
struct FrameWindowHooks {
  bool (*isFocused)();  // the main window is the foreground window
  bool (*isActive)();   // its active flag
};
void SetFrameWindowHooks(const FrameWindowHooks& hooks);

// Sends the dummy key press and release (virtual key 0xE8) that keeps the
// screen saver away while a game pad is used. Default: nothing.
void SetPadKeepAliveHook(MainFrameProc fn);

// Copies the compositor's current frame to the back surface and shows it in
// the window; called only when the frame changed or a second passed. The
// compositor and window issues install it. Default: nothing.
void SetFramePresentHook(MainFrameProc fn);

// The next frame presents even without changes (activation, display set-up).
void RequestFullPresent();
u32 GetPresentedFrameCount();
// 1 while the mouse is the player's pointing device.
u32 GetMouseMode();
void SetJustActivated();
// Game-button bit that fast-forwards (no frame sleep while held).
constexpr u32 kFastForwardButton = 0x200;
