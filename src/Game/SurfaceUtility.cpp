/*
 * Copies and darkens whole surfaces through the blend routines.
 */
#include "Game/SurfaceUtility.h"

#include "LibDx/BlendBlt.h"

bool CopySurface(CDDS* dst, CDDS* src) {
  // Missing surfaces also count as success, so true does not prove that a copy was made.
  if (!dst || !src || dst == src) return true;
  BlendBlt(dst, dst->GetAlpha(), static_cast<i32>(dst->GetAlphaPitch()), nullptr, 0, 0, src, 0, 0, src->GetAlpha(),
           static_cast<i32>(src->GetAlphaPitch()), nullptr, 256, kBlendCopy, nullptr);
  dst->GetMosaicAreas().Copy(&src->GetMosaicAreas(), nullptr);
  return true;
}

bool DimSurface(CDDS* surface) {
  if (!surface) return true;
  // 0xC8 is 200, so each channel keeps about 200/255, or 78 percent.
  return BlendFillMask(surface, nullptr, 0, nullptr, 0, 0, 0xC8C8C8, nullptr, 0, nullptr, 256, kBlendMultiply,
                       nullptr);
}
