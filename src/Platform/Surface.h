// Drawing surfaces: plain memory in the display's pixel layout with a pitch
// rounded up to 4 bytes. A screen surface stands for the screen: whatever is
// drawn or flipped onto it is handed to the System's present driver. A
// surface can be lost (tests make it so) until it is restored.
#pragma once
#include <cstdint>
#include <vector>

#include "LibApp/Types.h"
#include "Platform/Display.h"
#include "Platform/Handles.h"

namespace plat {

// Logical size of the screen a screen surface stands for.
constexpr i32 kScreenWidth = 800;
constexpr i32 kScreenHeight = 600;

enum class SurfaceResult : u8 {
  Ok,
  Lost,         // restore it and try again
  Busy,         // locked
  BadRect,      // a rectangle outside the surface, or empty
  BadArgument,  // a null pointer, another layout, nothing to flip
  NotLocked,
  NoColorKey,   // a keyed copy from a surface without a key
  NoMemory,
  Failed,       // a restore that did not work
};

class Surface;

// A device context on a surface: its bits stay locked until the context is
// released. Debug text and GDI-style copies draw through it.
struct SurfaceDC {
  Surface* surface;
  u8* bits;
  i32 pitch;
  i32 width;
  i32 height;
  PixelLayout layout;
};

class Surface {
 public:
  // An off-screen surface in the display's layout (reference count 1); null
  // for a size of 0 or beyond 32768, or without memory. systemMemory is only
  // remembered.
  static Surface* Create(i32 width, i32 height, bool systemMemory);
  // The screen; with a back buffer the two are flipped.
  static Surface* CreateScreen(bool backBuffer);

  u32 AddRef() { return ++refs_; }
  u32 Release();

  // Bits point at the rectangle's top-left (whole surface for null); a
  // rectangle reaching outside the surface is refused.
  SurfaceResult Lock(const Rect* rect, u8** bits, i32* pitch);
  SurfaceResult Unlock();
  // dst null: the whole surface. A screen surface clipped to a window takes
  // screen coordinates and is clipped to the window's client area.
  SurfaceResult Fill(const Rect* dst, u32 pixel);
  // Copy, stretched nearest-neighbour when the sizes differ; keyed skips the
  // source's colour key.
  SurfaceResult Copy(const Rect* dst, Surface* src, const Rect* srcRect, bool keyed);
  // A screen with a back buffer shows the back buffer.
  SurfaceResult Flip();
  SurfaceResult Restore();
  bool IsLost() const { return lost_; }
  // null removes the key.
  void SetColorKey(const u32* key);
  // Copies onto this (screen) surface land in the window's client area.
  void ClipToWindow(WindowHandle window) { window_ = window; }
  // The back buffer of a screen, with a reference added; null without one.
  Surface* BackBuffer();
  SurfaceResult GetDC(SurfaceDC** out);
  SurfaceResult ReleaseDC(SurfaceDC* dc);

  i32 Width() const { return width_; }
  i32 Height() const { return height_; }
  i32 Pitch() const { return pitch_; }
  u32 BytesPerPixel() const { return bytes_; }
  PixelLayout Layout() const { return layout_; }
  bool IsScreen() const { return screen_; }
  bool IsBackBuffer() const { return front_ != nullptr; }
  bool HasBackBuffer() const { return back_ != nullptr; }
  bool IsSystemMemory() const { return systemMemory_; }
  bool IsLocked() const { return locks_ > 0; }

  // Fault injection for tests: the surface reports Lost until restored.
  void SetLost(bool lost) { lost_ = lost; }

 private:
  Surface() = default;
  ~Surface();
  static Surface* Make(i32 width, i32 height);
  void Present() const;

  u32 refs_ = 1;
  i32 width_ = 0;
  i32 height_ = 0;
  i32 pitch_ = 0;
  u32 bytes_ = 0;
  PixelLayout layout_ = PixelLayout::Bgrx32;
  std::vector<u8> bits_;
  bool screen_ = false;
  bool systemMemory_ = false;
  bool lost_ = false;
  int locks_ = 0;
  bool hasKey_ = false;
  u32 key_ = 0;
  WindowHandle window_ = nullptr;
  Surface* back_ = nullptr;   // of a screen: its back buffer
  Surface* front_ = nullptr;  // of a back buffer: its screen (not counted)
};

// The layout new surfaces take (the installed System's display).
PixelLayout GetDisplayLayout();

// What the last screen image showed (headless: converted to 0x00RRGGBB).
const CapturedFrame& GetLastFrame();

}  // namespace plat
