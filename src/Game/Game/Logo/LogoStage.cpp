/*
 * Builds a fixed picture from display objects: a dark background plane, two figures with an alpha
 * shape worked out pixel by pixel, and a panel over them. ShowLogoStage needs a live object
 * manager, fills the plane first and then calls MakeFigure once per figure. A plane, figure or
 * panel that cannot be made ends the build with false.
 */
#include "Game/Game/Logo/LogoStage.h"

#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AdvObject/AdvObjectScriptBg.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/BgControl/BG.h"
#include "LibApp/Trace.h"

namespace {

// A figure: a head and a body as an alpha shape over one colour.
bool MakeFigure(CManager* manager, u32 id, i32 x, u32 colour) {
  CObject* o = manager->CreateObject(id, id, LayerFlags(2, 2) | CObject::kFlagReuse, "figure");
  if (!o) return false;
  o->SetSize(240, 480);
  o->SetImageId(1);
  if (!o->UpdateImage()) return false;
  CDDS* f = o->GetPictureFrame(0);
  if (!f || !f->GetAlpha()) return false;
  f->ClsColor(colour, nullptr);
  u8* a = f->GetAlpha();
  const i32 pitch = static_cast<i32>(f->GetAlphaPitch());
  for (i32 y = 0; y < 480; ++y)
    for (i32 px = 0; px < 240; ++px) {
      // The head is a disc of radius 60 round (120, 90). The body starts at y 160 with a half
      // width of 40, so columns 80 to 159, and gains one column a side every three rows; at y 400
      // the half width is 120 and the body fills the picture.
      const i32 hx = px - 120, hy = y - 90;
      const bool head = hx * hx + hy * hy < 60 * 60;
      const i32 half = 40 + (y - 160) / 3;
      const bool body = y >= 160 && px >= 120 - half && px < 120 + half;
      a[y * pitch + px] = head || body ? 255 : 0;
    }
  o->SetAnchor(CObject::kAnchorXCentre | CObject::kAnchorYBottom);
  o->SetPosition(x, 600);
  o->Invalidate(nullptr);
  return true;
}

}  // namespace

bool ShowLogoStage() {
  if (!HasObjectManager()) return false;
  CManager* manager = GetObjectManager();
  // The background: an empty plane filled with a dark colour.
  if (!SetFirstBgObject(manager, kBgModeEmpty, (600u << 16) | 800)) return false;
  CDDS* bg = BgGetPlaneSurface(1, 0);
  if (!bg) return false;
  bg->ClsColor(0x00402020, nullptr);
  BgInvalidatePlane(1);
  if (!MakeFigure(manager, 11, 140, 0x00C0D0E0) || !MakeFigure(manager, 12, 660, 0x00A0C0F0)) {
    TRACE_ERROR();
    return false;
  }
  // A light panel in the middle, above the figures.
  CObject* panel = manager->CreateObject(20, 0, LayerFlags(3, 2) | CObject::kFlagReuse, "panel");
  if (!panel) return false;
  panel->SetSize(300, 100);
  panel->SetImageId(0);
  if (!panel->UpdateImage() || !panel->GetPictureFrame(0)) return false;
  panel->GetPictureFrame(0)->ClsColor(0x00E0D0C0, nullptr);
  panel->SetPosition(250, 250);
  panel->Invalidate(nullptr);
  // The right figure is looked up again by its id, as MakeFigure returns no pointer.
  if (CObject* right = manager->FindObject(12)) right->SetOpacity(200);
  return true;
}
