// One frame of the game: input, pad keep-alive, voice ducking, the task
// controller, the system sound effect, present, frame counting and pacing.
// The message loop calls it whenever it is idle and the frame gate is open.
// What the frame needs of the input object, the window and the present step
// comes from peers held by the engine context; each defaults to a null object.
#pragma once
#include "Game/FrameClock.h"
#include "LibApp/Peer.h"
#include "LibApp/Types.h"
#include "Platform/MessageBox.h"

// Runs one frame; false when the task controller failed (the main window
// has then been aborted).
bool MainFrame();

// Back to the program-start state: the clock restarts at the next frame and
// the counters are cleared (the peers stay).
void ResetFrameDriver();

// The window control's abort: the fatal report, then the main window closes
// and the shut-down runs.
void AbortMainWindow();

// The input object as the frame sees it.
class FrameInput {
 public:
  virtual ~FrameInput() = default;
  // Mouse position and InputPlus::Update; true when the pointer moved.
  virtual bool Update(bool active, u8 justActivated) = 0;
  virtual u32 HeldWord() = 0;
  virtual u32 PressedWord() = 0;
  // The wheel's idle reset with the clamped elapsed time, then InputPlus::EndFrame.
  virtual void EndFrame(u32 clampedElapsed) = 0;
};

// The main window as the frame sees it.
class FrameWindow {
 public:
  virtual ~FrameWindow() = default;
  virtual bool IsFocused() = 0;  // the main window is the foreground window
  virtual bool IsActive() = 0;   // its active flag
  // Full screen with the menu bar shown over the picture.
  virtual bool IsMenuShownOverPicture() { return false; }
};

// Copies the compositor's current frame to the back surface and shows it in
// the window; called only when the frame changed or a second passed.
class FramePresenter {
 public:
  virtual ~FramePresenter() = default;
  virtual void Present() = 0;
};

// Sends the dummy key press and release (virtual key 0xE8) that keeps the
// screen saver away while a game pad is used.
class PadKeepAlive {
 public:
  virtual ~PadKeepAlive() = default;
  virtual void Send() = 0;
};

// The main window's end, as the frame, the window procedure and the message
// loop ask for it.
class WindowControl {
 public:
  virtual ~WindowControl() = default;
  // The fatal report, then the main window goes away (the shut-down runs).
  virtual void Abort() = 0;
  // The shut-down for the window being destroyed (null: a close request
  // without a window).
  virtual void Close(plat::WindowHandle window) = 0;
};

class NoFrameInput : public FrameInput {
 public:
  bool Update(bool, u8) override { return false; }
  u32 HeldWord() override { return 0; }
  u32 PressedWord() override { return 0; }
  void EndFrame(u32) override {}
};
class NoFrameWindow : public FrameWindow {
 public:
  bool IsFocused() override { return false; }
  bool IsActive() override { return false; }
};
class NoFramePresenter : public FramePresenter {
 public:
  void Present() override {}
};
class NoPadKeepAlive : public PadKeepAlive {
 public:
  void Send() override {}
};
// The key press stands for what it achieves: the platform is told that the
// player is active, which keeps the screen saver and power saving away.
class UserActivityKeepAlive : public PadKeepAlive {
 public:
  void Send() override;
};
// Shows the fatal report; nothing closes.
class NoWindowControl : public WindowControl {
 public:
  void Abort() override;
  void Close(plat::WindowHandle) override {}
};

constexpr i32 kPadKeepAliveMs = 1000;

// The frame driver's state and peers, held by the engine context.
struct FrameDriverState {
  FrameClock clock{};
  FrameRateMeter meter{};
  bool clockStarted = false;
  i32 padCountdown = kPadKeepAliveMs;
  u32 sinceLastPresent = 0;
  // The next present copies the whole picture, changed or not: the back
  // surface was made anew (and cleared) or the window lost what it showed.
  bool wholePresent = false;
  u32 presentedFrames = 0;
  u32 mouseMode = 0;
  u8 justActivated = 0;

  Peer<FrameInput, NoFrameInput> input;
  Peer<FrameWindow, NoFrameWindow> window;
  Peer<FramePresenter, NoFramePresenter> presenter;
  Peer<PadKeepAlive, NoPadKeepAlive> keepAlive;
  Peer<WindowControl, NoWindowControl> control;
};
// The live context's frame driver.
FrameDriverState& FrameDriver();

// The next frame presents even without changes (activation, display set-up),
// and copies the whole picture, not only the changed rectangles.
void RequestFullPresent();
// Whether a whole present was requested since the last one; the request is taken.
bool TakeWholePresentRequest();
u32 GetPresentedFrameCount();
// 1 while the mouse is the player's pointing device.
u32 GetMouseMode();
void SetJustActivated();
// Game-button bit that fast-forwards (no frame sleep while held).
constexpr u32 kFastForwardButton = 0x200;
