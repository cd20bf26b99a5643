/*
 * Runs the 800x600 game window and puts the composed picture on the screen. OpenMainWindow creates
 * the device and window, hands pointers into MainWindowState to the frame driver and present
 * state, then calls SetupDisplayMode to build the surfaces. From then on messages reach
 * MainWindowProc, which keeps the frame gate bits, active flag and client rectangle current and
 * forwards input. Pictures leave through ShowBackSurface, called by the present step or
 * PresentFrame. A mode change reruns SetupDisplayMode, which reads the mode from the settings, so
 * the setting must be changed first.
 */
#include "Game/MainWindow.h"
#include "Game/UserInterface/UserInterfaceState.h"

#include "Game/AppGlobals.h"
#include "Game/EngineContext.h"
#include "Game/FramePresent.h"
#include "Game/InputFeed.h"
#include "Game/MainFrame.h"
#include "Game/ProgramStrings.h"
#include "Game/SystemOption/SettingDialog.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskControler.h"
#include "Game/TaskStartup.h"
#include "Game/TaskUtility.h"
#include "LibApp/ErrorReport.h"
#include "LibGame/InputPlus.h"
#include "LibGame/WheelAccumulator.h"
#include "Platform/VirtualKey.h"

MainWindowState& GetMainWindowState() { return *Engine().window; }
u32& FullScreenOnly() { return GetMainWindowState().fullScreenOnly; }
u32& DesktopBits() { return GetMainWindowState().desktopBits; }

namespace {

MainWindowHooks& Hooks() { return *GetMainWindowState().hooks; }

const plat::MenuItem kMenuItems[] = {
    {"環境設定(&O)..", kCommandSettings},
    {"画面切り替え(&S)", kCommandScreenMode},
    {nullptr, 0},
    {"リセット(&R)", kCommandReset},
    {"終了(&X)", kCommandExit},
};
constexpr const char* kMenuTitle = "ゲーム(&G)";

const plat::Accelerator kAccelerators[] = {
    {plat::VK_PAUSE, false, kCommandExit},
    {plat::VK_RETURN, true, kCommandScreenMode},
};

bool IsWindowed() { return GetSystemInf().IsWindowMode(); }

void TraceAt(const SrcPos& pos, const char* text) { Trace(&pos, 1, "%s", text); }

// The cursor rule of the client area: hidden once the mouse has been idle for
// the hide delay, else the normal cursor when auto-hide is on.
void ApplyIdleCursor(plat::WindowHandle window) {
  if (g_InputPlus().GetMouseIdle() >= GetSystemInf().GetCursorHideDelay(false))
    plat::SetCursorVisible(window, false);
  else if (GetSystemInf().IsCursorAutoHide())
    plat::SetCursorVisible(window, true);
}

// Applies the cursor rule outside WM_SETCURSOR, from the timer and from button presses, so an idle
// mouse can be hidden without moving.
void UpdateCursor(plat::WindowHandle window) {
  i32 x = -1, y = -1;
  plat::GetCursorClientPos(window, &x, &y);
  if (x < 0 || y < 0 || x >= 800 || y >= 600) return;
  if (!MainWindowActive() || SystemInf::GetMenuDepth() != 0 || plat::IsPopupMenuOpen()) return;
  if (Hooks().MoviePlaying()) {
    plat::SetCursorVisible(window, false);
    return;
  }
  // WM_NCHITTEST stores this value and WM_MOUSELEAVE zeroes it, so the rule stops once the mouse
  // has left the window.
  if (GetMainWindowState().lastHitTest == plat::HTCLIENT) ApplyIdleCursor(window);
}

void ResetToLogo() {
  CTaskControler* controler = GetTaskControler();
  if (!controler) return;
  SrcPos pos = SRCPOS;
  if (ShowMessageBox(&pos, MainWindow(), plat::MB_OKCANCEL, ProgramStrings[PS_GameTitle], "%s", "リセットしますか？") !=
      plat::IDOK)
    return;
  Hooks().StopMovie();
  FrameCompositor* compositor = controler->GetCompositor();
  GetWidgetFeed()->SetLayer(0);
  controler->ReleaseAll();
  if (!controler->Init(compositor, GetGuiControlFeed(), GetWidgetFeed())) {
    TRACE_ERROR();
    return;
  }
  EnterLogo();
}

void OpenSettings(plat::WindowHandle window) {
  if (Hooks().SettingsAsAction()) return;
  // A dialog is drawn by GDI, so in full screen the GDI surface has to be the visible one first.
  if (!IsWindowed()) CDD::FlipGDI();
  ShowSettingDialog(window, nullptr, nullptr, 0);
}

// Returning 0 without the default handling keeps the window open. The default handling of WM_CLOSE
// destroys it, and WM_DESTROY then shuts the frame driver down. No is the preselected answer.
intptr_t OnClose(plat::WindowHandle window, uintptr_t wParam, intptr_t lParam) {
  if (GetSystemInf().IsConfirm(8)) {
    if (!IsWindowed()) CDD::FlipGDI();
    plat::SetCursorVisible(window, true);
    SrcPos pos = SRCPOS;
    int answer = ShowMessageBox(&pos, window, plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2,
                                ProgramStrings[PS_GameTitle], "%s", "ゲームを終了します。\nよろしいですか？");
    if (answer != plat::IDYES) return 0;
  }
  Hooks().StopMovie();
  return plat::DefWindowProc(window, plat::WM_CLOSE, wParam, lParam);
}

intptr_t OnScreenModeToggle(plat::WindowHandle window) {
  if (plat::IsIconic(window)) return 0;
  // Cleared for the length of the switch, while the surfaces are replaced; RunMessageLoop runs
  // frames only with the full gate mask set.
  FrameGate() &= ~kGateNoModeSwitch;
  if (IsWindowed()) {
    // The position is saved before the setting flips, because IsWindowed still describes the old
    // mode here and SetupDisplayMode reads the position back.
    i32 x, y;
    if (plat::GetWindowPlacement(window, &x, &y)) GetSystemInf().SetWindowPos(x, y);
  }
  GetSystemInf().SetWindowMode(!IsWindowed());
  if (!SetupDisplayMode()) {
    plat::DestroyWindow(window);
    return 0;
  }
  FrameGate() |= kGateNoModeSwitch;
  return 0;
}

void ForwardInput(u32 message, uintptr_t wParam, intptr_t lParam) {
  GetMainWindowState().inputObserver->OnInputMessage(message, wParam, lParam);
  const u8 vk = static_cast<u8>(wParam & 0xFF);
  switch (message) {
    case plat::WM_KEYDOWN:
    case plat::WM_SYSKEYDOWN: g_InputPlus().OnKeyDown(vk); break;
    case plat::WM_KEYUP:
    case plat::WM_SYSKEYUP: g_InputPlus().OnKeyUp(vk); break;
    case plat::WM_MOUSEMOVE: g_InputPlus().OnMouseMove(plat::LowWord(lParam), plat::HighWord(lParam)); break;
    case plat::WM_LBUTTONDOWN: g_InputPlus().OnMouseDown(plat::VK_LBUTTON); break;
    case plat::WM_RBUTTONDOWN: g_InputPlus().OnMouseDown(plat::VK_RBUTTON); break;
    case plat::WM_MBUTTONDOWN: g_InputPlus().OnMouseDown(plat::VK_MBUTTON); break;
    case plat::WM_LBUTTONUP: g_InputPlus().OnMouseUp(plat::VK_LBUTTON); break;
    case plat::WM_RBUTTONUP: g_InputPlus().OnMouseUp(plat::VK_RBUTTON); break;
    case plat::WM_MBUTTONUP: g_InputPlus().OnMouseUp(plat::VK_MBUTTON); break;
    case plat::WM_LBUTTONDBLCLK: g_InputPlus().OnMouseDoubleClick(plat::VK_LBUTTON); break;
    case plat::WM_RBUTTONDBLCLK: g_InputPlus().OnMouseDoubleClick(plat::VK_RBUTTON); break;
    case plat::WM_MBUTTONDBLCLK: g_InputPlus().OnMouseDoubleClick(plat::VK_MBUTTON); break;
    case plat::WM_MOUSEWHEEL:
      g_WheelAccumulator().OnWheelMessage(static_cast<u32>(wParam));
      g_WheelAccumulator().SetScrollLines(plat::GetWheelScrollLines());
      break;
    default: break;
  }
}

}  // namespace

intptr_t DispatchMainWindowMessage(const plat::Message& message) {
  if (!message.window && message.message == plat::WM_CLOSE) {
    // A close request from outside (a signal) ends the program without asking.
    SrcPos pos = SRCPOS;
    TraceAt(pos, "close request");
    // Destroying the window reaches the driver's Close through WM_DESTROY; without a window it has
    // to be called here.
    if (MainWindow()) {
      Hooks().StopMovie();
      plat::DestroyWindow(MainWindow());
    } else {
      FrameDriver().control->Close(nullptr);
    }
    return 0;
  }
  return plat::DispatchMessage(message);
}

bool TranslateMainWindowAccelerator(const plat::Message& message) {
  // The null test comes first because a message without a window would otherwise equal a missing
  // main window. Messages for other windows, such as dialogs, are not translated.
  return MainWindow() && message.window == MainWindow() &&
         plat::TranslateAccelerator(MainWindow(), kAccelerators, 2, message);
}

bool MainWindowFrame::IsFocused() { return MainWindow() && plat::HasFocus(MainWindow()); }
bool MainWindowFrame::IsActive() { return MainWindowActive() != 0; }
bool MainWindowFrame::IsMenuShownOverPicture() { return IsFullScreenMenuShown(); }

void MainWindowShow::Show(CDDS* back, CDDS* primary, const Rect* rects, u32 count) {
  ShowBackSurface(back, primary, rects, count);
}

bool IsFullScreenMenuShown() { return GetMainWindowState().fullScreenMenuShown && !IsWindowed(); }

CDDS& GetPrimarySurface() { return GetMainWindowState().primary; }
CDDS& GetBackSurface() { return GetMainWindowState().back; }
Rect GetClientScreenRect() { return GetMainWindowState().clientRect; }

const plat::MenuItem* GetMainMenuItems(int* count) {
  if (count) *count = static_cast<int>(sizeof kMenuItems / sizeof kMenuItems[0]);
  return kMenuItems;
}

const plat::Accelerator* GetMainAccelerators(int* count) {
  if (count) *count = 2;
  return kAccelerators;
}

// Tears the old display down and builds the one the settings ask for. The movie is suspended
// around this because the surfaces go away in between. Each failure path aborts the window and
// returns with the movie still suspended.
bool SetupDisplayMode() {
  plat::WindowHandle window = MainWindow();
  Hooks().SuspendMovie();
  CDD::SetCooperativeLevel(window, DDSCL_NORMAL);
  GetMainWindowState().back.Release();
  GetMainWindowState().primary.Release();

  const bool windowed = IsWindowed();
  plat::SetWindowStyle(window, !windowed, GetSystemInf().GetWindowX(), GetSystemInf().GetWindowY());
  GetMainWindowState().fullScreenMenuShown = false;

  if (!windowed) {
    plat::SetMenuBarVisible(window, false);
    // Exclusive access has to be granted before the display mode may be changed.
    CDD::SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT);
    CDD::SetDisplayMode(800, 600, DesktopBits());
    if (!GetMainWindowState().primary.CreatePrimarySurface(1) || !GetMainWindowState().back.CreateBackSurface()) {
      TRACE_ERROR();
      AbortMainWindow();
      return false;
    }
  } else {
    if (!GetMainWindowState().primary.CreatePrimarySurface(0)) {
      TRACE_ERROR();
      AbortMainWindow();
      return false;
    }
    // Windowed copies onto the primary surface land in the client area.
    if (!CDD::HasDevice()) {
      TRACE_ERROR();
      AbortMainWindow();
      return false;
    }
    GetMainWindowState().primary.GetSurface()->ClipToWindow(window);
    if (!GetMainWindowState().back.CreateSurface(800, 600, 0, kNoColorKey)) {
      TRACE_ERROR();
      AbortMainWindow();
      return false;
    }
    plat::SetMenuBarVisible(window, true);
  }

  GetMainWindowState().back.Cls(0, nullptr);
  Hooks().UnsuspendMovie();
  // Full screen with aspect fix is the mode in which ShowBackSurface can squeeze 600 lines into
  // 560, so mouse y needs scaling too; a windowed picture keeps its height.
  g_InputPlus().SetMouseYScaling(GetSystemInf().IsAspectFix() && !windowed);
  RequestFullPresent();
  return true;
}

// Picks one way to show the picture, first match wins: windowed or GDI copy, flip, aspect-fixed
// stretch, copy below the menu bar, full copy. The rectangle list is ignored, so each call shows
// the whole picture, apart from what the menu bar covers.
void ShowBackSurface(CDDS* back, CDDS* primary, const Rect*, u32) {
  if (!back || !primary || !back->GetSurface() || !primary->GetSurface()) return;
  if (Hooks().MoviePlaying()) return;
  const Rect whole{0, 0, 800, 600};
  const bool windowed = IsWindowed();
  // Zero unless the menu bar lies over a full-screen picture, so the tests below can use menu > 0
  // alone.
  const i32 menu = (!windowed && GetMainWindowState().fullScreenMenuShown) ? plat::GetMenuBarHeight(MainWindow()) : 0;
  if (windowed || GetSystemInf().IsGdiDraw()) {
    // Drawing through the window's own context lands on the same place as
    // the windowed copy: the client area.
    back->Draw(primary->GetSurface(), GetMainWindowState().clientRect.left, GetMainWindowState().clientRect.top, &whole);
  } else if (GetSystemInf().IsFlipDraw()) {
    CDDS::Flip();
  } else if (GetSystemInf().IsAspectFix()) {
    const Rect c{0, 0, 800, 600};
    // All 600 lines are squeezed into rows 0 to 559, a height of 560, which leaves 40 rows at the
    // bottom.
    Rect d{c.left, c.top, 800, c.top + 560};
    Rect s = whole;
    if (menu > 0) {
      s.top = (600 - menu) * menu / 600 + 2;
      d.top = c.top + menu;
      d.right = c.right;
    }
    primary->Blt(&d, back, &s, DDBLT_WAIT);
    // The stretch does not reach these rows, so they are cleared on each such present to remove
    // older contents.
    const Rect band{0, d.bottom, 800, c.top + 600};
    primary->Cls(0, &band);
  } else if (menu > 0) {
    const Rect below{0, menu, 800, 600};
    back->Draw(primary->GetSurface(), 0, menu, &below);
  } else {
    back->Draw(primary->GetSurface(), 0, 0, &whole);
  }
}

void PresentFrame(CDDS* frame) {
  if (!GetMainWindowState().back.GetSurface()) return;
  const Rect whole{0, 0, 800, 600};
  if (frame && frame->GetSurface()) frame->Draw(GetMainWindowState().back.GetSurface(), 0, 0, &whole);
  ShowBackSurface(&GetMainWindowState().back, &GetMainWindowState().primary, nullptr, 0);
}

intptr_t MainWindowProc(plat::WindowHandle window, u32 message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case plat::WM_CREATE:
      plat::EnableIme(window, false);
      FrameGate() |= kGateWindowUsable;
      return 0;

    case plat::WM_DESTROY:
      // The windowed position is kept for the next start.
      if (IsWindowed() && !plat::IsIconic(window)) {
        i32 x, y;
        if (plat::GetWindowPlacement(window, &x, &y)) GetSystemInf().SetWindowPos(x, y);
      }
      plat::KillTimer(window, kCursorTimer);
      GetMainWindowState().back.Release();
      GetMainWindowState().primary.Release();
      FrameDriver().control->Close(window);
      return 0;

    case plat::WM_MOVE: {
      // WM_MOVE carries the screen position of the client area's top-left corner. A corner at
      // (100, 50) gives {100, 50, 900, 650}, and ShowBackSurface copies windowed pictures to its
      // left and top.
      const i32 x = plat::LowWord(lParam), y = plat::HighWord(lParam);
      GetMainWindowState().clientRect = Rect{x, y, x + 800, y + 600};
      return 0;
    }

    case plat::WM_SIZE:
      if (wParam == plat::SIZE_RESTORED) {
        if (FullScreenOnly()) {
          FrameGate() |= kGateWindowUsable;
          return plat::DefWindowProc(window, message, wParam, lParam);
        }
        // The window cannot be used while the desktop depth differs, so the user is told the
        // needed depth and the window is minimised again.
        if (!(FrameGate() & kGateColourDepth)) {
          SrcPos pos = SRCPOS;
          ShowMessageBox(&pos, window, plat::MB_ICONINFORMATION, "情報", "%d ビットカラーにしてから実行して下さい。",
                         static_cast<int>(DesktopBits()));
          plat::CloseWindow(window);
        }
        FrameGate() |= kGateWindowUsable;
        return 0;
      }
      // A minimised window shows nothing, so the gate bit keeps frames from being run until
      // SIZE_RESTORED.
      if (wParam == plat::SIZE_MINIMIZED) FrameGate() &= ~kGateWindowUsable;
      return plat::DefWindowProc(window, message, wParam, lParam);

    case plat::WM_ACTIVATE: {
      const bool active = (wParam & 0xFFFF) != 0;
      MainWindowActive() = active ? 1 : 0;
      g_InputPlus().OnActivate(active);
      if (active) {
        RequestFullPresent();
        SetJustActivated();
        if (GetSystemInf().IsPauseInactive()) Hooks().ResumeMovie();
      } else if (GetSystemInf().IsPauseInactive()) {
        Hooks().PauseMovie();
      }
      return 0;
    }

    case plat::WM_CLOSE: return OnClose(window, wParam, lParam);

    case plat::WM_ERASEBKGND:
      // Skipping the erase avoids a flash of background before the next frame. With a gate bit
      // missing no frame will come, so the default erase has to fill the window.
      if ((FrameGate() & kGateAll) == kGateAll) {
        // The window keeps its last picture itself; the next frame repaints.
        if (!(GetMainWindowState().fullScreenMenuShown && !IsWindowed())) RequestFullPresent();
        return 0;
      }
      return plat::DefWindowProc(window, message, wParam, lParam);

    case plat::WM_SETCURSOR:
      if (MainWindowActive() && SystemInf::GetMenuDepth() == 0 && !plat::IsPopupMenuOpen()) {
        if (Hooks().MoviePlaying()) {
          plat::SetCursorVisible(window, false);
          // Returning 1 stops the default handling from putting the class cursor back.
          return 1;
        }
        if (plat::LowWord(lParam) == plat::HTCLIENT) {
          ApplyIdleCursor(window);
          return 1;
        }
      }
      return plat::DefWindowProc(window, message, wParam, lParam);

    case plat::WM_DISPLAYCHANGE:
      // wParam is the new colour depth. Only windowed mode rebuilds here: in full screen the
      // change can come from SetupDisplayMode itself, which would otherwise be entered again.
      if (wParam == DesktopBits()) {
        FrameGate() |= kGateColourDepth;
        if (IsWindowed() && !SetupDisplayMode()) plat::DestroyWindow(window);
      } else {
        FrameGate() &= ~kGateColourDepth;
        // CloseWindow minimises the window and does not destroy it, so play can go on once the
        // depth is back.
        plat::CloseWindow(window);
      }
      return 0;

    case plat::WM_NCHITTEST:
      // A tracking request yields one WM_MOUSELEAVE and then expires, so it is made once per stay
      // and the flag is cleared when the mouse leaves.
      if (!GetMainWindowState().trackingMouse) {
        GetMainWindowState().trackingMouse = true;
        if (!plat::TrackMouseLeave(window)) TRACE_ERROR();
      }
      GetMainWindowState().lastHitTest = plat::DefWindowProc(window, message, wParam, lParam);
      return GetMainWindowState().lastHitTest;

    case plat::WM_MOUSELEAVE:
      GetMainWindowState().trackingMouse = false;
      GetMainWindowState().lastHitTest = 0;
      return 0;

    case plat::WM_KEYDOWN:
    case plat::WM_KEYUP:
    case plat::WM_SYSKEYDOWN:
    case plat::WM_SYSKEYUP:
      ForwardInput(message, wParam, lParam);
      return plat::DefWindowProc(window, message, wParam, lParam);

    case plat::WM_COMMAND:
      switch (wParam & 0xFFFF) {
        case kCommandReset: ResetToLogo(); break;
        case kCommandSettings: OpenSettings(window); return 0;
        case kCommandScreenMode:
          if (!FullScreenOnly()) plat::SendMessage(window, kMessageScreenMode, 0, 0);
          break;
        case kCommandExit: plat::SendMessage(window, plat::WM_CLOSE, 0, 0); break;
        default: break;
      }
      return plat::DefWindowProc(window, message, wParam, lParam);

    case plat::WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        // Swallowed so that pressing Alt does not enter the menu and stall the game.
        case plat::SC_KEYMENU: return 0;
        case plat::SC_MAXIMIZE:
          // Maximising serves as the switch to the other screen mode. OnScreenModeToggle ignores a
          // minimised window, so it is restored first.
          if (plat::IsIconic(window)) plat::OpenIcon(window);
          if (!FullScreenOnly()) plat::SendMessage(window, kMessageScreenMode, 0, 0);
          return 0;
        default: return plat::DefWindowProc(window, message, wParam, lParam);
      }

    case plat::WM_TIMER:
      if (MainWindowActive() && wParam == kCursorTimer) {
        // The idle time is brought up to date before UpdateCursor compares it with the hide delay.
        g_InputPlus().UpdateIdleTime();
        UpdateCursor(window);
      }
      return 0;

    case plat::WM_MOUSEMOVE:
      ForwardInput(message, wParam, lParam);
      // In full screen the bar drops down while the mouse is in its rows: with a height of 20, y 0
      // to 19 shows it and y 20 hides it. Flip mode keeps it hidden.
      if (!IsWindowed() && plat::GetMenuBarHeight(window) > 0) {
        const i32 y = plat::HighWord(lParam);
        if (y < plat::GetMenuBarHeight(window) && !GetSystemInf().IsFlipDraw()) {
          if (!GetMainWindowState().fullScreenMenuShown) {
            plat::SetMenuBarVisible(window, true);
            GetMainWindowState().fullScreenMenuShown = true;
          }
        } else if (GetMainWindowState().fullScreenMenuShown) {
          plat::SetMenuBarVisible(window, false);
          GetMainWindowState().fullScreenMenuShown = false;
          RequestFullPresent();
        }
      }
      return plat::DefWindowProc(window, message, wParam, lParam);

    case plat::WM_LBUTTONDOWN:
    case plat::WM_RBUTTONDOWN:
    case plat::WM_MBUTTONDOWN:
    case plat::WM_LBUTTONDBLCLK:
    case plat::WM_RBUTTONDBLCLK:
    case plat::WM_MBUTTONDBLCLK:
      ForwardInput(message, wParam, lParam);
      UpdateCursor(window);
      return plat::DefWindowProc(window, message, wParam, lParam);

    case plat::WM_LBUTTONUP:
    case plat::WM_RBUTTONUP:
    case plat::WM_MBUTTONUP:
      ForwardInput(message, wParam, lParam);
      return plat::DefWindowProc(window, message, wParam, lParam);

    case plat::WM_MOUSEWHEEL: ForwardInput(message, wParam, lParam); return 0;

    case plat::WM_POWERBROADCAST: {
      SrcPos pos = SRCPOS;
      switch (wParam) {
        case plat::PBT_APMQUERYSUSPEND:
        case plat::PBT_APMQUERYSTANDBY:
          if (GetSystemInf().IsDenySuspend()) return plat::BROADCAST_QUERY_DENY;
          break;
        case plat::PBT_APMSUSPEND:
        case plat::PBT_APMSTANDBY: TraceAt(pos, "APM suspend."); break;
        case plat::PBT_APMRESUMECRITICAL: TraceAt(pos, "APM resume critical."); break;
        case plat::PBT_APMRESUMESUSPEND:
        case plat::PBT_APMRESUMESTANDBY: TraceAt(pos, "APM resume suspend."); break;
        default: break;
      }
      return plat::DefWindowProc(window, message, wParam, lParam);
    }

    case kMessageScreenMode: return OnScreenModeToggle(window);

    default: return plat::DefWindowProc(window, message, wParam, lParam);
  }
}

// Each failing step returns its own code. The order matters: the device has to exist before
// SetupDisplayMode, and the pointers to back, primary and show have to be in place before frames
// run.
u32 OpenMainWindow() {
  plat::WindowDesc desc;
  desc.caption = ProgramStrings[PS_GameTitle];
  desc.x = GetSystemInf().GetWindowX();
  desc.y = GetSystemInf().GetWindowY();
  desc.proc = MainWindowProc;
  desc.menuTitle = kMenuTitle;
  desc.menuItems = kMenuItems;
  desc.menuCount = static_cast<int>(sizeof kMenuItems / sizeof kMenuItems[0]);
  // Without the start-up desktop check the display's own depth counts.
  if (DesktopBits() == 0) {
    const u32 bits = plat::LayoutBits(plat::GetDisplayLayout());
    // Depths below 16 are raised: 8 becomes 16, while 32 stays.
    DesktopBits() = bits < 16 ? 16 : bits;
  }
  if (!CDD::HasDevice() && !CDD::Init(nullptr)) {
    TRACE_ERROR();
    return kOpenNoDevice;
  }
  MainWindow() = plat::CreateMainWindow(desc);
  if (!MainWindow()) {
    TRACE_ERROR();
    return kOpenNoWindow;
  }
  // The present state keeps pointers into this object, so it has to stay in place as long as
  // frames run.
  MainWindowState& state = GetMainWindowState();
  FrameDriver().window.Set(&state.frameWindow);
  FrameDriver().keepAlive.Set(&state.keepAlive);
  InstallFrameInputHooks();
  PresentState& present = GetPresentState();
  present.back = &state.back;
  present.primary = &state.primary;
  present.show.Set(&state.show);
  InstallFrameStackPresent();
  // No DestroyWindow here: a failed SetupDisplayMode has already aborted the window.
  if (!SetupDisplayMode()) return kOpenNoDisplayMode;
  if (!CDDS::SetupDisplayFormat()) {
    TRACE_ERROR();
    plat::DestroyWindow(MainWindow());
    return kOpenNoSurfaces;
  }
  // A missing timer is only traced; the window opens, but the periodic cursor check does not run.
  if (!plat::SetTimer(MainWindow(), kCursorTimer, kCursorTimerMs)) TRACE_ERROR();
  return 0;
}
