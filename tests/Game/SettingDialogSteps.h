// The steps and look-ups the settings dialog's tests script it with.
#pragma once
#include <functional>
#include <string>
#include <utility>

#include "LibApp/Types.h"
#include "Platform/DialogWindow.h"
#include "Platform/ModalDialog.h"

namespace setting_steps {

using plat::DialogStep;
using Kind = DialogStep::Kind;

inline DialogStep Page(i32 id) { return {Kind::SelectPage, id, 0, {}}; }
inline DialogStep Check(i32 id, bool on) { return {Kind::Check, id, on ? 1 : 0, {}}; }
inline DialogStep Slide(i32 id, i32 position) { return {Kind::Slide, id, position, {}}; }
inline DialogStep Press(i32 id) { return {Kind::Press, id, 0, {}}; }
inline DialogStep Call(std::function<void(plat::WindowHandle)> call) { return {Kind::Call, 0, 0, std::move(call)}; }

// A control of the dialog or its shown page.
inline const plat::DialogWindow* Control(plat::WindowHandle dialog, i32 id) {
  return plat::GetDialogWindow(plat::FindDialogControl(dialog, id));
}

inline std::string TextOf(plat::WindowHandle dialog, i32 id) {
  const plat::DialogWindow* w = Control(dialog, id);
  return w ? w->text : "(missing)";
}

}  // namespace setting_steps
