// Owner-drawn buttons of the dialog windows: the program's painter draws
// them into a surface of the button's size, which the driver shows.
#include "Platform/DialogWindow.h"
#include "Platform/SystemState.h"

namespace plat {
namespace {

DialogWindow* FindOwnerDrawn(WindowHandle handle) {
  DialogWindow* w = FindDialogRecord(handle, DialogKind::Button);
  return w && w->ownerDrawn ? w : nullptr;
}

}  // namespace

bool SetOwnerDrawPainter(WindowHandle button, OwnerDrawPainter painter) {
  DialogWindow* w = FindOwnerDrawn(button);
  if (!w) return false;
  w->painter = std::move(painter);
  ++w->redraws;
  Sys().Dialog().Update(*w, DialogChange::Redraw);
  return true;
}

bool RedrawDialogControl(WindowHandle control) {
  DialogWindow* w = FindOwnerDrawn(control);
  if (!w) return false;
  ++w->redraws;
  Sys().Dialog().Update(*w, DialogChange::Redraw);
  return true;
}

Surface* PaintOwnerDrawnButton(WindowHandle button, const OwnerDrawState& state) {
  DialogWindow* w = FindOwnerDrawn(button);
  if (!w || !w->painter) return nullptr;
  Surface* surface = Surface::Create(w->rect.right - w->rect.left, w->rect.bottom - w->rect.top, true);
  if (!surface) return nullptr;
  SurfaceDC* dc = nullptr;
  if (surface->GetDC(&dc) != SurfaceResult::Ok) {
    surface->Release();
    return nullptr;
  }
  // The painter may change what it paints from: keep a copy for this call.
  const OwnerDrawPainter painter = w->painter;
  painter(dc, state);
  surface->ReleaseDC(dc);
  return surface;
}

}  // namespace plat
