// The main window: its procedure, the display-mode set-up (windowed or full
// screen), the screen surfaces and the present of the composed frame.
#pragma once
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
extern u32 FullScreenOnly;
extern u32 DesktopBits;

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
// display format, starts the cursor timer and hands the message loop and the
// frame what they need of the window. 0, or the start-up's exit code of the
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

// What the window needs of parts that come later; each defaults to "none".
struct MainWindowHooks {
  bool (*moviePlaying)();
  void (*pauseMovie)();
  void (*resumeMovie)();
  void (*stopMovie)();      // stop and close
  void (*suspendMovie)();   // around a display-mode set-up
  void (*unsuspendMovie)();
  // The tray bar is open with its buttons enabled: the settings command runs
  // as a task action instead of a dialog; returns true when it took it.
  bool (*settingsAsAction)();
};
void SetMainWindowHooks(const MainWindowHooks& hooks);

// Input messages go to the input object; this one sees them first (tests).
using InputMessageObserver = void (*)(u32 message, uintptr_t wParam, intptr_t lParam);
void SetInputMessageObserver(InputMessageObserver observer);

// What the message loop does with each message once the window is open:
// accelerators first, then the window's procedure (a close request from
// outside destroys the window without asking).
bool TranslateMainWindowAccelerator(const plat::Message& message);
intptr_t DispatchMainWindowMessage(const plat::Message& message);

// The menu bar's popup and the accelerators.
const plat::MenuItem* GetMainMenuItems(int* count);
const plat::Accelerator* GetMainAccelerators(int* count);
