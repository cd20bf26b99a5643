// What the backend-neutral window code shares with the two window backends.
// Not for the engine.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Window.h"

namespace plat {

struct WindowState {
  WindowHandle handle = nullptr;
  WindowProc proc = nullptr;
  std::string captionUtf8;
  int32_t clientWidth = 800;
  int32_t clientHeight = 600;
  std::string menuTitleUtf8;
  std::vector<std::pair<std::string, uint32_t>> menu;  // UTF-8 text ("" = separator), command
  bool fullScreen = false;
  bool iconic = false;
  bool visible = false;
  bool menuVisible = true;
  bool cursorVisible = true;
  uint32_t cursorId = 0;  // the cursor shown while it is visible (0: the system's)
  bool imeEnabled = true;
  bool focused = false;
  bool trackingLeave = false;
  int32_t x = 0;  // windowed position
  int32_t y = 0;
  int32_t originX = 0;  // client origin last reported with WM_MOVE
  int32_t originY = 0;
  bool originReported = false;
  int32_t mouseX = -1;  // last position in client coordinates of the frame
  int32_t mouseY = -1;
  std::vector<uint32_t> pendingTimers;
  void* backend = nullptr;
};

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual bool Create(WindowState& w) = 0;
  virtual void Destroy(WindowState& w) = 0;
  virtual void ApplyStyle(WindowState& w) = 0;
  virtual void Minimise(WindowState& w) = 0;
  virtual void Restore(WindowState& w) = 0;
  virtual void ApplyMenuVisible(WindowState& w) = 0;
  virtual int32_t MenuHeight(WindowState& w) = 0;
  virtual bool ClientOrigin(WindowState& w, int32_t* x, int32_t* y) = 0;
  virtual bool WindowPosition(WindowState& w, int32_t* x, int32_t* y) = 0;
  virtual void ApplyCursor(WindowState& w) = 0;
  virtual bool SetTimer(WindowState& w, uint32_t id, uint32_t ms) = 0;
  virtual bool KillTimer(WindowState& w, uint32_t id) = 0;
  virtual void Pump() = 0;
  virtual uint32_t Popup(WindowState& w, const MenuItem* items, int count, int32_t x, int32_t y, uint32_t align) = 0;
  // A shown menu bar is drawn again over the presented picture.
  virtual void RaiseToolkitDrawing(WindowState&) {}
  // Scripted events and popup answers; a window with a real user ignores them.
  virtual void QueueScript(WindowState&, const char*) {}
  virtual void SetPopupAnswers(const uint32_t*, int) {}
};

// The state of a live window; null for an unknown handle.
WindowState* FindWindow(WindowHandle handle);
// The window shows cursor id (through the backend) while its cursor is visible.
void ApplyWindowCursor(WindowHandle handle, uint32_t id);
// Posts a message unless the same timer is already waiting in the queue.
void PostTimer(WindowState& w, uint32_t id);
// Menu text without the mnemonic marks, as UTF-8 with '_' mnemonics for GTK.
std::string MenuLabelUtf8(const char* cp932);
// Records the client area's screen position and posts WM_MOVE when it changed.
// Windowed blits onto the primary surface use the position last reported.
void ReportClientOrigin(WindowState& w, int32_t x, int32_t y);
// The client origin last reported for a live window.
bool ReportedClientOrigin(WindowHandle handle, int32_t* x, int32_t* y);

}  // namespace plat
