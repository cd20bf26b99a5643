// The main window: its procedure, the display-mode set-up (windowed or full
// screen), the screen surfaces and the present of the composed frame.
#pragma once
#include "Game/FramePresent.h"
#include "Game/MainFrame.h"
#include "LibApp/Peer.h"
#include "LibApp/Types.h"
#include "LibDx/DDS.h"
#include "Platform/Window.h"

// Menu bar and accelerator commands.
constexpr u32 kCommandSettings = 32771;
constexpr u32 kCommandReset = 32772;
constexpr u32 kCommandScreenMode = 40001;
constexpr u32 kCommandExit = 57665;
// The screen-mode toggle message.
constexpr u32 kMessageScreenMode = plat::WM_APP;
// The cursor timer.
constexpr u32 kCursorTimer = 1;
constexpr u32 kCursorTimerMs = 100;

// Set by the start-up desktop check: the desktop is below 16-bit colour, and
// its depth (at least 16).
u32& FullScreenOnly();
u32& DesktopBits();

intptr_t MainWindowProc(plat::WindowHandle window, u32 message, uintptr_t wParam, intptr_t lParam);
// Non-zero on success; on failure the main window has been destroyed.
bool SetupDisplayMode();

// The primary and the back surface of the display.
CDDS& GetPrimarySurface();
CDDS& GetBackSurface();
// Full screen with the menu bar shown over the picture (the frame then flips
// to the GDI surface at its end).
bool IsFullScreenMenuShown();
// The client rectangle in screen coordinates (kept on WM_MOVE).
Rect GetClientScreenRect();

// Creates the main window with its menu bar, sets up the display, fills the
// display format, starts the cursor timer and hands the frame and the present
// step what they need of the window. 0, or the start-up's exit code of the
// step that failed (traced).
constexpr u32 kOpenNoWindow = 13;
constexpr u32 kOpenNoDevice = 14;
constexpr u32 kOpenNoDisplayMode = 15;
constexpr u32 kOpenNoSurfaces = 16;
u32 OpenMainWindow();

// Shows the back surface as the settings ask (windowed at the client area,
// flip, 4:3 on 5:4, full screen below a shown menu bar); nothing while a movie
// plays. The frame's present step calls it after copying the picture.
void ShowBackSurface(CDDS* back, CDDS* primary, const Rect* rects, u32 count);
// The whole present for one frame surface: copy to the back surface, then show.
void PresentFrame(CDDS* frame);

// What the window needs of the movie player and the tray bar.
class MainWindowHooks {
 public:
  virtual ~MainWindowHooks() = default;
  virtual bool MoviePlaying() = 0;
  virtual void PauseMovie() = 0;
  virtual void ResumeMovie() = 0;
  virtual void StopMovie() = 0;  // stop and close
  // Around a display-mode set-up.
  virtual void SuspendMovie() = 0;
  virtual void UnsuspendMovie() = 0;
  // The tray bar is open with its buttons enabled: the settings command runs
  // as a task action instead of a dialog; true when it took it.
  virtual bool SettingsAsAction() = 0;
};

// No movie plays and there is no tray bar.
class NoMainWindowHooks : public MainWindowHooks {
 public:
  bool MoviePlaying() override { return false; }
  void PauseMovie() override {}
  void ResumeMovie() override {}
  void StopMovie() override {}
  void SuspendMovie() override {}
  void UnsuspendMovie() override {}
  bool SettingsAsAction() override { return false; }
};

// Sees the input messages before the input object does.
class InputMessageObserver {
 public:
  virtual ~InputMessageObserver() = default;
  virtual void OnInputMessage(u32 message, uintptr_t wParam, intptr_t lParam) = 0;
};
class NoInputMessageObserver : public InputMessageObserver {
 public:
  void OnInputMessage(u32, uintptr_t, intptr_t) override {}
};

// The main window as the frame sees it: focused when it has the focus,
// active by its active flag.
class MainWindowFrame : public FrameWindow {
 public:
  bool IsFocused() override;
  bool IsActive() override;
  bool IsMenuShownOverPicture() override;
};

// The present's show step: ShowBackSurface.
class MainWindowShow : public FrameShow {
 public:
  void Show(CDDS* back, CDDS* primary, const Rect* rects, u32 count) override;
};

// The window's state, held by the engine context.
struct MainWindowState {
  u32 fullScreenOnly = 0;
  u32 desktopBits = 0;
  Peer<MainWindowHooks, NoMainWindowHooks> hooks;
  Peer<InputMessageObserver, NoInputMessageObserver> inputObserver;
  CDDS primary;
  CDDS back;
  Rect clientRect{0, 0, 800, 600};
  bool fullScreenMenuShown = false;
  bool trackingMouse = false;
  intptr_t lastHitTest = 0;
  MainWindowFrame frameWindow;
  MainWindowShow show;
  UserActivityKeepAlive keepAlive;
};
MainWindowState& GetMainWindowState();

// What the program's message loop does with each message: accelerators
// first, then the window's procedure (a close request from outside destroys
// the window without asking).
bool TranslateMainWindowAccelerator(const plat::Message& message);
intptr_t DispatchMainWindowMessage(const plat::Message& message);

// The menu bar's popup and the accelerators.
const plat::MenuItem* GetMainMenuItems(int* count);
const plat::Accelerator* GetMainAccelerators(int* count);
