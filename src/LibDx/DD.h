// The drawing device of the live LibDx context, the display's channel
// layout, colour conversion and the message box every subsystem uses.
#pragma once
#include "LibApp/Types.h"
#include "Platform/MessageBox.h"
#include "Platform/Surface.h"

// Results and descriptions in the form the drawing interfaces give them: the
// HRESULT of a failed call (for CDD::ResultCheck and the callers that return
// it), the surface capabilities, the blit flags, the cooperative levels.
using HRESULT = i32;
constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT DDERR_SURFACELOST = static_cast<HRESULT>(0x887601C2);

constexpr u32 DDSD_CAPS = 0x1;
constexpr u32 DDSD_HEIGHT = 0x2;
constexpr u32 DDSD_WIDTH = 0x4;
constexpr u32 DDSD_PITCH = 0x8;
constexpr u32 DDSD_BACKBUFFERCOUNT = 0x20;
constexpr u32 DDSD_PIXELFORMAT = 0x1000;

constexpr u32 DDSCAPS_BACKBUFFER = 0x4;
constexpr u32 DDSCAPS_COMPLEX = 0x8;
constexpr u32 DDSCAPS_FLIP = 0x10;
constexpr u32 DDSCAPS_FRONTBUFFER = 0x20;
constexpr u32 DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr u32 DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr u32 DDSCAPS_SYSTEMMEMORY = 0x800;

constexpr u32 DDBLT_KEYSRC = 0x8000;
constexpr u32 DDBLT_WAIT = 0x1000000;

constexpr u32 DDSCL_FULLSCREEN = 0x1;
constexpr u32 DDSCL_ALLOWREBOOT = 0x2;
constexpr u32 DDSCL_NORMAL = 0x8;
constexpr u32 DDSCL_EXCLUSIVE = 0x10;

constexpr u32 DDPF_RGB = 0x40;

struct DDPixelFormat {  // 32 bytes
  u32 size;
  u32 flags;
  u32 fourCC;
  u32 rgbBitCount;
  u32 redMask;
  u32 greenMask;
  u32 blueMask;
  u32 alphaMask;
};

struct DDSurfaceDesc {
  u32 size;
  u32 flags;
  u32 height;
  u32 width;
  i32 pitch;
  u32 backBufferCount;
  u32 caps;
  DDPixelFormat pixelFormat;
};

// The HRESULT a surface result is reported as.
HRESULT SurfaceHresult(plat::SurfaceResult result);

// Channel layout of the display, filled once at start-up from the primary
// surface (CDDS::SetupDisplayFormat) and read by every blitter and filter
// once per call. It lives in the LibDx context (LibDx/LibDxContext.h).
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
DisplayFormatInfo& DisplayFormat();

// A COLORREF: red in the low byte, then green, then blue.
constexpr u32 RGB(u32 r, u32 g, u32 b) { return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16; }

class CDD {
 public:
  CDD();
  virtual ~CDD();

  // Creates the device; the window is not used. The device has no state of
  // its own here: surfaces are plain memory and the window layer shows them.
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
  static HRESULT ResultCheck(HRESULT result);
  // printf-style box: flips to the GDI surface, formats (cut at 1,023
  // characters), traces at level 0 and shows the box.
  static int MsgBox(plat::WindowHandle owner, u32 type, const char* caption, const char* format, ...)
      __attribute__((format(printf, 4, 5)));

  static bool HasDevice();
  static u32 GetUserCount();
  // The primary surface (written by CDDS::CreatePrimarySurface).
  static plat::Surface* GetPrimary();
  static void SetPrimary(plat::Surface* primary);
};
