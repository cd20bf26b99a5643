/*
 * Turns the events of an input script into posted window messages, so scripted input passes
 * through the same queue as other messages. The start call loads the script and sets its time
 * base; each delivery call then gives the script a short-lived sink that posts what is due.
 * Pointer position and focus are kept in the WindowState, not in the sink, so they carry over from
 * one delivery to the next.
 */
#include "Platform/Headless/InputScriptWindow.h"

#include <cstdio>
#include <string>

#include "Platform/WindowInternal.h"

namespace plat::headless {
namespace {

// Callers add 1 for the up message and 2 for the double click, which relies on the Windows
// numbering (left button: 0x201, 0x202, 0x203).
uint32_t ButtonBase(MouseButton button) {
  switch (button) {
    case MouseButton::Right: return WM_RBUTTONDOWN;
    case MouseButton::Middle: return WM_MBUTTONDOWN;
    case MouseButton::Left: break;
  }
  return WM_LBUTTONDOWN;
}

// Key messages carry a repeat count of 1; a key-up also has its previous
// state and transition bits set, as the system sends them.
constexpr intptr_t kKeyDownFlags = 1;
constexpr intptr_t kKeyUpFlags = 1 | (intptr_t{3} << 30);

class WindowMessagePoster final : public InputEventSink {
 public:
  explicit WindowMessagePoster(WindowState& w) : m_w(w) {}
  void OnKeyDown(uint8_t vk) override { PostMessage(m_w.handle, WM_KEYDOWN, vk, kKeyDownFlags); }
  void OnKeyUp(uint8_t vk) override { PostMessage(m_w.handle, WM_KEYUP, vk, kKeyUpFlags); }
  void OnMouseMove(int32_t x, int32_t y) override {
    // Kept because button and wheel events bring no position of their own; their messages carry
    // the last one moved to.
    m_w.mouseX = x;
    m_w.mouseY = y;
    PostMessage(m_w.handle, WM_MOUSEMOVE, 0, MakeLParam(x, y));
  }
  void OnButtonDown(MouseButton b) override { PostButton(ButtonBase(b)); }
  void OnButtonUp(MouseButton b) override { PostButton(ButtonBase(b) + 1); }
  void OnDoubleClick(MouseButton b) override { PostButton(ButtonBase(b) + 2); }
  void OnWheel(int32_t delta) override {
    // The delta travels as a signed 16-bit value in the high word: -120 becomes 0xFF88, so wParam
    // is 0xFF880000.
    PostMessage(m_w.handle, WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint32_t>(delta) & 0xFFFF) << 16,
                MakeLParam(m_w.mouseX, m_w.mouseY));
  }
  void OnActivate(bool active) override {
    if (m_w.focused == active) return;
    m_w.focused = active;
    PostMessage(m_w.handle, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
  }

 private:
  void PostButton(uint32_t message) { PostMessage(m_w.handle, message, 0, MakeLParam(m_w.mouseX, m_w.mouseY)); }
  WindowState& m_w;
};

}  // namespace

void StartWindowInputScript(InputScript& script, uint32_t created) {
  std::string error;
  if (!script.LoadFromEnvironment(&error)) std::fprintf(stderr, "kelmar: %s\n", error.c_str());
  script.Start(created);
}

void DeliverWindowInputScript(InputScript& script, WindowState& window, uint32_t now) {
  if (script.Finished()) return;
  WindowMessagePoster poster(window);
  script.DeliverDue(now, poster);
}

}  // namespace plat::headless
