// A control that does nothing, registered to see who empties the program's
// GUI control registry.
#pragma once
#include "Game/UserInterface/GuiControl.h"
#include "Game/UserInterface/GuiElement.h"
#include "Game/UserInterface/UserInterfaceState.h"

class IdleGuiControl : public GuiElement {
 public:
  bool HasFocus() override { return false; }
  bool TakeFocus() override { return false; }
  void Reset() override {}
  bool CanTakeFocus() override { return false; }
  bool IsBlocked() override { return false; }
  void SetBlocked(bool) override {}
  bool UnblocksOnFocus() override { return false; }
  void SetUnblockOnFocus(bool) override {}
  void SetPointer(i32, i32) override {}
  u32 Count() override { return 0; }
  bool Input(i32, i32, i32, u32, u32) override { return true; }
};

// Registers the control (again) under id 7.
inline bool RegisterProbe(IdleGuiControl* probe) {
  GetGuiControl().RemoveControl(7);
  return GetGuiControl().AddControl(7, probe);
}
inline bool RegistryEmpty() { return GetGuiControl().GetControls().empty(); }
