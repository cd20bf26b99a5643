// The text caret of a window and its input method switch: one caret per
// process, a bar shown at a position in the window's frame, and the input
// method editor turned on or off for the window. The desktop draws the caret
// blinking over the frame and focuses the toolkit's input method; headless
// only keeps the state, which tests read back.
#pragma once
#include <cstdint>
#include <memory>

#include "Platform/Handles.h"

namespace plat {

struct CaretState {
  WindowHandle window = nullptr;  // null: no caret
  int32_t x = 0, y = 0, width = 0, height = 0;  // frame coordinates
  bool shown = false;
  bool inputMethodOn = false;
  WindowHandle inputMethodWindow = nullptr;
};

class CaretDriver {
 public:
  virtual ~CaretDriver() = default;
  // The caret changed (made, moved, shown, hidden, destroyed).
  virtual void Update(const CaretState& state) = 0;
  // The input method of window turned on or off.
  virtual void SetInputMethod(WindowHandle window, bool on, const CaretState& state) = 0;
};

// The driver of a System without a toolkit: nothing to do beyond the state.
std::unique_ptr<CaretDriver> MakeRecordingCaretDriver();

// A caret of width x height for window (replacing any other), hidden at (0, 0);
// false for a null window or a size below 1.
bool CreateCaret(WindowHandle window, int32_t width, int32_t height);
void DestroyCaret();
bool SetCaretPosition(int32_t x, int32_t y);
bool ShowCaret(bool show);
// The input method of the window on or off; false for a null window.
bool SetInputMethodOpen(WindowHandle window, bool on);
CaretState GetCaretState();

}  // namespace plat
