#include "Platform/GamePad.h"

#include "Platform/DialogWindow.h"
#include "Platform/ModalDialog.h"
#include "Platform/SystemState.h"

namespace plat {

PadSystem& GetPadSystem() { return Sys().Pads(); }

void SetPadForegroundQuery(PadForegroundQuery query) { Sys().Internal().padForegroundQuery = query; }

bool IsPadWindowForeground(WindowHandle window) {
  // A dialog window is in front while it is the modal dialog on top.
  if (IsDialogWindow(window)) return GetTopModalDialog() == window;
  PadForegroundQuery query = Sys().Internal().padForegroundQuery;
  return query ? query(window) : true;
}

}  // namespace plat
