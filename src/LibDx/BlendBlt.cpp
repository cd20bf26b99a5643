/*
 * Draws one surface onto another with a choice of blend modes: plain, through a list of update
 * rectangles, over a separate background, as a masked colour fill, or scaled and rotated. The
 * entry points share one path: limit the clip to the surface, cut the target rectangle, shift the
 * source or mask by the same amounts, lock, fill a parameter block and hand it to a pixel routine.
 * Most of them return true even when nothing is drawn, so the result does not tell whether pixels
 * changed. Scrolling within one surface follows the same clipping steps but moves pixels without
 * blending.
 */
#include "LibDx/BlendBlt.h"

#include <algorithm>
#include <utility>

#include "LibDx/BlitLoops.h"
#include "LibDx/DDS.h"
#include "LibDx/LevelTable.h"
#include "LibDx/RectHelpers.h"
#include "LibDx/TransformBlt.h"

namespace {

// Indexed by mode number, so the order matters: 0 is Normal and 5 is Copy.
const char* const kModeNames[20] = {
    "Normal",     "Add",        "Multiply",    "Screen",    "SignedAdd",   "Copy",      "dissolve",
    "Subtract",   "Overlay",    "HardLight",   "SoftLight", "VividLight",  "LinearLight", "PinLight",
    "ColorDodge", "ColorBurn",  "Darken",      "Lighten",   "Difference",  "Exclusion",
};

// Positions beyond this cannot touch any surface; rejecting them keeps the
// rectangle arithmetic inside 32 bits.
constexpr i32 kFar = 1 << 29;

// With each value within 2^29, a sum such as x + (right - left) stays within 3 * 2^29 =
// 1610612736, which fits in an i32.
bool Far(i64 v) { return v > kFar || v < -kFar; }

// The clip limited to the surface; the whole surface without one.
Rect SurfaceClip(const CDDS* s, const Rect* clip) {
  // A clip that lies off the surface leaves the edges crossed: 700..800 on a surface 640 wide
  // gives left 700 and right 640. Callers therefore still have to test the result or cut against
  // it.
  Rect r{0, 0, s->GetWidth(), s->GetHeight()};
  if (clip) {
    if (clip->left > r.left) r.left = clip->left;
    if (clip->top > r.top) r.top = clip->top;
    if (clip->right < r.right) r.right = clip->right;
    if (clip->bottom < r.bottom) r.bottom = clip->bottom;
  }
  return r;
}

i32 ClampOpacity(i32 v) { return v < 0 ? 0 : v > 256 ? 256 : v; }

bool Inside(const Rect& r, i32 w, i32 h) { return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h; }

}  // namespace

// Drops the low bits a channel lacks, then moves the rest into place. For a 5-bit red at bit 11,
// reduce is 3, so 0xFF becomes 0x1F and the mask 0xF800.
void GetDisplayChannelMasks(u32* red, u32* green, u32* blue) {
  const DisplayFormatInfo& f = DisplayFormat();
  *red = (0xFFu >> f.redReduce) << f.redPos;
  *green = (0xFFu >> f.greenReduce) << f.greenPos;
  *blue = (0xFFu >> f.blueReduce) << f.bluePos;
}

const char* GetBlendModeName(u32 id) { return id < 20 ? kModeNames[id] : "unknown"; }

// Blends srcRect of src onto dst with its top left corner at (x, y). The srcOffset values shift
// only the source pixels that are read, not the source alpha plane. Both alpha planes and the
// level table may be null.
bool BlendBlt(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, const Rect* clip, i32 x, i32 y, CDDS* src, i32 srcOffsetX,
              i32 srcOffsetY, const u8* srcAlpha, i32 srcAlphaPitch, const Rect* srcRect, i32 opacity, u32 mode,
              const u8* levelTable) {
  if (!dst || !src || mode >= kBlendModeCount) return true;
  // Level tables are accepted only for the first four modes, Normal, Add, Multiply and Screen.
  if (levelTable && mode > 3) return true;
  Rect s = srcRect ? *srcRect : Rect{0, 0, src->GetWidth(), src->GetHeight()};
  if (RectIsEmpty(s) || Far(x) || Far(y) || Far(s.left) || Far(s.top) || Far(s.right) || Far(s.bottom) ||
      Far(srcOffsetX) || Far(srcOffsetY))
    return true;
  // The source alpha plane is addressed in the source surface's coordinates.
  if (srcAlpha && !Inside(s, src->GetWidth(), src->GetHeight())) return true;
  const Rect c = SurfaceClip(dst, clip);
  Rect d{x, y, x + (s.right - s.left), y + (s.bottom - s.top)};
  i32 delta[4];
  if (!ClipRect(delta, &c, &d)) return true;
  // The source edges follow the cut of the target. A source 0..100 drawn at x = -10 covers
  // -10..90; the cut to 0..90 moves the left edge by 10, so reading starts at source column 10.
  s.left += delta[0];
  s.top += delta[1];
  s.right += delta[2];
  s.bottom += delta[3];

  u8* dstBits;
  i32 dstPitch;
  u32 bitCount = 0;
  if (!dst->LockAndGetBitCount(&dstBits, &dstPitch, &bitCount, &d)) return true;
  BlendBltParams p{};
  p.width = d.right - d.left;
  p.height = d.bottom - d.top;
  p.bytesPerPixel = bitCount / 8;
  GetDisplayChannelMasks(&p.redMask, &p.greenMask, &p.blueMask);
  // Locking with a rectangle gives the address of its first pixel, so the surface bits need no
  // offset, while the alpha planes must be advanced by hand. The i64 cast keeps row times pitch
  // from overflowing.
  u8* outAlpha = dstAlpha ? dstAlpha + static_cast<i64>(d.top) * dstAlphaPitch + d.left : nullptr;
  const u8* sAlpha = srcAlpha ? srcAlpha + static_cast<i64>(s.top) * srcAlphaPitch + s.left : nullptr;
  const Rect locked{s.left + srcOffsetX, s.top + srcOffsetY, s.right + srcOffsetX, s.bottom + srcOffsetY};
  u8* srcBits;
  i32 srcPitch;
  // The target is already locked here, so a failed source lock has to release it before leaving.
  if (!src->Lock(&srcBits, &srcPitch, &locked)) {
    dst->Unlock(&d);
    return true;
  }
  p.srcBits = srcBits;
  p.srcPitch = srcPitch;
  p.srcAlpha = sAlpha;
  p.srcAlphaPitch = srcAlphaPitch;
  p.backBits = dstBits;
  p.backPitch = dstPitch;
  p.backAlpha = outAlpha;
  p.backAlphaPitch = dstAlphaPitch;
  p.outBits = dstBits;
  p.outPitch = dstPitch;
  p.outAlpha = outAlpha;
  p.outAlphaPitch = dstAlphaPitch;
  u32 op = static_cast<u32>(opacity);
  // The swap flag travels inside the opacity and must be removed before clamping. Swapping
  // exchanges the source and background inputs, each with its alpha, while the output stays on
  // dst.
  if (op & kBlendSwapBit) {
    op &= ~kBlendSwapBit;
    std::swap(p.srcBits, p.backBits);
    std::swap(p.srcPitch, p.backPitch);
    std::swap(p.srcAlpha, p.backAlpha);
    std::swap(p.srcAlphaPitch, p.backAlphaPitch);
  }
  p.opacity = ClampOpacity(static_cast<i32>(op));
  // The kernel tables are indexed by bytes per pixel, and this keeps the index at 4 or below. A
  // level kernel can be missing for a format, in which case nothing is drawn.
  if (p.bytesPerPixel <= 4) {
    if (levelTable) {
      if (LevelKernel k = GetLevelKernelTable()[mode][p.bytesPerPixel]) k(&p, levelTable);
    } else {
      GetActiveBlendBltTable()[mode][p.bytesPerPixel](&p);
    }
  }
  src->Unlock(&locked);
  dst->Unlock(&d);
  return true;
}

// Shows back with src blended over it in dst. Where possible the kernel reads back and writes dst
// in a single pass, so the pixels under the source are not copied first. Otherwise the area is
// copied and the source blended on top. The clip limits only the source, not the restored
// background.
bool BlendBltOver(CDDS* dst, CDDS* back, const Rect* area, const Rect* clip, i32 x, i32 y, CDDS* src,
                  const u8* srcAlpha, i32 srcAlphaPitch, i32 opacity, u32 mode) {
  if (!dst || !back) return true;
  const Rect a = SurfaceClip(dst, area);
  if (RectIsEmpty(a)) return true;
  // Draws the whole of back at (0, 0) with r as the clip, so pixels keep their coordinates.
  auto copyBack = [&](const Rect& r) {
    if (!RectIsEmpty(r))
      BlendBlt(dst, nullptr, 0, &r, 0, 0, back, 0, 0, nullptr, 0, nullptr, 256, kBlendCopy, nullptr);
  };
  // The single pass uses one rectangle for both back and dst, hence the equal sizes. It does not
  // handle the swap flag, so such draws take the two-step way.
  const bool separate = back != dst && src && src != dst && src != back && mode < kBlendModeCount &&
                        back->GetWidth() == dst->GetWidth() && back->GetHeight() == dst->GetHeight() &&
                        !(static_cast<u32>(opacity) & kBlendSwapBit);
  Rect c = a;
  if (clip) {
    c.left = std::max(c.left, clip->left);
    c.top = std::max(c.top, clip->top);
    c.right = std::min(c.right, clip->right);
    c.bottom = std::min(c.bottom, clip->bottom);
  }
  Rect s{0, 0, src ? src->GetWidth() : 0, src ? src->GetHeight() : 0};
  Rect d{x, y, x + s.right, y + s.bottom};
  i32 delta[4];
  // ClipRect comes last because it changes d and fills delta, which are used only when the source
  // lands inside the clip.
  const bool lands = separate && !RectIsEmpty(c) && !RectIsEmpty(s) && !Far(x) && !Far(y) && ClipRect(delta, &c, &d);
  if (!lands) {
    // When back is dst itself, the background is already in place. With no source, the BlendBlt
    // call returns at once and only the copy remains.
    if (back != dst) copyBack(a);
    return BlendBlt(dst, nullptr, 0, &c, x, y, src, 0, 0, srcAlpha, srcAlphaPitch, nullptr, opacity, mode, nullptr);
  }
  s.left += delta[0];
  s.top += delta[1];
  s.right += delta[2];
  s.bottom += delta[3];
  u8* backBits;
  i32 backPitch;
  u32 backBitCount = 0;
  // This lock and the next only read the pixel formats, before any pixel is changed. The kernel
  // takes one pixel size for all its surfaces, so differing formats fall back to copy and blend.
  if (!back->LockAndGetBitCount(&backBits, &backPitch, &backBitCount, &d)) return true;
  back->Unlock(&d);
  u8* dstBits;
  i32 dstPitch;
  u32 bitCount = 0;
  if (!dst->LockAndGetBitCount(&dstBits, &dstPitch, &bitCount, &d)) return true;
  dst->Unlock(&d);
  if (bitCount != backBitCount || bitCount / 8 > 4) {
    copyBack(a);
    return BlendBlt(dst, nullptr, 0, &c, x, y, src, 0, 0, srcAlpha, srcAlphaPitch, nullptr, opacity, mode, nullptr);
  }
  // The area around the source's rectangle.
  copyBack(Rect{a.left, a.top, a.right, d.top});
  // The four strips surround d without overlapping. For an area of 640 by 480 and d covering
  // 100..300 by 50..200, they are rows 0..50 and 200..480 at full width, then columns 0..100 and
  // 300..640 of rows 50..200. They are copied before the locks below, since BlendBlt takes its
  // own.
  copyBack(Rect{a.left, d.bottom, a.right, a.bottom});
  copyBack(Rect{a.left, d.top, d.left, d.bottom});
  copyBack(Rect{d.right, d.top, a.right, d.bottom});
  u8* srcBits;
  i32 srcPitch;
  if (!src->Lock(&srcBits, &srcPitch, &s)) return true;
  back->Lock(&backBits, &backPitch, &d);
  dst->Lock(&dstBits, &dstPitch, &d);
  BlendBltParams p{};
  p.width = d.right - d.left;
  p.height = d.bottom - d.top;
  p.bytesPerPixel = bitCount / 8;
  GetDisplayChannelMasks(&p.redMask, &p.greenMask, &p.blueMask);
  p.srcBits = srcBits;
  p.srcPitch = srcPitch;
  p.srcAlpha = srcAlpha ? srcAlpha + static_cast<i64>(s.top) * srcAlphaPitch + s.left : nullptr;
  p.srcAlphaPitch = srcAlphaPitch;
  p.backBits = backBits;
  p.backPitch = backPitch;
  p.outBits = dstBits;
  p.outPitch = dstPitch;
  p.opacity = ClampOpacity(opacity);
  GetActiveBlendBltTable()[mode][p.bytesPerPixel](&p);
  dst->Unlock(&d);
  back->Unlock(&d);
  src->Unlock(&s);
  return true;
}

// Repeats the whole draw with each update rectangle as the clip; x, y and srcRect stay the same,
// so the pieces line up. Rectangles in the list should not overlap, because shared pixels would be
// blended twice. A null list means one draw.
bool BlendBltList(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, const Rect* clip, i32 x, i32 y, CDDS* src,
                  const u8* srcAlpha, i32 srcAlphaPitch, const Rect* srcRect, i32 opacity, u32 mode,
                  const u8* levelTable, const AreaList* areas) {
  if (!areas) {
    return BlendBlt(dst, dstAlpha, dstAlphaPitch, clip, x, y, src, 0, 0, srcAlpha, srcAlphaPitch, srcRect, opacity,
                    mode, levelTable);
  }
  for (u32 i = 0; i < areas->count; ++i) {
    Rect r = areas->rects[i];
    if (clip) {
      if (clip->left > r.left) r.left = clip->left;
      if (clip->top > r.top) r.top = clip->top;
      if (clip->right < r.right) r.right = clip->right;
      if (clip->bottom < r.bottom) r.bottom = clip->bottom;
    }
    BlendBlt(dst, dstAlpha, dstAlphaPitch, &r, x, y, src, 0, 0, srcAlpha, srcAlphaPitch, srcRect, opacity, mode,
             levelTable);
  }
  return true;
}

namespace {

// Fills d, which must already lie within the surface, with m cut by the same amounts. The pixel is
// in display format, the opacity already clamped and the mode already checked, as the mode indexes
// the kernel table directly.
void FillOne(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, const Rect& d, const Rect& m, u32 pixel, const u8* mask,
             i32 maskPitch, i32 opacity, u32 mode) {
  u8* bits;
  i32 pitch;
  u32 bitCount = 0;
  if (!dst->LockAndGetBitCount(&bits, &pitch, &bitCount, &d)) return;
  FillMaskParams p{};
  p.width = d.right - d.left;
  p.height = d.bottom - d.top;
  p.bytesPerPixel = bitCount / 8;
  u8* a = dstAlpha ? dstAlpha + static_cast<i64>(d.top) * dstAlphaPitch + d.left : nullptr;
  p.backBits = bits;
  p.backPitch = pitch;
  p.backAlpha = a;
  p.backAlphaPitch = dstAlphaPitch;
  p.outBits = bits;
  p.outPitch = pitch;
  p.outAlpha = a;
  p.outAlphaPitch = dstAlphaPitch;
  p.colour = pixel;
  p.mask = mask ? mask + static_cast<i64>(m.top) * maskPitch + m.left : nullptr;
  p.maskPitch = maskPitch;
  p.opacity = opacity;
  GetDisplayChannelMasks(&p.redMask, &p.greenMask, &p.blueMask);
  if (p.bytesPerPixel <= 4) GetFillMaskTable()[mode][p.bytesPerPixel](&p);
  dst->Unlock(&d);
}

// Cuts d to c and moves the mask rectangle's edges with it.
bool CutWithMask(const Rect& c, Rect* d, Rect* m) {
  i32 delta[4];
  const bool any = ClipRect(delta, &c, d);
  m->left += delta[0];
  m->top += delta[1];
  m->right += delta[2];
  m->bottom += delta[3];
  return any;
}

}  // namespace

// The size of the fill comes from maskRect, or from the whole of dst without one, and its corner
// goes to (x, y).
bool BlendFillMask(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, const Rect* clip, i32 x, i32 y, u32 colour,
                   const u8* mask, i32 maskPitch, const Rect* maskRect, i32 opacity, u32 mode, const AreaList* areas) {
  if (!dst || mode >= kBlendModeCount) return true;
  const Rect m0 = maskRect ? *maskRect : Rect{0, 0, dst->GetWidth(), dst->GetHeight()};
  if (RectIsEmpty(m0) || Far(x) || Far(y) || Far(m0.left) || Far(m0.top) || Far(m0.right) || Far(m0.bottom))
    return true;
  const Rect c = SurfaceClip(dst, clip);
  const Rect d0{x, y, x + (m0.right - m0.left), y + (m0.bottom - m0.top)};
  const u32 pixel = CDD::RgbToPixel(colour);
  const i32 op = ClampOpacity(opacity);
  if (!areas) {
    Rect d = d0, m = m0;
    if (CutWithMask(c, &d, &m)) FillOne(dst, dstAlpha, dstAlphaPitch, d, m, pixel, mask, maskPitch, op, mode);
    return true;
  }
  for (u32 i = 0; i < areas->count; ++i) {
    // Each round starts from the uncut rectangles, so one area's cut does not carry into the next.
    // Cutting to the area and then to the clip moves the mask edges twice, and the shifts add up.
    Rect d = d0, m = m0;
    if (!CutWithMask(areas->rects[i], &d, &m)) continue;
    if (!CutWithMask(c, &d, &m)) continue;
    FillOne(dst, dstAlpha, dstAlphaPitch, d, m, pixel, mask, maskPitch, op, mode);
  }
  return true;
}

bool BlendBltTransform(CDDS* dst, const Rect* clip, CDDS* src, const u8* srcAlpha, i32 srcAlphaPitch,
                       const Rect* srcRect, i32 opacity, u32 mode, i32 x16, i32 y16, i32 scaleX, i32 scaleY,
                       i32 angle) {
  return BlendBltTransformList(dst, clip, src, srcAlpha, srcAlphaPitch, srcRect, opacity, mode, x16, y16, scaleX,
                               scaleY, angle, nullptr);
}

// Returns false only for a missing surface or an empty clip; an empty source or a failed lock
// still gives true.
bool BlendBltTransformList(CDDS* dst, const Rect* clip, CDDS* src, const u8* srcAlpha, i32 srcAlphaPitch,
                           const Rect* srcRect, i32 opacity, u32 mode, i32 x16, i32 y16, i32 scaleX, i32 scaleY,
                           i32 angle, const AreaList* areas, TransformSamples* samples) {
  if (!dst || !src) return false;
  const Rect s = srcRect ? *srcRect : Rect{0, 0, src->GetWidth(), src->GetHeight()};
  const Rect c = SurfaceClip(dst, clip);
  if (RectIsEmpty(c)) return false;
  if (RectIsEmpty(s)) return true;
  // The source alpha plane is addressed in the source surface's coordinates.
  if (srcAlpha && !Inside(s, src->GetWidth(), src->GetHeight())) return true;
  u8* dstBits;
  i32 dstPitch;
  u32 bitCount = 0;
  if (!dst->LockAndGetBitCount(&dstBits, &dstPitch, &bitCount, &c)) return true;
  TransformBltParams p{};
  p.clipWidth = c.right - c.left;
  p.clipHeight = c.bottom - c.top;
  p.bytesPerPixel = bitCount / 8;
  p.scaleX = scaleX;
  p.scaleY = scaleY;
  p.angle = angle;
  p.srcWidth = s.right - s.left;
  p.srcHeight = s.bottom - s.top;
  // Positions are 16.16 fixed point and become relative to the locked clip: x16 of 100 << 16 with
  // a clip starting at 20 gives 80 << 16. Unsigned arithmetic makes any wrap-around well defined.
  p.posX = static_cast<i32>(static_cast<u32>(x16) - (static_cast<u32>(c.left) << 16));
  p.posY = static_cast<i32>(static_cast<u32>(y16) - (static_cast<u32>(c.top) << 16));
  p.srcAlpha = srcAlpha ? srcAlpha + static_cast<i64>(s.top) * srcAlphaPitch + s.left : nullptr;
  p.srcAlphaPitch = srcAlphaPitch;
  p.backBits = dstBits;
  p.backPitch = dstPitch;
  p.outBits = dstBits;
  p.outPitch = dstPitch;
  p.opacity = opacity > 256 ? 256 : opacity;
  GetDisplayChannelMasks(&p.redMask, &p.greenMask, &p.blueMask);
  p.samples = samples;
  // Called once for the whole draw, before the loop, so all the areas share one start.
  if (samples) samples->StartDraw();
  u8* srcBits;
  i32 srcPitch;
  if (src->Lock(&srcBits, &srcPitch, &s)) {
    p.srcBits = srcBits;
    p.srcPitch = srcPitch;
    if (!areas) {
      TransformBlit(&p, mode, nullptr, false);
    } else {
      for (u32 i = 0; i < areas->count; ++i) {
        const Rect& r = areas->rects[i];
        // Areas are moved into the clip's coordinates to match posX and posY. The transform itself
        // is unchanged between areas; only the limit differs.
        const Rect limit{r.left - c.left, r.top - c.top, r.right - c.left, r.bottom - c.top};
        if (!RectIsEmpty(limit)) TransformBlit(&p, mode, nullptr, false, &limit);
      }
    }
    src->Unlock(&s);
  }
  dst->Unlock(&c);
  return true;
}

// Runs the same transform code as the drawing, with the last argument true and no pixel pointers
// set, to obtain only the rectangle. The position is taken relative to the clip's corner, and out
// is zeroed first.
bool GetTransformBltBounds(Rect* out, const Rect* clip, const Rect* srcRect, i32 x16, i32 y16, i32 scaleX,
                           i32 scaleY, i32 angle) {
  if (!out || !clip || !srcRect) return false;
  *out = Rect{0, 0, 0, 0};
  TransformBltParams p{};
  p.clipWidth = clip->right - clip->left;
  p.clipHeight = clip->bottom - clip->top;
  p.scaleX = scaleX;
  p.scaleY = scaleY;
  p.angle = angle;
  p.srcWidth = srcRect->right - srcRect->left;
  p.srcHeight = srcRect->bottom - srcRect->top;
  p.posX = static_cast<i32>(static_cast<u32>(x16) - (static_cast<u32>(clip->left) << 16));
  p.posY = static_cast<i32>(static_cast<u32>(y16) - (static_cast<u32>(clip->top) << 16));
  TransformBlit(&p, 0, out, true);
  return true;
}

// Scales first, then rotates about the origin, with scale, cosine and sine in 16.16. Point (10, 0)
// at scale 0x20000 becomes (20, 0); with cosine 0 and sine 65536 it ends at (0, 20). The products
// are 64-bit, so they do not overflow before the shift.
bool RotateScalePoint(Point* out, const Point* point, const Point* scale16, i32 angle) {
  const i64 X = (static_cast<i64>(point->x) * scale16->x) >> 16;
  const i64 Y = (static_cast<i64>(point->y) * scale16->y) >> 16;
  i32 c, s;
  FixedCosSin(angle, &c, &s);
  out->x = static_cast<i32>((c * X - s * Y) >> 16);
  out->y = static_cast<i32>((s * X + c * Y) >> 16);
  return true;
}

// Moves the pixels of rect, or of the whole clip, by (dx, dy). Both the source and the target are
// kept within the clip, and nothing is filled in: uncovered pixels keep their old contents.
bool ScrollSurfaceRect(CDDS* surface, const Rect* clip, const Rect* rect, i32 dx, i32 dy) {
  if (!surface || Far(dx) || Far(dy)) return true;
  const Rect bounds = SurfaceClip(surface, clip);
  Rect from = bounds;
  if (rect) {
    from = *rect;
    if (!ClipRect(nullptr, &bounds, &from)) return true;
  } else if (RectIsEmpty(from)) {
    return true;
  }
  Rect to{from.left + dx, from.top + dy, from.right + dx, from.bottom + dy};
  i32 delta[4];
  if (!ClipRect(delta, &bounds, &to)) return true;
  // Only the left and top need to follow, as the size is taken from the cut target. For 0..100
  // scrolled by -30, the target -30..70 is cut to 0..70, from.left becomes 30 and 70 columns move.
  from.left += delta[0];
  from.top += delta[1];
  u8* bits;
  i32 pitch;
  u32 bitCount = 0;
  // The whole surface is locked here, so the move routines receive surface coordinates together
  // with the base address.
  if (!surface->LockAndGetBitCount(&bits, &pitch, &bitCount, nullptr)) return true;
  const i32 w = to.right - to.left, h = to.bottom - to.top;
  switch (bitCount / 8) {
    case 2: MoveRect16(bits, pitch, from.left, from.top, to.left, to.top, w, h); break;
    case 3: MoveRect24(bits, pitch, from.left, from.top, to.left, to.top, w, h); break;
    case 4: MoveRect32(bits, pitch, from.left, from.top, to.left, to.top, w, h); break;
    default: break;
  }
  surface->Unlock(nullptr);
  return true;
}
