// The drawing device shared by the whole process, the display's channel
// layout, colour conversion and the message box every subsystem uses.
#pragma once
#include "LibApp/Types.h"
#include "Platform/DirectDraw.h"
#include "Platform/MessageBox.h"

// Channel layout of the display, filled once at start-up from the primary
// surface (CDDS::SetupDisplayFormat) and read by every blitter and filter.
struct DisplayFormatInfo {
  u8 redPos;  // index of the lowest set bit of the channel's mask
  u8 greenPos;
  u8 bluePos;
  u8 redMax;  // mask >> position, kept in 8 bits (31, 63 or 255)
  u8 greenMax;
  u8 blueMax;
  u8 redReduce;  // right shift of an 8-bit value; only for 16-bit displays
  u8 greenReduce;
  u8 blueReduce;
};
extern DisplayFormatInfo DisplayFormat;

// A COLORREF: red in the low byte, then green, then blue.
constexpr u32 RGB(u32 r, u32 g, u32 b) { return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16; }

class CDD {
 public:
  CDD();
  virtual ~CDD();

  // Creates the device; the window is not used.
  static bool Init(plat::WindowHandle window);
  // Releases the device; nothing when there is none.
  static void ReleaseDevice();
  static bool SetDisplayMode(u32 width, u32 height, u32 bitsPerPixel);
  static bool SetCooperativeLevel(plat::WindowHandle window, u32 flags);
  // (r >> reduce) << pos per channel; low bits are dropped, never rounded.
  static u32 RgbToPixel(u32 colorref);
  // 1 at once when there is no device.
  static bool FlipGDI();
  // Called with every failed device result; does nothing else.
  static plat::HRESULT ResultCheck(plat::HRESULT result);
  // printf-style box: flips to the GDI surface, formats (cut at 1,023
  // characters), traces at level 0 and shows the box.
  static int MsgBox(plat::WindowHandle owner, u32 type, const char* caption, const char* format, ...)
      __attribute__((format(printf, 4, 5)));

  static plat::DirectDraw* GetDevice();
  static u32 GetUserCount();
  // The primary surface (written by CDDS::CreatePrimarySurface).
  static plat::DDSurface* GetPrimary();
  static void SetPrimary(plat::DDSurface* primary);
};
