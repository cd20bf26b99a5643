/*
 * Keeps pixel surfaces in memory in the display's pixel layout and shows screen surfaces through
 * the system's presenter. Fill and Copy resolve their destination through Target, which yields the
 * full rectangle and its visible part, and write only that part. Lock, and GetDC built on it, hand
 * out raw pixels and count the holders; Fill, Copy and Flip are refused while that count is above
 * zero. Drawing on a screen surface ends in Present, as does its last Unlock, while Flip swaps the
 * pixels of screen and back buffer first.
 */
#include "Platform/Surface.h"

#include "Platform/System.h"
#include "Platform/WindowInternal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace plat {

namespace {

using u8 = uint8_t;
using u32 = uint32_t;
using i32 = int32_t;
using i64 = int64_t;

// Bounds the sizes Create accepts: at 4 bytes a pixel the widest row takes 131072 bytes, well
// within a 32-bit pitch.
constexpr i32 kMaxSurfaceSide = 32768;

inline u32 ReadPixel(const u8* p, u32 bytes) { return ReadLayoutPixel(p, bytes); }

// Stores the low byte first, the order ReadLayoutPixel reads. Bits of v above the pixel's size are
// dropped.
inline void WritePixel(u8* p, u32 bytes, u32 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
  if (bytes >= 3) p[2] = static_cast<u8>(v >> 16);
  if (bytes >= 4) p[3] = static_cast<u8>(v >> 24);
}

// Right and bottom are exclusive, and an empty rectangle passes, so callers that need an area must
// check for it themselves.
bool Inside(const PixelRect& r, i32 width, i32 height) {
  return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom && r.right <= width && r.bottom <= height;
}

// Copies src rectangle s onto the destination rectangle d (both in their
// surfaces' coordinates), limited to the clip rectangle c inside d.
template <u32 Bytes, bool Keyed>
void CopyRect(u8* dst, i32 dstPitch, const PixelRect& d, const PixelRect& c, const u8* src, i32 srcPitch, const PixelRect& s, u32 key) {
  // The sizes are 64-bit so that the scaling products below do not overflow: on a window-clipped
  // surface d can reach far outside the surface.
  const i64 dw = d.right - d.left, dh = d.bottom - d.top;
  const i64 sw = s.right - s.left, sh = s.bottom - s.top;
  const bool same = (dw == sw && dh == sh);
  // Only the bytes a pixel really has are compared with the key, for 2 bytes 0xFFFF. Four bytes
  // need their own case because shifting a 32-bit value by 32 is undefined.
  const u32 mask = Bytes == 4 ? 0xFFFFFFFFu : ((1u << (Bytes * 8)) - 1u);
  std::vector<i32> xmap;
  if (!same) {
    xmap.resize(static_cast<size_t>(c.right - c.left));
    // Nearest-pixel scaling, worked out once per column and reused for each row. With 4 source
    // pixels stretched over 8, destination offset 5 reads source offset 5 * 4 / 8 = 2. Offsets
    // count from d, not from the clip, so clipping does not shift the picture.
    for (i32 x = c.left; x < c.right; ++x) xmap[static_cast<size_t>(x - c.left)] = s.left + static_cast<i32>((x - d.left) * sw / dw);
  }
  for (i32 y = c.top; y < c.bottom; ++y) {
    const i32 sy = same ? s.top + (y - d.top) : s.top + static_cast<i32>((y - d.top) * sh / dh);
    const u8* srow = src + static_cast<i64>(sy) * srcPitch;
    u8* drow = dst + static_cast<i64>(y) * dstPitch;
    // Without scaling or a key, a row is one block of bytes. The source start moves right by as
    // much as the clip cut off the left of d.
    if (same && !Keyed) {
      std::memmove(drow + static_cast<i64>(c.left) * Bytes, srow + static_cast<i64>(s.left + (c.left - d.left)) * Bytes,
                   static_cast<size_t>(c.right - c.left) * Bytes);
      continue;
    }
    for (i32 x = c.left; x < c.right; ++x) {
      const i32 sx = same ? s.left + (x - d.left) : xmap[static_cast<size_t>(x - c.left)];
      const u32 v = ReadPixel(srow + static_cast<i64>(sx) * Bytes, Bytes);
      // A source pixel equal to the key leaves the destination pixel as it was.
      if (Keyed && (v & mask) == (key & mask)) continue;
      WritePixel(drow + static_cast<i64>(x) * Bytes, Bytes, v);
    }
  }
}

// Turns the run-time flag into a template argument, so the key test is settled outside the pixel
// loop.
template <u32 Bytes>
void CopyRectKeyDispatch(bool keyed, u8* dst, i32 dstPitch, const PixelRect& d, const PixelRect& c, const u8* src, i32 srcPitch,
                         const PixelRect& s, u32 key) {
  if (keyed)
    CopyRect<Bytes, true>(dst, dstPitch, d, c, src, srcPitch, s, key);
  else
    CopyRect<Bytes, false>(dst, dstPitch, d, c, src, srcPitch, s, key);
}

}  // namespace

// ---------------------------------------------------------------- display

PixelLayout GetDisplayLayout() { return Sys().DisplayLayout(); }

// Builds the value byte by byte, so the result does not depend on the host's byte order or on p
// being aligned. Any count other than 2 or 3 reads four bytes.
u32 ReadLayoutPixel(const u8* p, u32 bytes) {
  switch (bytes) {
    case 2: return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8;
    case 3: return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16;
    default: return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 | static_cast<u32>(p[3]) << 24;
  }
}

u32 LayoutBits(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Rgb565:
    // Rgb555 uses 15 bits for colour but still takes two whole bytes, and LayoutBytes relies on
    // that.
    case PixelLayout::Rgb555: return 16;
    case PixelLayout::Bgr24: return 24;
    default: return 32;
  }
}

u32 LayoutBytes(PixelLayout layout) { return LayoutBits(layout) / 8; }

void LayoutMasks(PixelLayout layout, u32* red, u32* green, u32* blue) {
  switch (layout) {
    case PixelLayout::Rgb565: *red = 0xF800; *green = 0x07E0; *blue = 0x001F; break;
    case PixelLayout::Rgb555: *red = 0x7C00; *green = 0x03E0; *blue = 0x001F; break;
    default: *red = 0xFF0000; *green = 0x00FF00; *blue = 0x0000FF; break;
  }
}

// Widens each channel to 8 bits by repeating its top bits in the low ones, so that full intensity
// stays full: a 5-bit 31 becomes 248 | 7 = 255, and a 6-bit 63 becomes 252 | 3 = 255. The result
// is 0xRRGGBB.
u32 PixelToRgb(PixelLayout layout, u32 pixel) {
  switch (layout) {
    case PixelLayout::Rgb565: {
      u32 r = (pixel >> 11) & 31, g = (pixel >> 5) & 63, b = pixel & 31;
      r = (r << 3) | (r >> 2);
      g = (g << 2) | (g >> 4);
      b = (b << 3) | (b >> 2);
      return r << 16 | g << 8 | b;
    }
    case PixelLayout::Rgb555: {
      u32 r = (pixel >> 10) & 31, g = (pixel >> 5) & 31, b = pixel & 31;
      r = (r << 3) | (r >> 2);
      g = (g << 3) | (g >> 2);
      b = (b << 3) | (b >> 2);
      return r << 16 | g << 8 | b;
    }
    default: return pixel & 0xFFFFFF;
  }
}

const CapturedFrame& GetLastFrame() { return Sys().LastFrame(); }

// ---------------------------------------------------------------- surface

Surface::~Surface() {
  if (m_back) {
    // The back buffer may outlive its screen when a caller still holds a reference from
    // BackBuffer, so its link to the screen is cut before the screen's own reference is given up.
    m_back->m_front = nullptr;
    m_back->Release();
  }
}

// At zero the surface deletes itself; the count is held in a local because the member is gone by
// then.
u32 Surface::Release() {
  u32 left = --m_refs;
  if (left == 0) delete this;
  return left;
}

Surface* Surface::Make(i32 width, i32 height) {
  Surface* s = new (std::nothrow) Surface();
  if (!s) return nullptr;
  System& system = Sys();
  s->m_width = width;
  s->m_height = height;
  s->m_layout = system.DisplayLayout();
  s->m_bytes = LayoutBytes(s->m_layout);
  // Rows are rounded up to a multiple of 4 bytes before the system's padding is added: 5 pixels of
  // 3 bytes are 15 bytes and take 16. Code that walks rows must therefore step by the pitch, not
  // by width times pixel size.
  s->m_pitch = static_cast<i32>(((static_cast<u32>(width) * s->m_bytes + 3u) & ~3u) + system.PitchPadding());
  // Running out of memory for the pixels is reported as null, like a failed allocation of the
  // object itself.
  try {
    s->m_bits = decltype(s->m_bits)(static_cast<size_t>(s->m_pitch) * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    delete s;
    return nullptr;
  }
  return s;
}

Surface* Surface::Create(i32 width, i32 height, bool systemMemory) {
  if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return nullptr;
  Surface* s = Make(width, height);
  if (s) s->m_systemMemory = systemMemory;
  return s;
}

Surface* Surface::CreateScreen(bool backBuffer) {
  Surface* screen = Make(kScreenWidth, kScreenHeight);
  if (!screen) return nullptr;
  screen->m_screen = true;
  if (backBuffer) {
    Surface* back = Make(kScreenWidth, kScreenHeight);
    if (!back) {
      screen->Release();
      return nullptr;
    }
    // The screen owns the back buffer through m_back; m_front is a plain link back that holds no
    // reference.
    back->m_front = screen;
    screen->m_back = back;
  }
  return screen;
}

SurfaceResult Surface::Lock(const PixelRect* rect, u8** bits, i32* pitch) {
  if (!bits || !pitch) return SurfaceResult::BadArgument;
  if (m_lost) return SurfaceResult::Lost;
  PixelRect r = rect ? *rect : PixelRect{0, 0, m_width, m_height};
  // The returned pointer addresses the rectangle's top left pixel, while the pitch is that of the
  // whole surface.
  if (!Inside(r, m_width, m_height)) return SurfaceResult::BadRect;
  // Locks nest, and each successful one needs its own Unlock.
  ++m_locks;
  *bits = m_bits.data() + static_cast<i64>(r.top) * m_pitch + static_cast<i64>(r.left) * m_bytes;
  *pitch = m_pitch;
  return SurfaceResult::Ok;
}

SurfaceResult Surface::Unlock() {
  if (m_locks == 0) return SurfaceResult::NotLocked;
  --m_locks;
  // The caller's writes are not tracked, so the whole image is shown, and only once the last lock
  // is gone.
  if (m_locks == 0 && m_screen) Present();
  return SurfaceResult::Ok;
}

namespace {

// The destination rectangle and its clip inside the surface. A surface clipped
// to a window takes screen coordinates for an explicit rectangle and keeps the
// part inside; otherwise the rectangle must lie inside the surface. False with
// the result to return when nothing is to be drawn.
bool Target(const PixelRect* dstRect, WindowHandle window, i32 width, i32 height, PixelRect* d, PixelRect* clip, SurfaceResult* result) {
  *d = dstRect ? *dstRect : PixelRect{0, 0, width, height};
  *clip = *d;
  if (window && dstRect) {
    // Both rectangles move to surface coordinates, but only the clip is cut. With the client area
    // at x = 100, a rectangle from 90 to 110 gives d from -10 to 10 and a clip from 0 to 10; a
    // copy needs the uncut d to find the matching source pixels.
    i32 ox = 0, oy = 0;
    ReportedClientOrigin(window, &ox, &oy);
    d->left -= ox;
    d->right -= ox;
    d->top -= oy;
    d->bottom -= oy;
    *clip = PixelRect{std::max(d->left, 0), std::max(d->top, 0), std::min(d->right, width), std::min(d->bottom, height)};
    if (d->left >= d->right || d->top >= d->bottom) {
      *result = SurfaceResult::BadRect;
      return false;
    }
    // A proper rectangle wholly outside the window is no error: the call succeeds without drawing.
    if (clip->left >= clip->right || clip->top >= clip->bottom) {
      *result = SurfaceResult::Ok;
      return false;
    }
  } else if (!Inside(*d, width, height)) {
    *result = SurfaceResult::BadRect;
    return false;
  }
  return true;
}

}  // namespace

SurfaceResult Surface::Fill(const PixelRect* dstRect, u32 pixel) {
  if (m_lost) return SurfaceResult::Lost;
  if (m_locks > 0) return SurfaceResult::Busy;
  PixelRect d, clip;
  SurfaceResult result;
  // A false return does not mean failure, as result may be Ok when nothing is visible.
  if (!Target(dstRect, m_window, m_width, m_height, &d, &clip, &result)) return result;
  for (i32 y = clip.top; y < clip.bottom; ++y) {
    u8* row = m_bits.data() + static_cast<i64>(y) * m_pitch;
    for (i32 x = clip.left; x < clip.right; ++x) WritePixel(row + static_cast<i64>(x) * m_bytes, m_bytes, pixel);
  }
  if (m_screen) Present(&clip);
  return SurfaceResult::Ok;
}

SurfaceResult Surface::Copy(const PixelRect* dstRect, Surface* src, const PixelRect* srcRect, bool keyed) {
  if (!src) return SurfaceResult::BadArgument;
  if (m_lost || src->m_lost) return SurfaceResult::Lost;
  if (m_locks > 0 || src->m_locks > 0) return SurfaceResult::Busy;
  PixelRect d, clip;
  SurfaceResult result;
  if (!Target(dstRect, m_window, m_width, m_height, &d, &clip, &result)) return result;
  // Pixels are copied without conversion, so both surfaces must share one layout.
  if (src->m_layout != m_layout) return SurfaceResult::BadArgument;
  PixelRect s = srcRect ? *srcRect : PixelRect{0, 0, src->m_width, src->m_height};
  if (!Inside(s, src->m_width, src->m_height) || s.left == s.right || s.top == s.bottom) return SurfaceResult::BadRect;
  // Target lets an empty rectangle through on a surface without a window. Fill then simply draws
  // nothing, but a copy refuses it.
  if (d.left == d.right || d.top == d.bottom) return SurfaceResult::BadRect;
  if (keyed && !src->m_hasKey) return SurfaceResult::NoColorKey;

  // A copy within one surface reads from a snapshot so overlaps stay correct.
  std::vector<u8> snapshot;
  const u8* sbits = src->m_bits.data();
  if (src == this) {
    snapshot.assign(m_bits.begin(), m_bits.end());
    sbits = snapshot.data();
  }
  switch (m_bytes) {
    case 2: CopyRectKeyDispatch<2>(keyed, m_bits.data(), m_pitch, d, clip, sbits, src->m_pitch, s, src->m_key); break;
    case 3: CopyRectKeyDispatch<3>(keyed, m_bits.data(), m_pitch, d, clip, sbits, src->m_pitch, s, src->m_key); break;
    default: CopyRectKeyDispatch<4>(keyed, m_bits.data(), m_pitch, d, clip, sbits, src->m_pitch, s, src->m_key); break;
  }
  if (m_screen) Present(&clip);
  return SurfaceResult::Ok;
}

SurfaceResult Surface::Flip() {
  if (!m_back) return SurfaceResult::BadArgument;
  if (m_lost || m_back->m_lost) return SurfaceResult::Lost;
  if (m_locks > 0 || m_back->m_locks > 0) return SurfaceResult::Busy;
  // Swapping exchanges the buffers without copying pixels, so the back buffer afterwards holds the
  // image shown before. Pointers from Lock would end up on the wrong surface, hence the lock check
  // above.
  m_bits.swap(m_back->m_bits);
  Present();
  return SurfaceResult::Ok;
}

// Screen and back buffer are restored together, even when only one was lost. Only the flags change
// here; the pixels are not redrawn.
SurfaceResult Surface::Restore() {
  if (!m_lost && !(m_back && m_back->m_lost)) return SurfaceResult::Ok;
  System& system = Sys();
  if (system.RestoreFails()) return SurfaceResult::Failed;
  m_lost = false;
  if (m_back) m_back->m_lost = false;
  system.CountRestore();
  return SurfaceResult::Ok;
}

void Surface::SetColorKey(const u32* key) {
  // A null key removes the key, after which keyed copies from this surface return NoColorKey.
  m_hasKey = key != nullptr;
  m_key = key ? *key : 0;
}

Surface* Surface::BackBuffer() {
  if (!m_back) return nullptr;
  // The caller receives a reference of its own and must Release it.
  m_back->AddRef();
  return m_back;
}

SurfaceResult Surface::GetDC(SurfaceDC** out) {
  if (!out) return SurfaceResult::BadArgument;
  *out = nullptr;
  u8* bits = nullptr;
  i32 pitch = 0;
  // The lock lasts until ReleaseDC, so fills, copies and flips report Busy while the DC is out.
  SurfaceResult r = Lock(nullptr, &bits, &pitch);
  if (r != SurfaceResult::Ok) return r;
  SurfaceDC* dc = new (std::nothrow) SurfaceDC{this, bits, pitch, m_width, m_height, m_layout};
  if (!dc) {
    Unlock();
    return SurfaceResult::NoMemory;
  }
  *out = dc;
  return SurfaceResult::Ok;
}

SurfaceResult Surface::ReleaseDC(SurfaceDC* dc) {
  if (!dc || dc->surface != this) return SurfaceResult::BadArgument;
  delete dc;
  // On a screen surface this shows what was drawn through the DC, if no other lock remains.
  return Unlock();
}

void Surface::Present(const PixelRect* changed) const {
  // A screen's first image is shown whole: what was shown before it came
  // from another surface.
  if (!m_presentedWhole) changed = nullptr;
  m_presentedWhole = true;
  System& system = Sys();
  CapturedFrame& frame = system.LastFrame();
  ScreenImage image{m_width, m_height, m_layout, m_pitch, m_bits.data()};
  // Without a rectangle the image keeps its default changed area.
  if (changed) {
    image.changedLeft = changed->left;
    image.changedTop = changed->top;
    image.changedRight = changed->right;
    image.changedBottom = changed->bottom;
  }
  system.Present().Present(image, frame);
  // The serial rises with each presentation, so a reader of the last frame can tell a new one from
  // one already seen.
  ++frame.serial;
}

}  // namespace plat
