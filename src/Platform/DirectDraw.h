// The drawing device in place of DirectDraw: surfaces are plain memory in the
// display's pixel format with a pitch rounded up to 4 bytes. The primary
// surface stands for the screen: whatever is drawn or flipped onto it is handed
// to the present sink (the window of the Desktop backend, the frame capture of
// the Headless one). Results are HRESULT-style codes with the values the
// program was written with.
#pragma once
#include <cstdint>
#include <vector>

#include "Platform/Types.h"

namespace plat {

using WindowHandle = void*;
using HRESULT = int32_t;

constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005);
constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057);
constexpr HRESULT E_INVALIDARG = DDERR_INVALIDPARAMS;
constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT DDERR_INVALIDRECT = static_cast<HRESULT>(0x88760096);
constexpr HRESULT DDERR_NOTFOUND = static_cast<HRESULT>(0x887600FF);
constexpr HRESULT DDERR_SURFACEBUSY = static_cast<HRESULT>(0x887601AE);
constexpr HRESULT DDERR_SURFACELOST = static_cast<HRESULT>(0x887601C2);
constexpr HRESULT DDERR_NOTLOCKED = static_cast<HRESULT>(0x88760248);
constexpr HRESULT DDERR_NOCOLORKEY = static_cast<HRESULT>(0x887600D7);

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

constexpr u32 DDBLT_COLORFILL = 0x400;
constexpr u32 DDBLT_KEYSRC = 0x8000;
constexpr u32 DDBLT_WAIT = 0x1000000;

constexpr u32 DDCKEY_SRCBLT = 0x8;
constexpr u32 DDFLIP_WAIT = 0x1;
constexpr u32 DDLOCK_WAIT = 0x1;

constexpr u32 DDSCL_FULLSCREEN = 0x1;
constexpr u32 DDSCL_ALLOWREBOOT = 0x2;
constexpr u32 DDSCL_NORMAL = 0x8;
constexpr u32 DDSCL_EXCLUSIVE = 0x10;

constexpr u32 DDPF_RGB = 0x40;

// Logical size of the screen the primary surface stands for.
constexpr i32 kScreenWidth = 800;
constexpr i32 kScreenHeight = 600;

// The pixel layouts a display can have.
enum class PixelLayout { Rgb565, Rgb555, Bgr24, Bgrx32 };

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

struct DDColorKey {
  u32 low;
  u32 high;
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

struct DDBltFx {
  u32 size;
  u32 fillColor;
};

class DDClipper {
 public:
  HRESULT SetHWnd(u32 flags, WindowHandle window);
  WindowHandle GetHWnd() const { return window_; }
  u32 AddRef() { return ++refs_; }
  u32 Release();

 private:
  friend class DirectDraw;
  DDClipper() = default;
  u32 refs_ = 1;
  WindowHandle window_ = nullptr;
};

class DDSurface;

// A device context on a surface: its bits stay locked until the context is
// released. Debug text and GDI-style copies draw through it.
struct SurfaceDC {
  DDSurface* surface;
  u8* bits;
  i32 pitch;
  i32 width;
  i32 height;
  PixelLayout layout;
};

class DDSurface {
 public:
  u32 AddRef() { return ++refs_; }
  u32 Release();

  // Bits point at the rectangle's top-left (whole surface for null); a
  // rectangle reaching outside the surface is refused.
  HRESULT Lock(const Rect* rect, u8** bits, i32* pitch, u32 flags);
  HRESULT Unlock(const Rect* rect);
  // Copy (nearest-neighbour stretch when the sizes differ, source colour key
  // with DDBLT_KEYSRC) or colour fill (DDBLT_COLORFILL with fx->fillColor).
  HRESULT Blt(const Rect* dst, DDSurface* src, const Rect* srcRect, u32 flags, const DDBltFx* fx);
  HRESULT Flip(DDSurface* target, u32 flags);
  HRESULT Restore();
  HRESULT IsLost() const { return lost_ ? DDERR_SURFACELOST : DD_OK; }
  HRESULT SetColorKey(u32 flags, const DDColorKey* key);
  HRESULT SetClipper(DDClipper* clipper);
  HRESULT GetPixelFormat(DDPixelFormat* format) const;
  HRESULT GetSurfaceDesc(DDSurfaceDesc* desc) const;
  HRESULT GetAttachedSurface(u32 caps, DDSurface** out);
  HRESULT GetDC(SurfaceDC** out);
  HRESULT ReleaseDC(SurfaceDC* dc);

  i32 Width() const { return width_; }
  i32 Height() const { return height_; }
  i32 Pitch() const { return pitch_; }
  u32 BytesPerPixel() const { return bytes_; }
  PixelLayout Layout() const { return layout_; }
  bool IsPrimary() const { return (caps_ & DDSCAPS_PRIMARYSURFACE) != 0; }
  bool IsLocked() const { return locks_ > 0; }

  // Fault injection for tests: the surface reports DDERR_SURFACELOST until
  // restored.
  void SetLost(bool lost) { lost_ = lost; }

 private:
  friend class DirectDraw;
  DDSurface() = default;
  ~DDSurface();
  bool ClipToScreen(Rect* dst, i32* originX, i32* originY) const;
  void Present() const;

  u32 refs_ = 1;
  i32 width_ = 0;
  i32 height_ = 0;
  i32 pitch_ = 0;
  u32 bytes_ = 0;
  u32 caps_ = 0;
  PixelLayout layout_ = PixelLayout::Bgrx32;
  std::vector<u8> bits_;
  bool lost_ = false;
  int locks_ = 0;
  bool hasKey_ = false;
  u32 key_ = 0;
  DDSurface* back_ = nullptr;   // flip chain: the attached back buffer of a primary
  DDSurface* front_ = nullptr;  // of a back buffer: its primary (not counted)
  DDClipper* clipper_ = nullptr;
};

class DirectDraw {
 public:
  u32 AddRef() { return ++refs_; }
  u32 Release();
  HRESULT CreateSurface(const DDSurfaceDesc* desc, DDSurface** out);
  HRESULT CreateClipper(u32 flags, DDClipper** out);
  HRESULT SetDisplayMode(u32 width, u32 height, u32 bitsPerPixel);
  HRESULT SetCooperativeLevel(WindowHandle window, u32 flags);
  HRESULT FlipToGDISurface();

  u32 CooperativeFlags() const { return coopFlags_; }

 private:
  friend HRESULT DirectDrawCreate(DirectDraw** out);
  DirectDraw() = default;
  u32 refs_ = 1;
  u32 coopFlags_ = DDSCL_NORMAL;
};

HRESULT DirectDrawCreate(DirectDraw** out);

// The display: its pixel layout (new surfaces take it), its depth in bits
// (16 for both 16-bit layouts) and the masks of a layout.
PixelLayout GetDisplayLayout();
void SetDisplayLayout(PixelLayout layout);
u32 LayoutBits(PixelLayout layout);
u32 LayoutBytes(PixelLayout layout);
void LayoutMasks(PixelLayout layout, u32* red, u32* green, u32* blue);
// 0x00RRGGBB of a pixel value of the layout (channels widened by replicating
// their high bits).
u32 PixelToRgb(PixelLayout layout, u32 pixel);

// Debug option: extra bytes (rounded up to 4) added to every pitch, so no code
// can get away with assuming pitch = width x bytes. KELMAR_PITCH_PAD sets it
// at start.
void SetPitchPadding(u32 bytes);
u32 GetPitchPadding();

// Fault injection: Restore fails while this is set.
void SetRestoreFailure(bool fail);
// Number of successful restores since start (tests read it).
u32 GetRestoreCount();

// What the screen shows: the primary surface after every draw or flip onto it.
struct ScreenImage {
  i32 width = 0;
  i32 height = 0;
  PixelLayout layout = PixelLayout::Bgrx32;
  i32 pitch = 0;
  const u8* bits = nullptr;
};
using PresentSink = void (*)(const ScreenImage& image, void* context);
void SetPresentSink(PresentSink sink, void* context);
// Screen origin of the window's client area (windowed blits onto the primary
// surface are in screen coordinates and clipped to the client area).
using ClientOriginQuery = bool (*)(WindowHandle window, i32* x, i32* y);
void SetClientOriginQuery(ClientOriginQuery query);

// The last screen image, converted to 0x00RRGGBB (headless only), and how
// many were shown.
struct CapturedFrame {
  i32 width = 0;
  i32 height = 0;
  std::vector<u32> rgb;
  u32 serial = 0;
};
const CapturedFrame& GetLastFrame();

}  // namespace plat
