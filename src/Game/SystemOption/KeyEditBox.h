// The key capture box of the settings dialog's key page: an edit that shows
// the name of the last key or game-pad input instead of typed text. It takes
// the edit's events over while attached: key presses (with the modifiers it
// may capture), its focus, and a 100 ms timer on the edit's page that polls
// the pads while the edit has the focus.
#pragma once
#include "Game/SaveControl/KeyAssignInfo.h"
#include "LibApp/Types.h"
#include "Platform/Handles.h"
#include "Platform/ModalDialog.h"

class JoystickDevice;

// Modifiers the box may capture (its permissions).
constexpr u32 kKeyEditCtrl = 1u << 0;
constexpr u32 kKeyEditShift = 1u << 1;
constexpr u32 kKeyEditAlt = 1u << 2;

constexpr u32 kKeyEditPadTimer = 1;
constexpr u32 kKeyEditPadTickMs = 100;
constexpr u32 kKeyEditPadCount = 16;

class KeyEditBox {
 public:
  KeyEditBox() = default;
  virtual ~KeyEditBox() { Detach(); }
  KeyEditBox(const KeyEditBox&) = delete;
  KeyEditBox& operator=(const KeyEditBox&) = delete;

  // Takes the edit over (detaching first); with pads (an array of
  // kKeyEditPadCount, entries without a pad not attached), the poll timer runs.
  bool Attach(plat::WindowHandle edit, u32 modifierPermissions, JoystickDevice* pads);
  void Detach();
  plat::WindowHandle GetWindow() const { return m_edit; }

  // An event of the running dialog. True when it was the box's (it is
  // swallowed); *textChanged tells the caller the captured combination changed.
  bool HandleEvent(const plat::DialogEvent& event, bool* textChanged);
  // Shows the combination (a row selected on the page); null is refused.
  bool Show(const KeyCombination* combination);
  const KeyCombination& GetCaptured() const { return m_captured; }

 private:
  bool OnKeyDown(u32 vk);
  bool PollPads();
  bool Capture(const KeyCombination& combination);

  plat::WindowHandle m_edit = nullptr;
  plat::WindowHandle m_timerWindow = nullptr;  // the edit's page, which holds the timer
  u32 m_permissions = 0;
  KeyCombination m_captured = UnassignedKey();
  bool m_ctrlHeld = false, m_shiftHeld = false, m_altHeld = false;
  JoystickDevice* m_pads = nullptr;
  bool m_focused = false;
};
