#include "Game/SurfaceUtility.h"

#include <algorithm>

#include "LibDx/BlitLoops.h"

namespace {

void ChannelMasks(u32* red, u32* green, u32* blue) {
  const DisplayFormatInfo& f = DisplayFormat;
  *red = (0xFFu >> f.redReduce) << f.redPos;
  *green = (0xFFu >> f.greenReduce) << f.greenPos;
  *blue = (0xFFu >> f.blueReduce) << f.bluePos;
}

// One Copy-kernel call over r, which lies inside both surfaces.
void CopyArea(CDDS* dst, CDDS* src, const Rect& r, bool withAlpha) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  u8* out;
  i32 outPitch;
  u32 bits;
  if (!dst->LockAndGetBitCount(&out, &outPitch, &bits, &r)) return;
  u8* in;
  i32 inPitch;
  if (!src->Lock(&in, &inPitch, &r)) {
    dst->Unlock(&r);
    return;
  }
  BlendBltParams p{};
  p.width = r.right - r.left;
  p.height = r.bottom - r.top;
  p.bytesPerPixel = bits / 8;
  p.srcBits = in;
  p.srcPitch = inPitch;
  p.backBits = out;
  p.backPitch = outPitch;
  p.outBits = out;
  p.outPitch = outPitch;
  if (withAlpha && src->GetAlpha() && dst->GetAlpha()) {
    p.srcAlpha = src->GetAlpha() + static_cast<i64>(r.top) * src->GetAlphaPitch() + r.left;
    p.srcAlphaPitch = static_cast<i32>(src->GetAlphaPitch());
    p.outAlpha = dst->GetAlpha() + static_cast<i64>(r.top) * dst->GetAlphaPitch() + r.left;
    p.outAlphaPitch = static_cast<i32>(dst->GetAlphaPitch());
    p.backAlpha = p.outAlpha;
    p.backAlphaPitch = p.outAlphaPitch;
  }
  p.opacity = 256;
  ChannelMasks(&p.redMask, &p.greenMask, &p.blueMask);
  if (p.bytesPerPixel <= 4) GetActiveBlendBltTable()[kBlendCopy][p.bytesPerPixel](&p);
  src->Unlock(&r);
  dst->Unlock(&r);
}

Rect CommonArea(const CDDS* a, const CDDS* b) {
  return Rect{0, 0, std::min(a->GetWidth(), b->GetWidth()), std::min(a->GetHeight(), b->GetHeight())};
}

Rect Intersect(const Rect& a, const Rect& b) {
  return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

}  // namespace

bool CopySurfaceRects(CDDS* dst, CDDS* src, const Rect* rects, u32 count) {
  if (!dst || !src || dst == src) return true;
  const Rect bounds = CommonArea(dst, src);
  if (!rects) {
    CopyArea(dst, src, bounds, false);
    return true;
  }
  for (u32 i = 0; i < count; ++i) CopyArea(dst, src, Intersect(rects[i], bounds), false);
  return true;
}

bool CopySurface(CDDS* dst, CDDS* src) {
  if (!dst || !src || dst == src) return true;
  CopyArea(dst, src, CommonArea(dst, src), true);
  dst->GetMosaicAreas().Copy(&src->GetMosaicAreas(), nullptr);
  return true;
}

bool DimSurface(CDDS* surface) {
  if (!surface) return true;
  const Rect r{0, 0, surface->GetWidth(), surface->GetHeight()};
  if (r.right <= 0 || r.bottom <= 0) return true;
  u8* bits;
  i32 pitch;
  u32 bitCount;
  if (!surface->LockAndGetBitCount(&bits, &pitch, &bitCount, &r)) return true;
  FillMaskParams p{};
  p.width = r.right;
  p.height = r.bottom;
  p.bytesPerPixel = bitCount / 8;
  p.backBits = bits;
  p.backPitch = pitch;
  p.outBits = bits;
  p.outPitch = pitch;
  p.colour = CDD::RgbToPixel(0xC8C8C8);
  p.opacity = 256;
  ChannelMasks(&p.redMask, &p.greenMask, &p.blueMask);
  if (p.bytesPerPixel <= 4) GetFillMaskTable()[kBlendMultiply][p.bytesPerPixel](&p);
  surface->Unlock(&r);
  return true;
}
