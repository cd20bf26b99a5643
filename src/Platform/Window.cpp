/*
 * Implements the window calls on top of a backend that does the toolkit's work. Each window is a
 * WindowState owned by the System's map from CreateMainWindow until DestroyWindow or DropWindows;
 * callers hold only the handle, and nearly every call starts by looking it up, so a stale handle
 * fails quietly. Events are posted to the queue and reach the window procedure through
 * DispatchMessage, while SendMessage calls it at once. The procedure may destroy its own window,
 * so a record must be looked up again after calling it.
 */
#include "Platform/Window.h"

#include <algorithm>
#include <map>

#include "Platform/GamePad.h"
#include "Platform/SystemState.h"
#include "Platform/Text.h"
#include "Platform/WindowInternal.h"

namespace plat {
namespace {

std::map<WindowHandle, WindowState*>& Windows() { return Sys().Internal().windows; }

WindowBackend& Backend() { return Sys().Window(); }

}  // namespace

// Gives the origin last passed to ReportClientOrigin without asking the backend, unlike
// GetClientOrigin.
bool ReportedClientOrigin(WindowHandle handle, int32_t* x, int32_t* y) {
  WindowState* w = FindWindow(handle);
  if (!w) return false;
  *x = w->originX;
  *y = w->originY;
  return true;
}

void DropWindows(System& system) {
  auto& windows = system.Internal().windows;
  while (!windows.empty()) {
    WindowState* w = windows.begin()->second;
    // The entry leaves the map before the backend tears the window down, so a lookup made during
    // that time no longer finds it.
    windows.erase(windows.begin());
    system.Window().Destroy(*w);
    delete w;
  }
}

WindowState* FindWindow(WindowHandle handle) {
  auto it = Windows().find(handle);
  return it == Windows().end() ? nullptr : it->second;
}

// Keeps at most one WM_TIMER per id in the queue. If timer 1 ticks three times while the program
// is busy, the first tick posts and the others are dropped; DispatchMessage takes the id off the
// list again, so a timer message must go through it.
void PostTimer(WindowState& w, uint32_t id) {
  if (std::find(w.pendingTimers.begin(), w.pendingTimers.end(), id) != w.pendingTimers.end()) return;
  w.pendingTimers.push_back(id);
  PostMessage(w.handle, WM_TIMER, id, 0);
}

void ReportClientOrigin(WindowState& w, int32_t x, int32_t y) {
  // The flag lets the first report through even when it equals the fields' starting values.
  if (w.originReported && w.originX == x && w.originY == y) return;
  w.originReported = true;
  w.originX = x;
  w.originY = y;
  PostMessage(w.handle, WM_MOVE, 0, MakeLParam(x, y));
}

// Turns "Game(&G)" into "Game(_G)", "&&" into "&" and "a_b" into "a__b". The conversion to UTF-8
// has to come first: in CP932 the byte of '_' can also be a trail byte, whereas in UTF-8 no byte
// of a longer character looks like ASCII.
std::string MenuLabelUtf8(const char* cp932) {
  // "&G" becomes GTK's "_G"; a literal '_' is doubled.
  std::string utf8 = Cp932ToUtf8(cp932);
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    char c = utf8[i];
    if (c == '&' && i + 1 < utf8.size() && utf8[i + 1] == '&') {
      out += '&';
      ++i;
    } else if (c == '&') {
      out += '_';
    } else if (c == '_') {
      out += "__";
    } else {
      out += c;
    }
  }
  return out;
}

// Returns null without a procedure or when the backend fails. Without a menu title the menu items
// are ignored and the window has no menu.
WindowHandle CreateMainWindow(const WindowDesc& desc) {
  if (!desc.proc) return nullptr;
  auto* w = new WindowState();
  w->proc = desc.proc;
  w->captionUtf8 = Cp932ToUtf8(desc.caption ? desc.caption : "");
  w->clientWidth = desc.clientWidth;
  w->clientHeight = desc.clientHeight;
  w->x = desc.x;
  w->y = desc.y;
  w->menuVisible = desc.menuTitle != nullptr;
  if (desc.menuTitle) {
    w->menuTitleUtf8 = MenuLabelUtf8(desc.menuTitle);
    for (int i = 0; i < desc.menuCount; ++i)
      w->menu.emplace_back(desc.menuItems[i].text ? MenuLabelUtf8(desc.menuItems[i].text) : std::string(),
                           desc.menuItems[i].command);
  }
  // The backend has to fill in the handle, which is the key for the map. Until then nothing else
  // refers to the record, so it can simply be deleted.
  if (!Backend().Create(*w) || !w->handle) {
    delete w;
    return nullptr;
  }
  // Registered before WM_CREATE, so that the procedure can already use the handle in other window
  // calls.
  Windows()[w->handle] = w;
  SetPadForegroundQuery(HasFocus);
  w->proc(w->handle, WM_CREATE, 0, 0);
  return w->handle;
}

bool DestroyWindow(WindowHandle handle) {
  WindowState* w = FindWindow(handle);
  if (!w) return false;
  // Sent while the window is still registered, so the procedure can still query it.
  w->proc(handle, WM_DESTROY, 0, 0);
  // The procedure may not destroy the window twice; look it up again.
  w = FindWindow(handle);
  if (!w) return true;
  Windows().erase(handle);
  Backend().Destroy(*w);
  delete w;
  return true;
}

bool IsWindow(WindowHandle handle) { return FindWindow(handle) != nullptr; }

intptr_t SendMessage(WindowHandle handle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  WindowState* w = FindWindow(handle);
  if (!w) return 0;
  return w->proc(handle, message, wParam, lParam);
}

// The hit test uses the position DispatchMessage stored last, not the message's own parameters.
// After the pointer has left, that is (-1, -1), which gives HTNOWHERE.
intptr_t DefWindowProc(WindowHandle handle, uint32_t message, uintptr_t, intptr_t) {
  WindowState* w = FindWindow(handle);
  if (!w) return 0;
  switch (message) {
    case WM_CLOSE: DestroyWindow(handle); return 0;
    case WM_NCHITTEST:
      return (w->mouseX >= 0 && w->mouseY >= 0 && w->mouseX < w->clientWidth && w->mouseY < w->clientHeight) ? HTCLIENT
                                                                                                             : HTNOWHERE;
    default: return 0;
  }
}

// Delivers one queued message. A message whose window is gone by now is dropped with result 0, so
// the queue need not be cleared when a window is destroyed.
intptr_t DispatchMessage(const Message& message) {
  WindowState* w = FindWindow(message.window);
  if (!w) return 0;
  if (message.message == WM_TIMER) {
    auto& p = w->pendingTimers;
    // The id is released before the procedure runs, so a tick that comes in during a slow handler
    // is posted again.
    p.erase(std::remove(p.begin(), p.end(), static_cast<uint32_t>(message.wParam)), p.end());
  }
  // A mouse message is preceded by a hit test and WM_SETCURSOR, as on Windows; the latter carries
  // the hit code in the low word and the mouse message in the high word. The position is stored
  // first because DefWindowProc answers the hit test from it.
  if (message.message == WM_MOUSEMOVE || (message.message >= WM_LBUTTONDOWN && message.message <= WM_MBUTTONDBLCLK)) {
    w->mouseX = LowWord(message.lParam);
    w->mouseY = HighWord(message.lParam);
    intptr_t hit = w->proc(message.window, WM_NCHITTEST, 0, message.lParam);
    // Either call may have destroyed the window, and w would then point at freed memory.
    if (!FindWindow(message.window)) return 0;
    w->proc(message.window, WM_SETCURSOR, reinterpret_cast<uintptr_t>(message.window),
            MakeLParam(static_cast<int32_t>(hit), static_cast<int32_t>(message.message)));
    if (!FindWindow(message.window)) return 0;
  }
  if (message.message == WM_MOUSELEAVE) {
    // Tracking is for one leave only; TrackMouseLeave has to be called again for the next.
    w->trackingLeave = false;
    w->mouseX = w->mouseY = -1;
  }
  return w->proc(message.window, message.message, message.wParam, message.lParam);
}

void PumpWindowEvents() {
  if (Windows().empty()) return;
  Backend().Pump();
}

// Takes the first entry whose key matches and whose Alt flag equals the key's Alt state, so a
// plain F4 does not trigger an Alt+F4 entry. The command is sent at once with the accelerator flag
// added. True means the key has been used.
bool TranslateAccelerator(WindowHandle handle, const Accelerator* table, int count, const Message& message) {
  if (!table || !IsWindow(handle)) return false;
  if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
  const bool alt = (message.lParam & kKeyAltDown) != 0;
  for (int i = 0; i < count; ++i) {
    if (table[i].vk == (message.wParam & 0xFF) && table[i].alt == alt) {
      SendMessage(handle, WM_COMMAND, kCommandFromAccelerator | table[i].command, 0);
      return true;
    }
  }
  return false;
}

// Also marks the window visible. When going full screen, x and y are ignored and the stored
// windowed position is kept.
bool SetWindowStyle(WindowHandle handle, bool fullScreen, int32_t x, int32_t y) {
  WindowState* w = FindWindow(handle);
  if (!w) return false;
  w->fullScreen = fullScreen;
  if (!fullScreen) {
    w->x = x;
    w->y = y;
  }
  w->visible = true;
  Backend().ApplyStyle(*w);
  return true;
}

bool IsFullScreen(WindowHandle handle) {
  WindowState* w = FindWindow(handle);
  return w && w->fullScreen;
}

// Minimises the window and does not destroy it, as the Windows call of that name does. The iconic
// flag is not changed here, nor in OpenIcon.
bool CloseWindow(WindowHandle handle) {
  WindowState* w = FindWindow(handle);
  if (!w) return false;
  if (!w->iconic) Backend().Minimise(*w);
  return true;
}

bool OpenIcon(WindowHandle handle) {
  WindowState* w = FindWindow(handle);
  if (!w) return false;
  if (w->iconic) Backend().Restore(*w);
  return true;
}

bool IsIconic(WindowHandle handle) {
  WindowState* w = FindWindow(handle);
  return w && w->iconic;
}

bool GetWindowPlacement(WindowHandle handle, int32_t* x, int32_t* y) {
  WindowState* w = FindWindow(handle);
  if (!w || !x || !y) return false;
  // In full screen the stored windowed position is returned; otherwise the backend is asked and
  // the record brought up to date.
  if (!w->fullScreen) Backend().WindowPosition(*w, &w->x, &w->y);
  *x = w->x;
  *y = w->y;
  return true;
}

bool GetClientOrigin(WindowHandle handle, int32_t* x, int32_t* y) {
  WindowState* w = FindWindow(handle);
  if (!w || !x || !y) return false;
  return Backend().ClientOrigin(*w, x, y);
}

// False when the window has no menu entries. The backend is called only on a real change.
bool SetMenuBarVisible(WindowHandle handle, bool visible) {
  WindowState* w = FindWindow(handle);
  if (!w || w->menu.empty()) return false;
  if (w->menuVisible == visible) return true;
  w->menuVisible = visible;
  Backend().ApplyMenuVisible(*w);
  return true;
}

bool IsMenuBarVisible(WindowHandle handle) {
  WindowState* w = FindWindow(handle);
  return w && w->menuVisible && !w->menu.empty();
}

int32_t GetMenuBarHeight(WindowHandle handle) {
  WindowState* w = FindWindow(handle);
  return w && !w->menu.empty() ? Backend().MenuHeight(*w) : 0;
}

// The position of the last mouse message dispatched, so it can lag behind the pointer while
// messages wait in the queue. It is (-1, -1) after a leave.
bool GetCursorClientPos(WindowHandle handle, int32_t* x, int32_t* y) {
  WindowState* w = FindWindow(handle);
  if (!w || !x || !y) return false;
  *x = w->mouseX;
  *y = w->mouseY;
  return true;
}

void ApplyWindowCursor(WindowHandle handle, uint32_t id) {
  WindowState* w = FindWindow(handle);
  if (!w) return;
  // The id is stored even while the cursor is hidden; the backend gets the record with both id and
  // visibility.
  w->cursorId = id;
  Backend().ApplyCursor(*w);
}

void SetCursorVisible(WindowHandle handle, bool visible) {
  WindowState* w = FindWindow(handle);
  if (!w || w->cursorVisible == visible) return;
  w->cursorVisible = visible;
  Backend().ApplyCursor(*w);
}

bool IsCursorVisible(WindowHandle handle) {
  WindowState* w = FindWindow(handle);
  return w && w->cursorVisible;
}

bool SetTimer(WindowHandle handle, uint32_t id, uint32_t ms) {
  WindowState* w = FindWindow(handle);
  return w && Backend().SetTimer(*w, id, ms);
}

bool KillTimer(WindowHandle handle, uint32_t id) {
  WindowState* w = FindWindow(handle);
  return w && Backend().KillTimer(*w, id);
}

// Composition is never started: the window takes raw keys only.
void EnableIme(WindowHandle handle, bool enable) {
  if (WindowState* w = FindWindow(handle)) w->imeEnabled = enable;
}

bool IsImeEnabled(WindowHandle handle) {
  WindowState* w = FindWindow(handle);
  return w && w->imeEnabled;
}

bool HasFocus(WindowHandle handle) {
  WindowState* w = FindWindow(handle);
  return w && w->focused;
}

bool TrackMouseLeave(WindowHandle handle) {
  WindowState* w = FindWindow(handle);
  if (!w) return false;
  w->trackingLeave = true;
  return true;
}

uint32_t GetWheelScrollLines() { return 3; }

namespace {
// Flattens the menu tree with each parent before its children. An entry A with a child A1,
// followed by B, gives A at depth 0, A1 at 1 and B at 0.
void RecordMenu(const MenuItem* items, int count, int depth, std::vector<ShownMenuItem>* out) {
  for (int i = 0; i < count; ++i) {
    out->push_back({items[i].text ? items[i].text : "", items[i].command, items[i].flags, depth});
    if (items[i].subItems) RecordMenu(items[i].subItems, items[i].subCount, depth + 1, out);
  }
}
}  // namespace

// Returns 0 when the menu is refused, which includes a second popup while one is open. The entries
// are recorded before the backend shows the menu, so they can be read while it is open.
uint32_t TrackPopupMenu(WindowHandle handle, const MenuItem* items, int count, int32_t x, int32_t y, uint32_t align) {
  WindowState* w = FindWindow(handle);
  System::State& st = Sys().Internal();
  if (!w || !items || count <= 0 || st.popupOpen) return 0;
  st.lastPopup.clear();
  RecordMenu(items, count, 0, &st.lastPopup);
  st.popupOpen = true;
  uint32_t command = Backend().Popup(*w, items, count, x, y, align);
  st.popupOpen = false;
  return command;
}

bool IsPopupMenuOpen() { return Sys().Internal().popupOpen; }

std::vector<ShownMenuItem> GetLastPopupMenu() { return HasSystem() ? Sys().Internal().lastPopup : std::vector<ShownMenuItem>{}; }

void FlipToDesktopSurface() {
  System& system = Sys();
  ++system.Internal().desktopSurfaceFlips;
  // Windows that are minimised or whose menu bar is hidden are passed over.
  for (auto& [handle, w] : system.Internal().windows)
    if (w->menuVisible && !w->iconic) system.Window().RaiseToolkitDrawing(*w);
}

uint32_t GetDesktopSurfaceFlipCount() { return HasSystem() ? Sys().Internal().desktopSurfaceFlips : 0; }

}  // namespace plat

namespace plat {

// Changes the surface layout first and then posts the message, so the layout is in place when a
// procedure hears of it. A depth of 15 sets the 555 layout but is announced as 16; an unlisted
// depth is announced as given. The size in the message is fixed at 800 by 600.
void SimulateDisplayChange(uint32_t bits) {
  System& system = Sys();
  switch (bits) {
    case 15: system.SetDisplayLayout(PixelLayout::Rgb555); bits = 16; break;
    case 16: system.SetDisplayLayout(PixelLayout::Rgb565); break;
    case 24: system.SetDisplayLayout(PixelLayout::Bgr24); break;
    case 32: system.SetDisplayLayout(PixelLayout::Bgrx32); break;
    default: break;  // a depth the program cannot use: the surfaces keep theirs
  }
  for (auto& [handle, w] : Windows()) PostMessage(handle, WM_DISPLAYCHANGE, bits, MakeLParam(800, 600));
}

void QueueWindowScript(WindowHandle handle, const char* text) {
  WindowState* w = FindWindow(handle);
  if (w && text) Backend().QueueScript(*w, text);
}

void SetPopupAnswers(const uint32_t* commands, int count) { Backend().SetPopupAnswers(commands, count); }

}  // namespace plat
