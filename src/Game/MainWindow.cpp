#include "Game/MainWindow.h"

#include "Game/AppGlobals.h"
#include "Game/AppInit.h"
#include "Game/FramePresent.h"
#include "Game/InputFeed.h"
#include "Game/MainFrame.h"
#include "Game/MessageLoop.h"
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

u32 FullScreenOnly = 0;
u32 DesktopBits = 0;

namespace {

bool No() { return false; }
void Nothing() {}

MainWindowHooks g_hooks{No, Nothing, Nothing, Nothing, Nothing, Nothing, No};
InputMessageObserver g_inputObserver = nullptr;

CDDS g_primary;
CDDS g_back;
Rect g_clientRect{0, 0, 800, 600};
bool g_fullScreenMenuShown = false;
bool g_trackingMouse = false;
intptr_t g_lastHitTest = 0;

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
  if (g_InputPlus.GetMouseIdle() >= GetSystemInf().GetCursorHideDelay(false))
    plat::SetCursorVisible(window, false);
  else if (GetSystemInf().IsCursorAutoHide())
    plat::SetCursorVisible(window, true);
}

void UpdateCursor(plat::WindowHandle window) {
  i32 x = -1, y = -1;
  plat::GetCursorClientPos(window, &x, &y);
  if (x < 0 || y < 0 || x >= 800 || y >= 600) return;
  if (!MainWindowActive || SystemInf::GetMenuDepth() != 0 || plat::IsPopupMenuOpen()) return;
  if (g_hooks.moviePlaying()) {
    plat::SetCursorVisible(window, false);
    return;
  }
  if (g_lastHitTest == plat::HTCLIENT) ApplyIdleCursor(window);
}

void ResetToLogo() {
  CTaskControler* controler = GetTaskControler();
  if (!controler) return;
  SrcPos pos = SRCPOS;
  if (ShowMessageBox(&pos, MainWindow, plat::MB_OKCANCEL, ProgramStrings[PS_GameTitle], "%s", "リセットしますか？") !=
      plat::IDOK)
    return;
  g_hooks.stopMovie();
  FrameCompositor* compositor = controler->GetCompositor();
  GetStandInWidgetRoot()->SetLayer(0);
  controler->ReleaseAll();
  if (!controler->Init(compositor, GetStandInGuiControls(), GetStandInWidgetRoot())) {
    TRACE_ERROR();
    return;
  }
  EnterLogo();
}

void OpenSettings(plat::WindowHandle window) {
  if (g_hooks.settingsAsAction()) return;
  if (!IsWindowed()) CDD::FlipGDI();
  ShowSettingDialog(window, nullptr, nullptr, 0);
}

intptr_t OnClose(plat::WindowHandle window, uintptr_t wParam, intptr_t lParam) {
  if (GetSystemInf().IsConfirm(8)) {
    if (!IsWindowed()) CDD::FlipGDI();
    plat::SetCursorVisible(window, true);
    SrcPos pos = SRCPOS;
    int answer = ShowMessageBox(&pos, window, plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2,
                                ProgramStrings[PS_GameTitle], "%s", "ゲームを終了します。\nよろしいですか？");
    if (answer != plat::IDYES) return 0;
  }
  g_hooks.stopMovie();
  return plat::DefWindowProc(window, plat::WM_CLOSE, wParam, lParam);
}

intptr_t OnScreenModeToggle(plat::WindowHandle window) {
  if (plat::IsIconic(window)) return 0;
  FrameGate &= ~kGateNoModeSwitch;
  if (IsWindowed()) {
    i32 x, y;
    if (plat::GetWindowPlacement(window, &x, &y)) GetSystemInf().SetWindowPos(x, y);
  }
  GetSystemInf().SetWindowMode(!IsWindowed());
  if (!SetupDisplayMode()) {
    plat::DestroyWindow(window);
    return 0;
  }
  FrameGate |= kGateNoModeSwitch;
  return 0;
}

void ForwardInput(u32 message, uintptr_t wParam, intptr_t lParam) {
  if (g_inputObserver) g_inputObserver(message, wParam, lParam);
  const u8 vk = static_cast<u8>(wParam & 0xFF);
  switch (message) {
    case plat::WM_KEYDOWN:
    case plat::WM_SYSKEYDOWN: g_InputPlus.OnKeyDown(vk); break;
    case plat::WM_KEYUP:
    case plat::WM_SYSKEYUP: g_InputPlus.OnKeyUp(vk); break;
    case plat::WM_MOUSEMOVE: g_InputPlus.OnMouseMove(plat::LowWord(lParam), plat::HighWord(lParam)); break;
    case plat::WM_LBUTTONDOWN: g_InputPlus.OnMouseDown(plat::VK_LBUTTON); break;
    case plat::WM_RBUTTONDOWN: g_InputPlus.OnMouseDown(plat::VK_RBUTTON); break;
    case plat::WM_MBUTTONDOWN: g_InputPlus.OnMouseDown(plat::VK_MBUTTON); break;
    case plat::WM_LBUTTONUP: g_InputPlus.OnMouseUp(plat::VK_LBUTTON); break;
    case plat::WM_RBUTTONUP: g_InputPlus.OnMouseUp(plat::VK_RBUTTON); break;
    case plat::WM_MBUTTONUP: g_InputPlus.OnMouseUp(plat::VK_MBUTTON); break;
    case plat::WM_LBUTTONDBLCLK: g_InputPlus.OnMouseDoubleClick(plat::VK_LBUTTON); break;
    case plat::WM_RBUTTONDBLCLK: g_InputPlus.OnMouseDoubleClick(plat::VK_RBUTTON); break;
    case plat::WM_MBUTTONDBLCLK: g_InputPlus.OnMouseDoubleClick(plat::VK_MBUTTON); break;
    case plat::WM_MOUSEWHEEL:
      g_WheelAccumulator.OnWheelMessage(static_cast<u32>(wParam));
      g_WheelAccumulator.SetScrollLines(plat::GetWheelScrollLines());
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
    if (MainWindow) {
      g_hooks.stopMovie();
      plat::DestroyWindow(MainWindow);
    } else {
      ShutdownApplication(nullptr);
    }
    return 0;
  }
  return plat::DispatchMessage(message);
}

bool TranslateMainWindowAccelerator(const plat::Message& message) {
  return MainWindow && message.window == MainWindow &&
         plat::TranslateAccelerator(MainWindow, kAccelerators, 2, message);
}

namespace {

void AbortWindowNow() {
  ShowExitErrorReport(MainWindow);
  if (MainWindow)
    plat::DestroyWindow(MainWindow);
  else
    ShutdownApplication(nullptr);
}

bool FrameWindowFocused() { return MainWindow && plat::HasFocus(MainWindow); }
bool FrameWindowActive() { return MainWindowActive != 0; }

}  // namespace

void SetMainWindowHooks(const MainWindowHooks& hooks) {
  g_hooks.moviePlaying = hooks.moviePlaying ? hooks.moviePlaying : No;
  g_hooks.pauseMovie = hooks.pauseMovie ? hooks.pauseMovie : Nothing;
  g_hooks.resumeMovie = hooks.resumeMovie ? hooks.resumeMovie : Nothing;
  g_hooks.stopMovie = hooks.stopMovie ? hooks.stopMovie : Nothing;
  g_hooks.suspendMovie = hooks.suspendMovie ? hooks.suspendMovie : Nothing;
  g_hooks.unsuspendMovie = hooks.unsuspendMovie ? hooks.unsuspendMovie : Nothing;
  g_hooks.settingsAsAction = hooks.settingsAsAction ? hooks.settingsAsAction : No;
}

void SetInputMessageObserver(InputMessageObserver observer) { g_inputObserver = observer; }

bool IsFullScreenMenuShown() { return g_fullScreenMenuShown && !IsWindowed(); }

CDDS& GetPrimarySurface() { return g_primary; }
CDDS& GetBackSurface() { return g_back; }
Rect GetClientScreenRect() { return g_clientRect; }

const plat::MenuItem* GetMainMenuItems(int* count) {
  if (count) *count = static_cast<int>(sizeof kMenuItems / sizeof kMenuItems[0]);
  return kMenuItems;
}

const plat::Accelerator* GetMainAccelerators(int* count) {
  if (count) *count = 2;
  return kAccelerators;
}

bool SetupDisplayMode() {
  plat::WindowHandle window = MainWindow;
  g_hooks.suspendMovie();
  CDD::SetCooperativeLevel(window, plat::DDSCL_NORMAL);
  g_back.Release();
  g_primary.Release();

  const bool windowed = IsWindowed();
  plat::SetWindowStyle(window, !windowed, GetSystemInf().GetWindowX(), GetSystemInf().GetWindowY());
  g_fullScreenMenuShown = false;

  if (!windowed) {
    plat::SetMenuBarVisible(window, false);
    CDD::SetCooperativeLevel(window, plat::DDSCL_EXCLUSIVE | plat::DDSCL_FULLSCREEN | plat::DDSCL_ALLOWREBOOT);
    CDD::SetDisplayMode(800, 600, DesktopBits);
    if (!g_primary.CreatePrimarySurface(1) || !g_back.CreateBackSurface()) {
      TRACE_ERROR();
      AbortMainWindow();
      return false;
    }
  } else {
    if (!g_primary.CreatePrimarySurface(0)) {
      TRACE_ERROR();
      AbortMainWindow();
      return false;
    }
    plat::DDClipper* clipper = nullptr;
    plat::DirectDraw* device = CDD::GetDevice();
    if (!device || device->CreateClipper(0, &clipper) != plat::DD_OK || clipper->SetHWnd(0, window) != plat::DD_OK ||
        g_primary.GetSurface()->SetClipper(clipper) != plat::DD_OK) {
      if (clipper) clipper->Release();
      TRACE_ERROR();
      AbortMainWindow();
      return false;
    }
    clipper->Release();  // the surface holds it
    if (!g_back.CreateSurface(800, 600, 0, kNoColorKey)) {
      TRACE_ERROR();
      AbortMainWindow();
      return false;
    }
    plat::SetMenuBarVisible(window, true);
  }

  g_back.Cls(0, nullptr);
  g_hooks.unsuspendMovie();
  g_InputPlus.SetMouseYScaling(GetSystemInf().IsAspectFix() && !windowed);
  RequestFullPresent();
  return true;
}

void ShowBackSurface(CDDS* back, CDDS* primary, const Rect*, u32) {
  if (!back || !primary || !back->GetSurface() || !primary->GetSurface()) return;
  if (g_hooks.moviePlaying()) return;
  const Rect whole{0, 0, 800, 600};
  const bool windowed = IsWindowed();
  const i32 menu = (!windowed && g_fullScreenMenuShown) ? plat::GetMenuBarHeight(MainWindow) : 0;
  if (windowed || GetSystemInf().IsGdiDraw()) {
    // Drawing through the window's own context lands on the same place as
    // the windowed copy: the client area.
    back->Draw(primary->GetSurface(), g_clientRect.left, g_clientRect.top, &whole);
  } else if (GetSystemInf().IsFlipDraw()) {
    CDDS::Flip();
  } else if (GetSystemInf().IsAspectFix()) {
    const Rect c{0, 0, 800, 600};
    Rect d{c.left, c.top, 800, c.top + 560};
    Rect s = whole;
    if (menu > 0) {
      s.top = (600 - menu) * menu / 600 + 2;
      d.top = c.top + menu;
      d.right = c.right;
    }
    primary->Blt(&d, back, &s, plat::DDBLT_WAIT);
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
  if (!g_back.GetSurface()) return;
  const Rect whole{0, 0, 800, 600};
  if (frame && frame->GetSurface()) frame->Draw(g_back.GetSurface(), 0, 0, &whole);
  ShowBackSurface(&g_back, &g_primary, nullptr, 0);
}

intptr_t MainWindowProc(plat::WindowHandle window, u32 message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case plat::WM_CREATE:
      plat::EnableIme(window, false);
      FrameGate |= kGateWindowUsable;
      return 0;

    case plat::WM_DESTROY:
      // The windowed position is kept for the next start.
      if (IsWindowed() && !plat::IsIconic(window)) {
        i32 x, y;
        if (plat::GetWindowPlacement(window, &x, &y)) GetSystemInf().SetWindowPos(x, y);
      }
      plat::KillTimer(window, kCursorTimer);
      g_back.Release();
      g_primary.Release();
      ShutdownApplication(window);
      return 0;

    case plat::WM_MOVE: {
      const i32 x = plat::LowWord(lParam), y = plat::HighWord(lParam);
      g_clientRect = Rect{x, y, x + 800, y + 600};
      return 0;
    }

    case plat::WM_SIZE:
      if (wParam == plat::SIZE_RESTORED) {
        if (FullScreenOnly) {
          FrameGate |= kGateWindowUsable;
          return plat::DefWindowProc(window, message, wParam, lParam);
        }
        if (!(FrameGate & kGateColourDepth)) {
          SrcPos pos = SRCPOS;
          ShowMessageBox(&pos, window, plat::MB_ICONINFORMATION, "情報", "%d ビットカラーにしてから実行して下さい。",
                         static_cast<int>(DesktopBits));
          plat::CloseWindow(window);
        }
        FrameGate |= kGateWindowUsable;
        return 0;
      }
      if (wParam == plat::SIZE_MINIMIZED) FrameGate &= ~kGateWindowUsable;
      return plat::DefWindowProc(window, message, wParam, lParam);

    case plat::WM_ACTIVATE: {
      const bool active = (wParam & 0xFFFF) != 0;
      MainWindowActive = active ? 1 : 0;
      g_InputPlus.OnActivate(active);
      if (active) {
        RequestFullPresent();
        SetJustActivated();
        if (GetSystemInf().IsPauseInactive()) g_hooks.resumeMovie();
      } else if (GetSystemInf().IsPauseInactive()) {
        g_hooks.pauseMovie();
      }
      return 0;
    }

    case plat::WM_CLOSE: return OnClose(window, wParam, lParam);

    case plat::WM_ERASEBKGND:
      if ((FrameGate & kGateAll) == kGateAll) {
        // The window keeps its last picture itself; the next frame repaints.
        if (!(g_fullScreenMenuShown && !IsWindowed())) RequestFullPresent();
        return 0;
      }
      return plat::DefWindowProc(window, message, wParam, lParam);

    case plat::WM_SETCURSOR:
      if (MainWindowActive && SystemInf::GetMenuDepth() == 0 && !plat::IsPopupMenuOpen()) {
        if (g_hooks.moviePlaying()) {
          plat::SetCursorVisible(window, false);
          return 1;
        }
        if (plat::LowWord(lParam) == plat::HTCLIENT) {
          ApplyIdleCursor(window);
          return 1;
        }
      }
      return plat::DefWindowProc(window, message, wParam, lParam);

    case plat::WM_DISPLAYCHANGE:
      if (wParam == DesktopBits) {
        FrameGate |= kGateColourDepth;
        if (IsWindowed() && !SetupDisplayMode()) plat::DestroyWindow(window);
      } else {
        FrameGate &= ~kGateColourDepth;
        plat::CloseWindow(window);
      }
      return 0;

    case plat::WM_NCHITTEST:
      if (!g_trackingMouse) {
        g_trackingMouse = true;
        if (!plat::TrackMouseLeave(window)) TRACE_ERROR();
      }
      g_lastHitTest = plat::DefWindowProc(window, message, wParam, lParam);
      return g_lastHitTest;

    case plat::WM_MOUSELEAVE:
      g_trackingMouse = false;
      g_lastHitTest = 0;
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
          if (!FullScreenOnly) plat::SendMessage(window, kMessageScreenMode, 0, 0);
          break;
        case kCommandExit: plat::SendMessage(window, plat::WM_CLOSE, 0, 0); break;
        default: break;
      }
      return plat::DefWindowProc(window, message, wParam, lParam);

    case plat::WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case plat::SC_KEYMENU: return 0;
        case plat::SC_MAXIMIZE:
          if (plat::IsIconic(window)) plat::OpenIcon(window);
          if (!FullScreenOnly) plat::SendMessage(window, kMessageScreenMode, 0, 0);
          return 0;
        default: return plat::DefWindowProc(window, message, wParam, lParam);
      }

    case plat::WM_TIMER:
      if (MainWindowActive && wParam == kCursorTimer) {
        g_InputPlus.UpdateIdleTime();
        UpdateCursor(window);
      }
      return 0;

    case plat::WM_MOUSEMOVE:
      ForwardInput(message, wParam, lParam);
      if (!IsWindowed() && plat::GetMenuBarHeight(window) > 0) {
        const i32 y = plat::HighWord(lParam);
        if (y < plat::GetMenuBarHeight(window) && !GetSystemInf().IsFlipDraw()) {
          if (!g_fullScreenMenuShown) {
            plat::SetMenuBarVisible(window, true);
            g_fullScreenMenuShown = true;
          }
        } else if (g_fullScreenMenuShown) {
          plat::SetMenuBarVisible(window, false);
          g_fullScreenMenuShown = false;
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
  if (DesktopBits == 0) {
    const u32 bits = plat::LayoutBits(plat::GetDisplayLayout());
    DesktopBits = bits < 16 ? 16 : bits;
  }
  if (!CDD::GetDevice() && !CDD::Init(nullptr)) {
    TRACE_ERROR();
    return kOpenNoDevice;
  }
  SetAbortMainWindowHook(AbortWindowNow);
  MainWindow = plat::CreateMainWindow(desc);
  if (!MainWindow) {
    TRACE_ERROR();
    return kOpenNoWindow;
  }
  SetMessageHandler(DispatchMainWindowMessage);
  SetAcceleratorFunction(TranslateMainWindowAccelerator);
  SetFrameWindowHooks(FrameWindowHooks{FrameWindowFocused, FrameWindowActive});
  InstallFrameInputHooks();
  SetPresentSurfaces(&g_back, &g_primary);
  SetFrameShowHook(ShowBackSurface);
  InstallFrameStackPresent();
  if (!SetupDisplayMode()) return kOpenNoDisplayMode;
  if (!CDDS::SetupDisplayFormat()) {
    TRACE_ERROR();
    plat::DestroyWindow(MainWindow);
    return kOpenNoSurfaces;
  }
  if (!plat::SetTimer(MainWindow, kCursorTimer, kCursorTimerMs)) TRACE_ERROR();
  return 0;
}
