/*
 * Keeps the process's one caret and its input method switch in the installed System's state and
 * hands the whole record to the driver after a change. CreateCaret has to come before
 * SetCaretPosition and ShowCaret, which return false while no window owns a caret. The input
 * method fields are independent: making or destroying a caret leaves them as they were.
 */
#include "Platform/Caret.h"

#include "Platform/System.h"
#include "Platform/SystemState.h"

namespace plat {
namespace {

class RecordingCaret final : public CaretDriver {
 public:
  void Update(const CaretState&) override {}
  void SetInputMethod(WindowHandle, bool, const CaretState&) override {}
};

CaretState& State() { return Sys().Internal().caret; }

}  // namespace

std::unique_ptr<CaretDriver> MakeRecordingCaretDriver() { return std::make_unique<RecordingCaret>(); }

bool CreateCaret(WindowHandle window, int32_t width, int32_t height) {
  if (!window || width < 1 || height < 1) return false;
  CaretState& s = State();
  s.window = window;
  s.x = s.y = 0;
  s.width = width;
  s.height = height;
  s.shown = false;
  Sys().Caret().Update(s);
  return true;
}

void DestroyCaret() {
  CaretState& s = State();
  // Without a caret the driver is not called, so a repeated destroy does nothing.
  if (!s.window) return;
  s.window = nullptr;
  s.shown = false;
  s.x = s.y = s.width = s.height = 0;
  Sys().Caret().Update(s);
}

bool SetCaretPosition(int32_t x, int32_t y) {
  CaretState& s = State();
  if (!s.window) return false;
  s.x = x;
  s.y = y;
  Sys().Caret().Update(s);
  return true;
}

bool ShowCaret(bool show) {
  CaretState& s = State();
  if (!s.window) return false;
  s.shown = show;
  Sys().Caret().Update(s);
  return true;
}

bool SetInputMethodOpen(WindowHandle window, bool on) {
  if (!window) return false;
  CaretState& s = State();
  s.inputMethodOn = on;
  s.inputMethodWindow = on ? window : nullptr;
  Sys().Caret().SetInputMethod(window, on, s);
  return true;
}

// Looks for a System first, so asking before one is installed gives an empty state.
CaretState GetCaretState() { return HasSystem() ? State() : CaretState{}; }

}  // namespace plat
