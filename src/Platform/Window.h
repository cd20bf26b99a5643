// The main window in place of a Windows window: a fixed client area, a menu
// bar with one popup, windowed and full-screen styles, timers, the cursor and
// a modal popup menu. Everything the window sees (activation, minimising,
// keys, mouse, wheel, timers, menu commands, display changes, close requests)
// reaches the program as messages in the Windows form: posted to the message
// queue and handed to the window's procedure by DispatchMessage.
//
// Mouse positions are client coordinates of the 800x600 frame (full screen
// the frame is scaled with its aspect kept; positions on the bars lie outside
// 0..799 x 0..599). Keys are Windows virtual-key codes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/MessageQueue.h"

namespace plat {

constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;
constexpr uint32_t WM_NCHITTEST = 0x0084;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_POWERBROADCAST = 0x0218;
constexpr uint32_t WM_MOUSELEAVE = 0x02A3;

constexpr uintptr_t SIZE_RESTORED = 0;
constexpr uintptr_t SIZE_MINIMIZED = 1;
constexpr uintptr_t WA_INACTIVE = 0;
constexpr uintptr_t WA_ACTIVE = 1;
constexpr uintptr_t SC_MAXIMIZE = 0xF030;
constexpr uintptr_t SC_KEYMENU = 0xF100;
constexpr intptr_t HTCLIENT = 1;
constexpr intptr_t HTNOWHERE = 0;
constexpr uintptr_t PBT_APMQUERYSUSPEND = 0x0000;
constexpr uintptr_t PBT_APMQUERYSTANDBY = 0x0001;
constexpr uintptr_t PBT_APMSUSPEND = 0x0004;
constexpr uintptr_t PBT_APMSTANDBY = 0x0005;
constexpr uintptr_t PBT_APMRESUMECRITICAL = 0x0006;
constexpr uintptr_t PBT_APMRESUMESUSPEND = 0x0007;
constexpr uintptr_t PBT_APMRESUMESTANDBY = 0x0008;
constexpr intptr_t BROADCAST_QUERY_DENY = 0x424D5144;
// lParam bit of a key message: Alt was held.
constexpr intptr_t kKeyAltDown = 1 << 29;
// High word of a WM_COMMAND wParam: 1 when an accelerator sent it.
constexpr uintptr_t kCommandFromAccelerator = 1u << 16;

inline intptr_t MakeLParam(int32_t low, int32_t high) {
  return static_cast<intptr_t>(static_cast<int32_t>((static_cast<uint32_t>(high) & 0xFFFF) << 16 | (static_cast<uint32_t>(low) & 0xFFFF)));
}
inline int32_t LowWord(intptr_t v) { return static_cast<int16_t>(static_cast<uint32_t>(v) & 0xFFFF); }
inline int32_t HighWord(intptr_t v) { return static_cast<int16_t>((static_cast<uint32_t>(v) >> 16) & 0xFFFF); }

using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// A menu entry: text is CP932 ('&' marks the mnemonic; a tab puts the rest
// at the right, as the shortcut's name); null text is a separator. An entry
// with sub-items opens them and is never chosen itself.
constexpr uint32_t kMenuChecked = 0x1;
constexpr uint32_t kMenuGrayed = 0x2;
struct MenuItem {
  const char* text;
  uint32_t command;
  uint32_t flags = 0;
  const MenuItem* subItems = nullptr;
  int subCount = 0;
};

struct WindowDesc {
  const char* caption = "";  // CP932
  int32_t x = 0;             // windowed position
  int32_t y = 0;
  int32_t clientWidth = 800;
  int32_t clientHeight = 600;
  WindowProc proc = nullptr;
  const char* menuTitle = nullptr;  // the menu bar's one popup; null = no menu bar
  const MenuItem* menuItems = nullptr;
  int menuCount = 0;
};

// Creates the window (not shown yet); WM_CREATE reaches the procedure before
// this returns. Null when the backend cannot open a window.
WindowHandle CreateMainWindow(const WindowDesc& desc);
// WM_DESTROY reaches the procedure, then the window is gone.
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);
// Calls the procedure at once.
intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Default handling: WM_CLOSE destroys the window, WM_NCHITTEST answers from the
// last mouse position, WM_SYSCOMMAND SC_MAXIMIZE does nothing; otherwise 0.
intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Hands a queued message to its window's procedure; 0 for one without a
// window. A mouse message is preceded, as on Windows, by WM_NCHITTEST and
// WM_SETCURSOR (wParam the window, lParam hit-test code | message << 16).
intptr_t DispatchMessage(const Message& message);
// Runs the toolkit's pending events (posting their messages) and, headless,
// the scripted window events that are due. PeekMessage calls it.
void PumpWindowEvents();

struct Accelerator {
  uint8_t vk;
  bool alt;
  uint32_t command;
};
// A key-down matching an entry sends WM_COMMAND (high word 1) instead; true then.
bool TranslateAccelerator(WindowHandle window, const Accelerator* table, int count, const Message& message);

// Windowed: decorated, at (x, y) with the menu bar; full screen: the whole
// screen, no decoration, no menu bar (SetMenuBarVisible shows it over the
// picture). Shows the window.
bool SetWindowStyle(WindowHandle window, bool fullScreen, int32_t x, int32_t y);
bool IsFullScreen(WindowHandle window);
bool CloseWindow(WindowHandle window);  // minimises
bool OpenIcon(WindowHandle window);     // restores
bool IsIconic(WindowHandle window);
// Normal (windowed) position of the window.
bool GetWindowPlacement(WindowHandle window, int32_t* x, int32_t* y);
// Screen position of the client area's top-left pixel.
bool GetClientOrigin(WindowHandle window, int32_t* x, int32_t* y);
bool SetMenuBarVisible(WindowHandle window, bool visible);
bool IsMenuBarVisible(WindowHandle window);
// Height of the menu bar, also while it is hidden; 0 for a window without one.
int32_t GetMenuBarHeight(WindowHandle window);
// The cursor in client coordinates of the frame.
bool GetCursorClientPos(WindowHandle window, int32_t* x, int32_t* y);
void SetCursorVisible(WindowHandle window, bool visible);
bool IsCursorVisible(WindowHandle window);
// Posts WM_TIMER with the identifier every ms milliseconds (one at a time in the queue).
bool SetTimer(WindowHandle window, uint32_t id, uint32_t ms);
bool KillTimer(WindowHandle window, uint32_t id);
// Input-method composition on the window.
void EnableIme(WindowHandle window, bool enable);
bool IsImeEnabled(WindowHandle window);
// The window has the keyboard focus (also the answer of IsForegroundWindow).
bool HasFocus(WindowHandle window);
// WM_MOUSELEAVE once the pointer leaves the client area.
bool TrackMouseLeave(WindowHandle window);
uint32_t GetWheelScrollLines();

// A popup menu at (x, y) in client coordinates, shown modally: returns the
// chosen command, 0 when dismissed (Escape, a click elsewhere).
// What the toolkit draws over the windows (a shown menu bar, menus, boxes) is
// brought in front of the picture the program presents: the desktop redraws
// a shown menu bar above the frame. Every call is counted (tests read it).
void FlipToDesktopSurface();
uint32_t GetDesktopSurfaceFlipCount();

// Alignment of TrackPopupMenu: the menu's right or bottom edge at the point.
constexpr uint32_t kPopupAlignRight = 0x1;
constexpr uint32_t kPopupAlignBottom = 0x2;
uint32_t TrackPopupMenu(WindowHandle window, const MenuItem* items, int count, int32_t x, int32_t y,
                        uint32_t align = 0);
bool IsPopupMenuOpen();

// ------------------------------------------------------------------ tests
// Headless: the next popup menus answer these commands in order (0 =
// dismissed); KELMAR_POPUP_ANSWERS="32771,0" sets them at start.
// A scripted answer that the menu does not offer (absent, grey, a
// separator or a sub-menu's own entry) dismisses it. Every menu is appended
// to KELMAR_POPUP_LOG (see Headless/HeadlessWindow.cpp).
void SetPopupAnswers(const uint32_t* commands, int count);
// The entries of the last popup menu shown, sub-menus flattened after their
// entry with depth 1 (text CP932, empty for a separator).
struct ShownMenuItem {
  std::string text;
  uint32_t command = 0;
  uint32_t flags = 0;
  int depth = 0;
};
std::vector<ShownMenuItem> GetLastPopupMenu();
// Headless: appends events in the form of the window script (times count
// from the window's creation; see Headless/HeadlessWindow.cpp).
void QueueWindowScript(WindowHandle window, const char* text);
// Headless: the display changes depth (the layout of new surfaces) and the
// window gets WM_DISPLAYCHANGE.
void SimulateDisplayChange(uint32_t bits);

}  // namespace plat
