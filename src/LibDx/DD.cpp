#include "LibDx/DD.h"

#include <cstdarg>
#include <cstdio>

#include "LibApp/Trace.h"
#include "Platform/Debug.h"

DisplayFormatInfo DisplayFormat = {};

namespace {

struct DeviceState {
  plat::DirectDraw* device = nullptr;
  u32 users = 0;
  plat::DDSurface* primary = nullptr;
};

DeviceState g_dd;

}  // namespace

CDD::CDD() { ++g_dd.users; }

CDD::~CDD() {
  if (g_dd.users == 0) return;
  if (--g_dd.users == 0) ReleaseDevice();
}

bool CDD::Init(plat::WindowHandle) {
  // A second call replaces the old device.
  ReleaseDevice();
  plat::DirectDraw* device = nullptr;
  plat::HRESULT hr = plat::DirectDrawCreate(&device);
  if (hr != plat::DD_OK) {
    plat::DebugOutput("CDD::Init( DirectDrawCreate )\n");
    ResultCheck(hr);
    return false;
  }
  g_dd.device = device;
  return true;
}

void CDD::ReleaseDevice() {
  if (!g_dd.device) return;
  g_dd.device->Release();
  g_dd.device = nullptr;
}

bool CDD::SetDisplayMode(u32 width, u32 height, u32 bitsPerPixel) {
  plat::HRESULT hr = g_dd.device ? g_dd.device->SetDisplayMode(width, height, bitsPerPixel) : plat::DDERR_GENERIC;
  if (hr != plat::DD_OK) {
    plat::DebugOutput("CDD::SetDisplayMode()\n");
    ResultCheck(hr);
    return false;
  }
  return true;
}

bool CDD::SetCooperativeLevel(plat::WindowHandle window, u32 flags) {
  plat::HRESULT hr = g_dd.device ? g_dd.device->SetCooperativeLevel(window, flags) : plat::DDERR_GENERIC;
  if (hr != plat::DD_OK) {
    plat::DebugOutput("CDD::SetCooperativeLevel()\n");
    ResultCheck(hr);
    return false;
  }
  return true;
}

u32 CDD::RgbToPixel(u32 colorref) {
  const u32 r = colorref & 0xFF, g = (colorref >> 8) & 0xFF, b = (colorref >> 16) & 0xFF;
  const DisplayFormatInfo& f = DisplayFormat;
  return (r >> f.redReduce) << f.redPos | (g >> f.greenReduce) << f.greenPos | (b >> f.blueReduce) << f.bluePos;
}

bool CDD::FlipGDI() {
  if (!g_dd.device) return true;
  plat::HRESULT hr = g_dd.device->FlipToGDISurface();
  if (hr != plat::DD_OK) {
    plat::DebugOutput("CDD::FlipGDI()\n");
    ResultCheck(hr);
    return false;
  }
  return true;
}

plat::HRESULT CDD::ResultCheck(plat::HRESULT result) { return result; }

int CDD::MsgBox(plat::WindowHandle owner, u32 type, const char* caption, const char* format, ...) {
  if (g_dd.device) g_dd.device->FlipToGDISurface();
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

plat::DirectDraw* CDD::GetDevice() { return g_dd.device; }
u32 CDD::GetUserCount() { return g_dd.users; }
plat::DDSurface* CDD::GetPrimary() { return g_dd.primary; }
void CDD::SetPrimary(plat::DDSurface* primary) { g_dd.primary = primary; }
