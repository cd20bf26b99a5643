// The control interface of the GUI control registry, and the per-frame GUI
// key word the controls read.
#pragma once
#include "LibApp/Types.h"

class CDDS;
class InputPlus;

// Eight 4-bit groups (held 1, repeat 2, newly pressed 4; group 0 also 8 for
// a left double click), one per game button; bit 31 the window is active.
u32 MakeGuiInputBits(const InputPlus& input, bool windowActive);
// The word of the program's input object and main window.
u32 GetGuiInputBits();

class GuiElement {
 public:
  GuiElement() = default;
  virtual ~GuiElement() = default;
  virtual bool HasFocus() = 0;
  virtual bool TakeFocus() = 0;
  virtual void Reset() = 0;
  virtual bool CanTakeFocus() = 0;
  virtual const char* GetName() { return ""; }
  virtual bool Validate(const void* p);
  virtual bool Draw(CDDS*, i32, i32) { return true; }
  virtual bool IsBlocked() = 0;
  virtual void SetBlocked(bool on) = 0;
  virtual bool UnblocksOnFocus() = 0;
  virtual void SetUnblockOnFocus(bool on) = 0;
  virtual void SetPointer(i32 x, i32 y) = 0;
  virtual u32 Count() = 0;
  virtual bool Input(i32 x, i32 y, i32 wheel, u32 keys, u32 lines) = 0;

  i32 layer = -1;
};
