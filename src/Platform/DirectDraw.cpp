/*
 * Keeps drawing surfaces as byte arrays in the display's pixel layout and shows the primary one on
 * the screen. DirectDraw makes surfaces and clippers; pixels change through Lock, GetDC, Blt or
 * Flip, and on a primary surface the last Unlock, a Blt or a Flip ends in Present, which hands the
 * whole image to the driver held by Sys(). Blt and Flip refuse lost or locked surfaces, so each
 * Lock needs its Unlock and each GetDC its ReleaseDC first. Objects start with one reference and
 * delete themselves when Release brings the count to zero.
 */
#include "Platform/DirectDraw.h"

#include "Platform/System.h"
#include "Platform/WindowInternal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace plat {

namespace {

// At 4 bytes per pixel the longest row is 131072 bytes before padding, well within an i32 pitch.
constexpr i32 kMaxSurfaceSide = 32768;

inline u32 ReadPixel(const u8* p, u32 bytes) { return ReadLayoutPixel(p, bytes); }

// Stores the low byte first whatever the host's byte order; 0x12345678 at 2 bytes is stored as 78
// 56. The size tests keep a short pixel from overwriting its neighbour.
inline void WritePixel(u8* p, u32 bytes, u32 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
  if (bytes >= 3) p[2] = static_cast<u8>(v >> 16);
  if (bytes >= 4) p[3] = static_cast<u8>(v >> 24);
}

// Right and bottom are exclusive, so they may equal the width and height. Empty rectangles pass; a
// caller that can't use one must test for it.
bool Inside(const Rect& r, i32 width, i32 height) {
  return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom && r.right <= width && r.bottom <= height;
}

// Copies src rectangle s onto the destination rectangle d (both in their
// surfaces' coordinates), limited to the clip rectangle c inside d.
template <u32 Bytes, bool Keyed>
void CopyRect(u8* dst, i32 dstPitch, const Rect& d, const Rect& c, const u8* src, i32 srcPitch, const Rect& s, u32 key) {
  // Held in 64 bits so the scaling products below can't overflow.
  const i64 dw = d.right - d.left, dh = d.bottom - d.top;
  const i64 sw = s.right - s.left, sh = s.bottom - s.top;
  const bool same = (dw == sw && dh == sh);
  // Limits the key comparison to the bytes a pixel has, 0xFFFF for 2 bytes. Four bytes are a
  // separate case because shifting a 32-bit value by 32 is undefined.
  const u32 mask = Bytes == 4 ? 0xFFFFFFFFu : ((1u << (Bytes * 8)) - 1u);
  std::vector<i32> xmap;
  if (!same) {
    xmap.resize(static_cast<size_t>(c.right - c.left));
    // Positions are measured from d.left, not c.left, so clipping doesn't shift or rescale the
    // picture. With s.left 10, sw 4, d.left 0 and dw 8, column 5 reads source column 10 + 5 * 4 /
    // 8 = 12.
    for (i32 x = c.left; x < c.right; ++x) xmap[static_cast<size_t>(x - c.left)] = s.left + static_cast<i32>((x - d.left) * sw / dw);
  }
  for (i32 y = c.top; y < c.bottom; ++y) {
    const i32 sy = same ? s.top + (y - d.top) : s.top + static_cast<i32>((y - d.top) * sh / dh);
    const u8* srow = src + static_cast<i64>(sy) * srcPitch;
    u8* drow = dst + static_cast<i64>(y) * dstPitch;
    // Without scaling or a key, whole rows can be copied; c.left - d.left skips the source columns
    // that were clipped away.
    if (same && !Keyed) {
      std::memmove(drow + static_cast<i64>(c.left) * Bytes, srow + static_cast<i64>(s.left + (c.left - d.left)) * Bytes,
                   static_cast<size_t>(c.right - c.left) * Bytes);
      continue;
    }
    for (i32 x = c.left; x < c.right; ++x) {
      const i32 sx = same ? s.left + (x - d.left) : xmap[static_cast<size_t>(x - c.left)];
      const u32 v = ReadPixel(srow + static_cast<i64>(sx) * Bytes, Bytes);
      if (Keyed && (v & mask) == (key & mask)) continue;
      WritePixel(drow + static_cast<i64>(x) * Bytes, Bytes, v);
    }
  }
}

// Turns the run-time key choice into a template argument, so the unkeyed copy has no key test per
// pixel.
template <u32 Bytes>
void CopyRectKeyDispatch(bool keyed, u8* dst, i32 dstPitch, const Rect& d, const Rect& c, const u8* src, i32 srcPitch,
                         const Rect& s, u32 key) {
  if (keyed)
    CopyRect<Bytes, true>(dst, dstPitch, d, c, src, srcPitch, s, key);
  else
    CopyRect<Bytes, false>(dst, dstPitch, d, c, src, srcPitch, s, key);
}

}  // namespace

// ---------------------------------------------------------------- display

PixelLayout GetDisplayLayout() { return Sys().DisplayLayout(); }

// Reads exactly the given number of bytes, since a fourth byte after a 3-byte pixel belongs to the
// next pixel or lies past the buffer. At 4 bytes the unused top byte is kept and so takes part in
// key comparisons.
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
    case PixelLayout::Rgb555: return 16;
    case PixelLayout::Bgr24: return 24;
    default: return 32;
  }
}

u32 LayoutBytes(PixelLayout layout) { return LayoutBits(layout) / 8; }

// All three pointers are written without a null test. The 24-bit and 32-bit layouts share masks
// because the fourth byte carries no channel.
void LayoutMasks(PixelLayout layout, u32* red, u32* green, u32* blue) {
  switch (layout) {
    case PixelLayout::Rgb565: *red = 0xF800; *green = 0x07E0; *blue = 0x001F; break;
    case PixelLayout::Rgb555: *red = 0x7C00; *green = 0x03E0; *blue = 0x001F; break;
    default: *red = 0xFF0000; *green = 0x00FF00; *blue = 0x0000FF; break;
  }
}

// Replicating the high bits makes full intensity come out as 255: 31 becomes 248 | 7. For Rgb565,
// 0x8410 splits into 16, 32, 16 and gives 0x848284.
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

// ---------------------------------------------------------------- clipper

HRESULT DDClipper::SetHWnd(u32, WindowHandle window) {
  window_ = window;
  return DD_OK;
}

u32 DDClipper::Release() {
  // The count is kept in a local because refs_ can't be read after the delete.
  u32 left = --refs_;
  if (left == 0) delete this;
  return left;
}

// ---------------------------------------------------------------- surface

DDSurface::~DDSurface() {
  // A caller may still hold the back buffer from GetAttachedSurface, so its link to this surface
  // is cleared before the chain's reference is dropped.
  if (back_) {
    back_->front_ = nullptr;
    back_->Release();
  }
  if (clipper_) clipper_->Release();
}

u32 DDSurface::Release() {
  u32 left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Locks nest and are only counted. The pointer stays valid while locked because Flip, which swaps
// the storage, refuses a locked surface. With a pitch of 1600 and 2-byte pixels, a rectangle
// starting at (10, 2) gives offset 2 * 1600 + 20 = 3220.
HRESULT DDSurface::Lock(const Rect* rect, u8** bits, i32* pitch, u32) {
  if (!bits || !pitch) return DDERR_INVALIDPARAMS;
  if (lost_) return DDERR_SURFACELOST;
  Rect r = rect ? *rect : Rect{0, 0, width_, height_};
  if (!Inside(r, width_, height_)) return DDERR_INVALIDRECT;
  ++locks_;
  *bits = bits_.data() + static_cast<i64>(r.top) * pitch_ + static_cast<i64>(r.left) * bytes_;
  *pitch = pitch_;
  return DD_OK;
}

HRESULT DDSurface::Unlock(const Rect*) {
  if (locks_ == 0) return DDERR_NOTLOCKED;
  --locks_;
  // Only the last of several nested unlocks shows the image.
  if (locks_ == 0 && IsPrimary()) Present();
  return DD_OK;
}

// Moves a screen rectangle into surface coordinates and clips nothing; Blt does the clipping. With
// the client area at (100, 50), a left edge of 110 becomes 10. Without a clipper window the origin
// stays (0, 0).
bool DDSurface::ClipToScreen(Rect* dst, i32* originX, i32* originY) const {
  *originX = 0;
  *originY = 0;
  if (clipper_ && clipper_->GetHWnd()) ReportedClientOrigin(clipper_->GetHWnd(), originX, originY);
  dst->left -= *originX;
  dst->right -= *originX;
  dst->top -= *originY;
  dst->bottom -= *originY;
  return true;
}

HRESULT DDSurface::Blt(const Rect* dstRect, DDSurface* src, const Rect* srcRect, u32 flags, const DDBltFx* fx) {
  if (lost_ || (src && src->lost_)) return DDERR_SURFACELOST;
  if (locks_ > 0 || (src && src->locks_ > 0)) return DDERR_SURFACEBUSY;
  Rect d = dstRect ? *dstRect : Rect{0, 0, width_, height_};
  // With a clipper the destination is in screen coordinates and clipped to
  // the window; without one it must lie inside the surface.
  Rect clip = d;
  if (clipper_ && dstRect) {
    i32 ox, oy;
    ClipToScreen(&d, &ox, &oy);
    // Only clip is cut down; d keeps its full size because CopyRect takes the scale from it. An
    // empty or inverted d is an error, while one wholly off the surface succeeds and draws
    // nothing.
    clip = Rect{std::max(d.left, 0), std::max(d.top, 0), std::min(d.right, width_), std::min(d.bottom, height_)};
    if (d.left >= d.right || d.top >= d.bottom) return DDERR_INVALIDRECT;
    if (clip.left >= clip.right || clip.top >= clip.bottom) return DD_OK;
  } else if (!Inside(d, width_, height_)) {
    return DDERR_INVALIDRECT;
  }

  // Handled before the source checks, so a fill may pass a null src. The colour is a raw pixel
  // value in this surface's layout, not RGB.
  if (flags & DDBLT_COLORFILL) {
    if (!fx) return DDERR_INVALIDPARAMS;
    for (i32 y = clip.top; y < clip.bottom; ++y) {
      u8* row = bits_.data() + static_cast<i64>(y) * pitch_;
      for (i32 x = clip.left; x < clip.right; ++x) WritePixel(row + static_cast<i64>(x) * bytes_, bytes_, fx->fillColor);
    }
    if (IsPrimary()) Present();
    return DD_OK;
  }

  if (!src) return DDERR_INVALIDPARAMS;
  // Pixels are copied as raw values with no conversion, so both layouts must match.
  if (src->layout_ != layout_) return DDERR_INVALIDPARAMS;
  Rect s = srcRect ? *srcRect : Rect{0, 0, src->width_, src->height_};
  // Inside accepts empty rectangles, but an empty source has no pixel to read and its left edge
  // may already lie past the row.
  if (!Inside(s, src->width_, src->height_) || s.left == s.right || s.top == s.bottom) return DDERR_INVALIDRECT;
  if (d.left == d.right || d.top == d.bottom) return DDERR_INVALIDRECT;
  const bool keyed = (flags & DDBLT_KEYSRC) != 0;
  if (keyed && !src->hasKey_) return DDERR_NOCOLORKEY;

  // A copy within one surface reads from a snapshot so overlaps stay correct.
  std::vector<u8> snapshot;
  const u8* sbits = src->bits_.data();
  if (src == this) {
    snapshot = bits_;
    sbits = snapshot.data();
  }
  switch (bytes_) {
    case 2: CopyRectKeyDispatch<2>(keyed, bits_.data(), pitch_, d, clip, sbits, src->pitch_, s, src->key_); break;
    case 3: CopyRectKeyDispatch<3>(keyed, bits_.data(), pitch_, d, clip, sbits, src->pitch_, s, src->key_); break;
    default: CopyRectKeyDispatch<4>(keyed, bits_.data(), pitch_, d, clip, sbits, src->pitch_, s, src->key_); break;
  }
  if (IsPrimary()) Present();
  return DD_OK;
}

// Swaps the pixel storage, not the objects, so callers' surface pointers keep their roles and the
// back buffer then holds the previous screen image. Both surfaces were made with the same size and
// pitch, which the swap relies on.
HRESULT DDSurface::Flip(DDSurface*, u32) {
  if (!back_) return DDERR_INVALIDPARAMS;
  if (lost_ || back_->lost_) return DDERR_SURFACELOST;
  if (locks_ > 0 || back_->locks_ > 0) return DDERR_SURFACEBUSY;
  bits_.swap(back_->bits_);
  Present();
  return DD_OK;
}

// Restores a primary together with its back buffer and leaves the pixels as they are. When nothing
// was lost it succeeds without being counted; on failure both stay lost.
HRESULT DDSurface::Restore() {
  if (!lost_ && !(back_ && back_->lost_)) return DD_OK;
  System& system = Sys();
  if (system.RestoreFails()) return DDERR_GENERIC;
  lost_ = false;
  if (back_) back_->lost_ = false;
  system.CountRestore();
  return DD_OK;
}

// A null key removes the current one. Only the low value is kept, so the key is one colour and not
// a range.
HRESULT DDSurface::SetColorKey(u32 flags, const DDColorKey* key) {
  if (!(flags & DDCKEY_SRCBLT)) return DDERR_INVALIDPARAMS;
  if (!key) {
    hasKey_ = false;
    return DD_OK;
  }
  hasKey_ = true;
  key_ = key->low;
  return DD_OK;
}

HRESULT DDSurface::SetClipper(DDClipper* clipper) {
  // Taken before the old reference is dropped, so setting the same clipper again can't delete it.
  if (clipper) clipper->AddRef();
  if (clipper_) clipper_->Release();
  clipper_ = clipper;
  return DD_OK;
}

HRESULT DDSurface::GetPixelFormat(DDPixelFormat* format) const {
  // The caller must fill in size beforehand; the memset wipes it, so it is written again.
  if (!format || format->size != sizeof(DDPixelFormat)) return DDERR_INVALIDPARAMS;
  std::memset(format, 0, sizeof *format);
  format->size = sizeof(DDPixelFormat);
  format->flags = DDPF_RGB;
  format->rgbBitCount = LayoutBits(layout_);
  LayoutMasks(layout_, &format->redMask, &format->greenMask, &format->blueMask);
  return DD_OK;
}

HRESULT DDSurface::GetSurfaceDesc(DDSurfaceDesc* desc) const {
  if (!desc) return DDERR_INVALIDPARAMS;
  std::memset(desc, 0, sizeof *desc);
  desc->size = sizeof(DDSurfaceDesc);
  desc->flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | (back_ ? DDSD_BACKBUFFERCOUNT : 0);
  desc->width = static_cast<u32>(width_);
  desc->height = static_cast<u32>(height_);
  desc->pitch = pitch_;
  desc->backBufferCount = back_ ? 1 : 0;
  desc->caps = caps_;
  // GetPixelFormat refuses a format whose size isn't set, and the memset above cleared it.
  desc->pixelFormat.size = sizeof(DDPixelFormat);
  GetPixelFormat(&desc->pixelFormat);
  return DD_OK;
}

HRESULT DDSurface::GetAttachedSurface(u32 caps, DDSurface** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (!(caps & DDSCAPS_BACKBUFFER) || !back_) return DDERR_NOTFOUND;
  // The caller gets its own reference and must Release it.
  back_->AddRef();
  *out = back_;
  return DD_OK;
}

// The lock taken here lasts as long as the context, so Blt and Flip return DDERR_SURFACEBUSY until
// ReleaseDC.
HRESULT DDSurface::GetDC(SurfaceDC** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  u8* bits = nullptr;
  i32 pitch = 0;
  HRESULT hr = Lock(nullptr, &bits, &pitch, DDLOCK_WAIT);
  if (hr != DD_OK) return hr;
  SurfaceDC* dc = new (std::nothrow) SurfaceDC{this, bits, pitch, width_, height_, layout_};
  if (!dc) {
    // Without this the surface would stay locked with no context to release.
    Unlock(nullptr);
    return DDERR_OUTOFMEMORY;
  }
  *out = dc;
  return DD_OK;
}

HRESULT DDSurface::ReleaseDC(SurfaceDC* dc) {
  // A context of another surface is refused, as its lock is counted there and not here.
  if (!dc || dc->surface != this) return DDERR_INVALIDPARAMS;
  delete dc;
  return Unlock(nullptr);
}

void DDSurface::Present() const {
  System& system = Sys();
  CapturedFrame& frame = system.LastFrame();
  // The image only borrows bits_, with no copy made here.
  system.Present().Present(ScreenImage{width_, height_, layout_, pitch_, bits_.data()}, frame);
  ++frame.serial;
}

// ---------------------------------------------------------------- device

HRESULT DirectDrawCreate(DirectDraw** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = new (std::nothrow) DirectDraw();
  return *out ? DD_OK : DDERR_OUTOFMEMORY;
}

u32 DirectDraw::Release() {
  u32 left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Makes a surface in the current display layout, with one reference for the caller. A primary
// always takes the screen size and ignores the one in desc.
HRESULT DirectDraw::CreateSurface(const DDSurfaceDesc* desc, DDSurface** out) {
  if (!desc || !out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  const PixelLayout layout = Sys().DisplayLayout();
  const u32 padding = Sys().PitchPadding();
  const u32 bytes = LayoutBytes(layout);
  i32 width, height;
  u32 caps = (desc->flags & DDSD_CAPS) ? desc->caps : 0;
  if (caps & DDSCAPS_PRIMARYSURFACE) {
    width = kScreenWidth;
    height = kScreenHeight;
  } else {
    if ((desc->flags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
    if (desc->width == 0 || desc->height == 0 || desc->width > kMaxSurfaceSide || desc->height > kMaxSurfaceSide)
      return DDERR_INVALIDPARAMS;
    width = static_cast<i32>(desc->width);
    height = static_cast<i32>(desc->height);
  }
  // However many back buffers are asked for, one is made. The count is ignored for surfaces that
  // aren't primary.
  const bool chain = (caps & DDSCAPS_PRIMARYSURFACE) && (desc->flags & DDSD_BACKBUFFERCOUNT) && desc->backBufferCount > 0;
  if (chain && (caps & (DDSCAPS_FLIP | DDSCAPS_COMPLEX)) != (DDSCAPS_FLIP | DDSCAPS_COMPLEX)) return DDERR_INVALIDPARAMS;

  auto make = [&](u32 surfaceCaps) -> DDSurface* {
    DDSurface* s = new (std::nothrow) DDSurface();
    if (!s) return nullptr;
    s->width_ = width;
    s->height_ = height;
    s->bytes_ = bytes;
    s->layout_ = layout;
    s->caps_ = surfaceCaps;
    // Rounds the row up to 4 bytes, then pads: 5 pixels of 2 bytes take 10, rounded to 12.
    s->pitch_ = static_cast<i32>(((static_cast<u32>(width) * bytes + 3u) & ~3u) + padding);
    try {
      s->bits_.assign(static_cast<size_t>(s->pitch_) * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
      delete s;
      return nullptr;
    }
    return s;
  };
  DDSurface* surface = make(chain ? (caps | DDSCAPS_FRONTBUFFER) : caps);
  if (!surface) return DDERR_OUTOFMEMORY;
  if (chain) {
    DDSurface* back = make(DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX);
    if (!back) {
      surface->Release();
      return DDERR_OUTOFMEMORY;
    }
    // The back buffer's first reference now belongs to the primary. The link back is not counted,
    // as a cycle would keep both alive.
    back->front_ = surface;
    surface->back_ = back;
  }
  *out = surface;
  return DD_OK;
}

HRESULT DirectDraw::CreateClipper(u32, DDClipper** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = new (std::nothrow) DDClipper();
  return *out ? DD_OK : DDERR_OUTOFMEMORY;
}

// The display keeps its mode: full screen is the desktop's own size with the
// frame scaled by the window layer.
HRESULT DirectDraw::SetDisplayMode(u32 width, u32 height, u32 bits) {
  // Only checks the arguments; surfaces keep following the display's own layout.
  if (width == 0 || height == 0 || (bits != 16 && bits != 24 && bits != 32)) return DDERR_INVALIDPARAMS;
  return DD_OK;
}

HRESULT DirectDraw::SetCooperativeLevel(WindowHandle, u32 flags) {
  coopFlags_ = flags;
  return DD_OK;
}

// The menus and message boxes are separate windows here, always visible.
HRESULT DirectDraw::FlipToGDISurface() { return DD_OK; }

}  // namespace plat
