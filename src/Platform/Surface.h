// Drawing surfaces: plain memory in the display's pixel layout with a pitch
// rounded up to 4 bytes. A screen surface stands for the screen: whatever is
// drawn or flipped onto it is handed to the System's present driver. A
// surface can be lost (tests make it so) until it is restored.
#pragma once
#include <cstdint>
#include <vector>

#include "Platform/Display.h"
#include "Platform/Handles.h"

namespace plat {

// A rectangle of pixels, right and bottom exclusive.
struct PixelRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// Logical size of the screen a screen surface stands for.
constexpr int32_t kScreenWidth = 800;
constexpr int32_t kScreenHeight = 600;

enum class SurfaceResult : uint8_t {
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
  uint8_t* bits;
  int32_t pitch;
  int32_t width;
  int32_t height;
  PixelLayout layout;
};

class Surface {
 public:
  // An off-screen surface in the display's layout (reference count 1); null
  // for a size of 0 or beyond 32768, or without memory. systemMemory is only
  // remembered.
  static Surface* Create(int32_t width, int32_t height, bool systemMemory);
  // The screen; with a back buffer the two are flipped.
  static Surface* CreateScreen(bool backBuffer);

  uint32_t AddRef() { return ++refs_; }
  uint32_t Release();

  // Bits point at the rectangle's top-left (whole surface for null); a
  // rectangle reaching outside the surface is refused.
  SurfaceResult Lock(const PixelRect* rect, uint8_t** bits, int32_t* pitch);
  SurfaceResult Unlock();
  // dst null: the whole surface. A screen surface clipped to a window takes
  // screen coordinates and is clipped to the window's client area.
  SurfaceResult Fill(const PixelRect* dst, uint32_t pixel);
  // Copy, stretched nearest-neighbour when the sizes differ; keyed skips the
  // source's colour key.
  SurfaceResult Copy(const PixelRect* dst, Surface* src, const PixelRect* srcRect, bool keyed);
  // A screen with a back buffer shows the back buffer.
  SurfaceResult Flip();
  SurfaceResult Restore();
  bool IsLost() const { return lost_; }
  // null removes the key.
  void SetColorKey(const uint32_t* key);
  // Copies onto this (screen) surface land in the window's client area.
  void ClipToWindow(WindowHandle window) { window_ = window; }
  // The back buffer of a screen, with a reference added; null without one.
  Surface* BackBuffer();
  SurfaceResult GetDC(SurfaceDC** out);
  SurfaceResult ReleaseDC(SurfaceDC* dc);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t Pitch() const { return pitch_; }
  uint32_t BytesPerPixel() const { return bytes_; }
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
  static Surface* Make(int32_t width, int32_t height);
  void Present() const;

  uint32_t refs_ = 1;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t pitch_ = 0;
  uint32_t bytes_ = 0;
  PixelLayout layout_ = PixelLayout::Bgrx32;
  std::vector<uint8_t> bits_;
  bool screen_ = false;
  bool systemMemory_ = false;
  bool lost_ = false;
  int locks_ = 0;
  bool hasKey_ = false;
  uint32_t key_ = 0;
  WindowHandle window_ = nullptr;
  Surface* back_ = nullptr;   // of a screen: its back buffer
  Surface* front_ = nullptr;  // of a back buffer: its screen (not counted)
};

// The layout new surfaces take (the installed System's display).
PixelLayout GetDisplayLayout();

// What the last screen image showed (headless: converted to 0x00RRGGBB).
const CapturedFrame& GetLastFrame();

}  // namespace plat
