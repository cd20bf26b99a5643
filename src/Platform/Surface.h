// Drawing surfaces: plain memory in the display's pixel layout with a pitch
// rounded up to 4 bytes. A screen surface stands for the screen: whatever is
// drawn or flipped onto it is handed to the System's present driver. A
// surface can be lost (tests make it so) until it is restored.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "Platform/Display.h"
#include "Platform/Handles.h"
#include "Platform/LargeBlock.h"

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
  // The pen of the line drawing (SurfaceDraw.h) and its current position.
  uint32_t penColour = 0;  // COLORREF 0x00BBGGRR
  uint8_t penStyle = 0;    // SurfacePenStyle
  uint32_t penPhase = 0;   // where a dotted pen's pattern stands
  int32_t penX = 0;
  int32_t penY = 0;
};

class Surface {
 public:
  // An off-screen surface in the display's layout (reference count 1); null
  // for a size of 0 or beyond 32768, or without memory. systemMemory is only
  // remembered.
  static Surface* Create(int32_t width, int32_t height, bool systemMemory);
  // The screen; with a back buffer the two are flipped.
  static Surface* CreateScreen(bool backBuffer);

  uint32_t AddRef() { return ++m_refs; }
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
  bool IsLost() const { return m_lost; }
  // null removes the key.
  void SetColorKey(const uint32_t* key);
  // Copies onto this (screen) surface land in the window's client area.
  void ClipToWindow(WindowHandle window) { m_window = window; }
  // The back buffer of a screen, with a reference added; null without one.
  Surface* BackBuffer();
  SurfaceResult GetDC(SurfaceDC** out);
  SurfaceResult ReleaseDC(SurfaceDC* dc);

  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height; }
  int32_t Pitch() const { return m_pitch; }
  uint32_t BytesPerPixel() const { return m_bytes; }
  PixelLayout Layout() const { return m_layout; }
  bool IsScreen() const { return m_screen; }
  bool IsBackBuffer() const { return m_front != nullptr; }
  bool HasBackBuffer() const { return m_back != nullptr; }
  bool IsSystemMemory() const { return m_systemMemory; }
  bool IsLocked() const { return m_locks > 0; }

  // Fault injection for tests: the surface reports Lost until restored.
  void SetLost(bool lost) { m_lost = lost; }

 private:
  Surface() = default;
  ~Surface();
  static Surface* Make(int32_t width, int32_t height);
  // changed: the part drawn (null: all of it).
  void Present(const PixelRect* changed = nullptr) const;

  uint32_t m_refs = 1;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_pitch = 0;
  uint32_t m_bytes = 0;
  PixelLayout m_layout = PixelLayout::Bgrx32;
  // The pixels start zeroed (calloc's or the kernel's pages), so making a
  // surface costs no pass over them; they start on a cache line, so rows
  // whose pitch is a multiple of 64 bytes split no aligned vector access
  // across two lines.
  struct ZeroedAllocator : LargeBlockAllocator<uint8_t> {
    template <class U>
    struct rebind {
      static_assert(std::is_same_v<U, uint8_t>);
      using other = ZeroedAllocator;
    };
    // Value-initialising an element does nothing: the block is zero already.
    void construct(uint8_t*) noexcept {}
    template <class... Args>
    void construct(uint8_t* p, Args&&... args) {
      *p = uint8_t(args...);
    }
    bool operator==(const ZeroedAllocator&) const { return true; }
  };
  std::vector<uint8_t, ZeroedAllocator> m_bits;
  bool m_screen = false;
  bool m_systemMemory = false;
  bool m_lost = false;
  int m_locks = 0;
  bool m_hasKey = false;
  uint32_t m_key = 0;
  WindowHandle m_window = nullptr;
  mutable bool m_presentedWhole = false;
  Surface* m_back = nullptr;   // of a screen: its back buffer
  Surface* m_front = nullptr;  // of a back buffer: its screen (not counted)
};

// The layout new surfaces take (the installed System's display).
PixelLayout GetDisplayLayout();

// What the last screen image showed (headless: converted to 0x00RRGGBB).
const CapturedFrame& GetLastFrame();

}  // namespace plat
