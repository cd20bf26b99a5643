/*
 * Shrinks a surface by a whole-number factor into a thumbnail and renews its mosaics at the
 * smaller size. CaptureThumbnails makes the large picture from the frame and then the small one
 * from the large, each through CreateTumb. That calls ShrinkSurface, which works out the pixel
 * formats and locks both surfaces, and ShrinkPixels, which picks the loop for the two pixel sizes.
 * The mosaic areas travel with the pictures, scaled by the same factor, so the second step can use
 * what the first left.
 */
#include "Game/SaveControl/CreateTumb.h"

#include "Game/EffectControl/Geometric/Ellipse.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/SurfaceUtility.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/BlendParams.h"
#include "LibDx/DD.h"
#include "LibDx/DDS.h"
#include "LibDx/MosaicAreaEs.h"
#include "LibDx/RectHelpers.h"
#include "LibFilter/Mosaic.h"
#include "LibGame/AlphaSurface.h"

namespace {

bool Fail() {
  TRACE_ERROR();
  return false;
}

// Each output pixel is the mean of a factor by factor block, taken per channel and rounded down.
// Pixel sizes are template arguments, so the byte loops have a fixed length.
template <u32 SrcBytes, u32 DstBytes>
void ShrinkRows(const ShrinkParams& p, i32 outWidth, i32 outHeight) {
  const u32 f = p.factor;
  const u32 area = f * f;
  for (i32 oy = 0; oy < outHeight; ++oy) {
    u8* out = p.dstBits + static_cast<i64>(oy) * p.dstPitch;
    for (i32 ox = 0; ox < outWidth; ++ox) {
      u32 sum[3] = {0, 0, 0};
      for (u32 by = 0; by < f; ++by) {
        const u8* in = p.srcBits + static_cast<i64>(oy * static_cast<i32>(f) + static_cast<i32>(by)) * p.srcPitch +
                       static_cast<i64>(ox) * f * SrcBytes;
        for (u32 bx = 0; bx < f; ++bx, in += SrcBytes) {
          u32 pixel = 0;
          // Pixels are put together byte by byte, lowest first, which also handles 3-byte pixels
          // and needs no alignment.
          for (u32 i = 0; i < SrcBytes; ++i) pixel |= static_cast<u32>(in[i]) << (8 * i);
          // Brings a channel up to 8 bits. For green in a 5-6-5 format (left 5, right 2), a full
          // 63 becomes 252, and the mask removes the red bits that the first shift left above it.
          for (int c = 0; c < 3; ++c) sum[c] += ((pixel >> p.srcLeft[c]) << p.srcRight[c]) & 255;
        }
      }
      u32 value = 0;
      // The reverse way: a mean of 248 for 5-bit red (right 3, left 11) becomes 31 and then
      // 0xF800.
      for (int c = 0; c < 3; ++c) value |= ((sum[c] / area) >> p.dstRight[c]) << p.dstLeft[c];
      for (u32 i = 0; i < DstBytes; ++i) out[i] = static_cast<u8>(value >> (8 * i));
      out += DstBytes;
    }
  }
}

template <u32 SrcBytes>
bool ShrinkFrom(const ShrinkParams& p, i32 w, i32 h) {
  switch (p.dstBytes) {
    case 2: ShrinkRows<SrcBytes, 2>(p, w, h); return true;
    case 3: ShrinkRows<SrcBytes, 3>(p, w, h); return true;
    case 4: ShrinkRows<SrcBytes, 4>(p, w, h); return true;
    default: return false;
  }
}

bool FormatShifts(CDDS* surface, u32* bytes, u8 right[3], u8 left[3]) {
  DDPixelFormat format;
  if (!surface->GetPixelFormat(&format)) return false;
  *bytes = format.rgbBitCount / 8;
  const u32 masks[3] = {format.redMask, format.greenMask, format.blueMask};
  for (int c = 0; c < 3; ++c) {
    u8 bits = 0;
    GetMaskShifts(masks[c], *bytes, &right[c], &left[c], &bits);
  }
  return true;
}

}  // namespace

bool ShrinkPixels(const ShrinkParams* params) {
  if (!params || params->factor == 0 || !params->srcBits || !params->dstBits) return Fail();
  // Division drops the remainder, so source columns and rows past the last full block are not
  // read. The room in the destination is not tested here; ShrinkSurface does that before calling.
  const i32 w = params->srcWidth / static_cast<i32>(params->factor);
  const i32 h = params->srcHeight / static_cast<i32>(params->factor);
  if (w <= 0 || h <= 0) return Fail();
  bool ok = false;
  switch (params->srcBytes) {
    case 2: ok = ShrinkFrom<2>(*params, w, h); break;
    case 3: ok = ShrinkFrom<3>(*params, w, h); break;
    case 4: ok = ShrinkFrom<4>(*params, w, h); break;
    default: break;
  }
  return ok || Fail();
}

bool ShrinkSurface(CDDS* destination, CDDS* source, u32 factor) {
  // A zero factor would divide by zero.
  if (!destination || !source || factor == 0) return Fail();
  const i32 f = static_cast<i32>(factor);
  if (destination->GetWidth() < source->GetWidth() / f || destination->GetHeight() < source->GetHeight() / f)
    return Fail();
  ShrinkParams p{};
  if (!FormatShifts(destination, &p.dstBytes, p.dstRight, p.dstLeft) ||
      !FormatShifts(source, &p.srcBytes, p.srcRight, p.srcLeft))
    return Fail();
  p.srcWidth = source->GetWidth();
  p.srcHeight = source->GetHeight();
  p.factor = factor;
  u8* dstBits = nullptr;
  u8* srcBits = nullptr;
  if (!destination->Lock(&dstBits, &p.dstPitch, nullptr)) return Fail();
  // The destination is already locked, so it must be released before giving up.
  if (!source->Lock(&srcBits, &p.srcPitch, nullptr)) {
    destination->Unlock(nullptr);
    return Fail();
  }
  p.dstBits = dstBits;
  p.srcBits = srcBits;
  const bool ok = ShrinkPixels(&p);
  source->Unlock(nullptr);
  destination->Unlock(nullptr);
  return ok;
}

bool CreateTumb(CDDS* destination, i32 width, i32 height, CDDS* source, const MosaicAreaEs* sourceAreas,
                i32 mosaicBlock) {
  if (!destination || !source) return Fail();
  if (!destination->CreateSurface(width, height, DDSCAPS_SYSTEMMEMORY, kNoColorKey)) return Fail();
  // The shrunken picture may not cover the surface: 800x300 onto 400x300 has ratios 2 and 1, takes
  // factor 2 and fills only 400x150. The rest keeps this clear colour.
  destination->Cls(0, nullptr);
  destination->GetMosaicAreas().Clear();
  u32 factor = 1;
  if (source->GetWidth() > 0 && source->GetHeight() > 0) {
    const i32 fx = source->GetWidth() / width;
    const i32 fy = source->GetHeight() / height;
    factor = static_cast<u32>(fx > fy ? fx : fy);
    // A source smaller than the thumbnail gives factor 0: it stays cleared.
    if (factor == 0) return Fail();
    ShrinkSurface(destination, source, factor);
  }
  if (!sourceAreas || sourceAreas->GetCount() == 0) return true;
  CDDS temp;
  AlphaSurface plane;
  if (!temp.CreateSurface(width, height, DDSCAPS_SYSTEMMEMORY, kNoColorKey) ||
      !plane.Create(static_cast<u32>(width), static_cast<u32>(height), 1, false))
    return Fail();
  // The plane is the sharp picture's opacity: 255 keeps it, and the circles drawn with 0 let the
  // mosaic show.
  plane.Fill(255);
  const i32 f = static_cast<i32>(factor);
  for (MosaicAreaNode* n = sourceAreas->First(); n != sourceAreas->End(); n = n->next)
    if (n->area.kind == 0) DrawFilledCircle(nullptr, nullptr, &plane, nullptr, n->area.a / f, n->area.b / f, n->area.c / f, 0, nullptr);
  // The sharp picture must be copied first, because the filter then works over the whole
  // destination in place. Blending the copy back through the plane leaves mosaic only inside the
  // circles.
  CopySurface(&temp, destination);
  FilterMosaic(destination, nullptr, destination, nullptr, mosaicBlock, mosaicBlock);
  BlendBlt(destination, nullptr, 0, nullptr, 0, 0, &temp, 0, 0, plane.GetTopRow(), plane.GetPitch(), nullptr, 256,
           kBlendNormal, nullptr);
  // The scale is a change from full size in 65536ths: factor 1 gives 0, factor 2 gives -32768
  // (half), factor 4 gives -49152 (a quarter).
  const i32 scale = 65536 / f - 65536;
  MosaicAreaEs::AddTransformed(&destination->GetMosaicAreas(), sourceAreas, nullptr, 0, 0, 0, 0, scale, scale, 0);
  return true;
}

bool CaptureThumbnails(CDDS* frame, CDDS* large, CDDS* small) {
  if (!frame || !large || !small) return Fail();
  // The large one must come first, since the small one reads its pixels and its scaled areas. An
  // 800x600 frame is shrunk by 2 and then by 4.
  CreateTumb(large, kLargeThumbWidth, kLargeThumbHeight, frame, &frame->GetMosaicAreas(), 10);
  CreateTumb(small, kSmallThumbWidth, kSmallThumbHeight, large, &large->GetMosaicAreas(), 6);
  return true;
}

// Both surfaces belong to the live save state.
CDDS* GetLargeThumbnail() { return &GetSaveState().largeThumbnail; }
CDDS* GetSmallThumbnail() { return &GetSaveState().smallThumbnail; }
