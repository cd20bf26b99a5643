/*
 * Turns key presses and pad input into one captured key combination and shows its name in an edit
 * control. Attach binds the edit and, when pads are given, starts a timer on its parent window.
 * HandleEvent then sends the edit's key presses to OnKeyDown and the timer's ticks to PollPads,
 * and both end in Capture, which stores the combination and writes the text. The modifier flags
 * live from one event to the next, so key releases must reach HandleEvent as well.
 */
#include "Game/SystemOption/KeyEditBox.h"

#include <string>

#include "LibApp/Trace.h"
#include "LibGame/JoystickDevice.h"
#include "Platform/DialogWindow.h"
#include "Platform/VirtualKey.h"

bool KeyEditBox::Attach(plat::WindowHandle edit, u32 modifierPermissions, JoystickDevice* pads) {
  Detach();
  const plat::DialogWindow* w = plat::GetDialogWindow(edit);
  if (!w || w->kind != plat::DialogKind::Edit) {
    TRACE_ERROR();
    return false;
  }
  m_edit = edit;
  m_permissions = modifierPermissions;
  m_pads = pads;
  m_focused = w->focused;
  m_ctrlHeld = m_shiftHeld = m_altHeld = false;
  if (pads) {
    m_timerWindow = plat::GetParentWindow(edit);
    if (!plat::SetDialogTimer(m_timerWindow, kKeyEditPadTimer, kKeyEditPadTickMs)) {
      TRACE_ERROR();
      // Without the window, timer events are ignored and Detach has nothing to kill; key capture
      // still works, only pad input is lost.
      m_timerWindow = nullptr;
    }
  }
  return true;
}

// The captured combination is left alone, so GetCaptured still answers after a detach.
void KeyEditBox::Detach() {
  if (m_timerWindow) plat::KillDialogTimer(m_timerWindow, kKeyEditPadTimer);
  m_timerWindow = nullptr;
  m_edit = nullptr;
  m_pads = nullptr;
  m_focused = false;
}

// A combination that can't be named is refused, and the previous one stays, text included.
bool KeyEditBox::Capture(const KeyCombination& combination) {
  std::string name;
  if (!KeyAssignInfo::FormatKey(&name, &combination)) return false;
  m_captured = combination;
  plat::SetDialogItemText(m_edit, name.c_str());
  return true;
}

bool KeyEditBox::Show(const KeyCombination* combination) {
  if (!combination) {
    TRACE_ERROR();
    return false;
  }
  // A part without a name still shows, as its code.
  std::string name;
  KeyAssignInfo::FormatKey(&name, combination);
  m_captured = *combination;
  plat::SetDialogItemText(m_edit, name.c_str());
  return true;
}

bool KeyEditBox::OnKeyDown(u32 vk) {
  switch (vk) {
    case plat::VK_SHIFT: m_shiftHeld = m_shiftHeld || (m_permissions & kKeyEditShift); break;
    case plat::VK_CONTROL: m_ctrlHeld = m_ctrlHeld || (m_permissions & kKeyEditCtrl); break;
    case plat::VK_MENU: m_altHeld = m_altHeld || (m_permissions & kKeyEditAlt); break;
    default: break;
  }
  // A modifier pressed by itself is captured bare: Ctrl then A first captures Ctrl alone, then
  // Ctrl+A if Ctrl is permitted, else plain A.
  const bool modifier = vk == plat::VK_SHIFT || vk == plat::VK_CONTROL || vk == plat::VK_MENU;
  const KeyCombination combination =
      modifier ? MakeKeyCombination(0, vk) : MakeKeyCombination(0, vk, m_ctrlHeld, m_shiftHeld, m_altHeld);
  return Capture(combination);
}

bool KeyEditBox::PollPads() {
  if (!m_pads) return false;
  for (u32 pad = 0; pad < kKeyEditPadCount; ++pad) {
    JoystickDevice& device = m_pads[pad];
    if (!device.IsAttached()) continue;
    u8 state[kPadCodes] = {};
    if (!device.Poll(state)) continue;
    for (u32 code = 0; code < kPadCodes; ++code) {
      // The high bit marks a held input. The device is stored as pad + 1, since 0 is the keyboard:
      // pad 0 becomes device 1.
      if (!(state[code] & 0x80)) continue;
      // Only the first pad with something held counts in one tick.
      const KeyCombination combination = MakeKeyCombination(pad + 1, code);
      // A button kept down over many ticks is reported as one change only.
      if (combination.key == m_captured.key) return false;
      return Capture(combination);
    }
  }
  return false;
}

bool KeyEditBox::HandleEvent(const plat::DialogEvent& event, bool* textChanged) {
  bool changed = false;
  bool mine = false;
  using Kind = plat::DialogEventKind;
  if (m_edit && event.control == m_edit) {
    mine = true;
    switch (event.kind) {
      // A held key's repeats capture nothing new.
      case Kind::KeyDown:
        if (!event.repeat) changed = OnKeyDown(static_cast<u32>(event.value));
        break;
      case Kind::KeyUp:
        if (event.value == plat::VK_SHIFT) m_shiftHeld = false;
        if (event.value == plat::VK_CONTROL) m_ctrlHeld = false;
        if (event.value == plat::VK_MENU) m_altHeld = false;
        break;
      case Kind::Focus: m_focused = event.value != 0; break;
      default: mine = false; break;
    }
  } else if (m_timerWindow && event.kind == Kind::Timer && event.control == m_timerWindow &&
             event.value == static_cast<i32>(kKeyEditPadTimer)) {
    mine = true;
    // Ticks are swallowed without the focus too, but the pads are not read then.
    if (m_focused) changed = PollPads();
  }
  if (textChanged) *textChanged = changed;
  return mine;
}
