#include "LibDx/DD.h"

#include <cstdarg>
#include <cstdio>

#include "LibApp/Trace.h"
#include "LibDx/LibDxContext.h"
#include "Platform/Debug.h"
#include "Platform/Window.h"

namespace {

LibDxContext::Device& Dev() { return LibDx().device; }

}  // namespace

HRESULT SurfaceHresult(plat::SurfaceResult result) {
  switch (result) {
    case plat::SurfaceResult::Ok: return DD_OK;
    case plat::SurfaceResult::Lost: return DDERR_SURFACELOST;
    case plat::SurfaceResult::BadArgument:
    case plat::SurfaceResult::BadRect: return E_INVALIDARG;
    case plat::SurfaceResult::NoMemory: return DDERR_OUTOFMEMORY;
    default: return DDERR_GENERIC;
  }
}

CDD::CDD() { ++Dev().users; }

CDD::~CDD() {
  if (Dev().users == 0) return;
  if (--Dev().users == 0) ReleaseDevice();
}

// A second call replaces the old device.
bool CDD::Init(plat::WindowHandle) {
  ReleaseDevice();
  Dev().exists = true;
  return true;
}

void CDD::ReleaseDevice() { Dev().exists = false; }

// The display keeps its mode: full screen is the desktop's own size with the
// frame scaled by the window layer.
bool CDD::SetDisplayMode(u32 width, u32 height, u32 bitsPerPixel) {
  const bool valid = width != 0 && height != 0 && (bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32);
  if (!Dev().exists || !valid) {
    plat::DebugOutput("CDD::SetDisplayMode()\n");
    ResultCheck(Dev().exists ? E_INVALIDARG : DDERR_GENERIC);
    return false;
  }
  return true;
}

// Exclusive use of the screen is the window layer's full-screen style here.
bool CDD::SetCooperativeLevel(plat::WindowHandle, u32) {
  if (!Dev().exists) {
    plat::DebugOutput("CDD::SetCooperativeLevel()\n");
    ResultCheck(DDERR_GENERIC);
    return false;
  }
  return true;
}

u32 CDD::RgbToPixel(u32 colorref) {
  const u32 r = colorref & 0xFF, g = (colorref >> 8) & 0xFF, b = (colorref >> 16) & 0xFF;
  const DisplayFormatInfo& f = DisplayFormat();
  return (r >> f.redReduce) << f.redPos | (g >> f.greenReduce) << f.greenPos | (b >> f.blueReduce) << f.bluePos;
}

// Boxes and menus are toolkit windows of their own; what the toolkit draws
// over the game's window (its menu bar) is brought in front of the picture.
bool CDD::FlipGDI() {
  if (!Dev().exists) return true;
  plat::FlipToDesktopSurface();
  return true;
}

HRESULT CDD::ResultCheck(HRESULT result) { return result; }

int CDD::MsgBox(plat::WindowHandle owner, u32 type, const char* caption, const char* format, ...) {
  if (Dev().exists) FlipGDI();
  // The formatter's own limit is 1,024 bytes with the terminator.
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, 1024, format, args);
  va_end(args);
  SrcPos pos{"CDD::MsgBox", 0};
  Trace(&pos, 0, "%s", text);
  return plat::ShowMessageBox(owner, text, caption, type);
}

bool CDD::HasDevice() { return Dev().exists; }
u32 CDD::GetUserCount() { return Dev().users; }
plat::Surface* CDD::GetPrimary() { return Dev().primary; }
void CDD::SetPrimary(plat::Surface* primary) { Dev().primary = primary; }
