/*
 * Clips the requested rectangle to both surfaces, locks them and hands the worker raw pointers,
 * sizes and colour masks, once for the whole rectangle or once per area that overlaps it. A
 * separate destination is written from its own top left corner, not at the source position. It is
 * locked before the source and unlocked after it, also when the source lock fails.
 */
#include "LibFilter/FilterImage.h"

#include "LibDx/DDS.h"
#include "LibDx/RectHelpers.h"

bool RunFilterFrame(const SrcPos& pos, CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect,
                    const AreaList* areas, FilterWorker worker, const void* params) {
  if (!src) {
    Trace(&pos, 0, "error.");
    return false;
  }
  // A null dst means in place from here on, so a shared surface is locked only once.
  if (dst == src) dst = nullptr;

  DDPixelFormat pf{};
  src->GetPixelFormat(&pf);

  const Rect whole{0, 0, src->GetWidth(), src->GetHeight()};
  Rect rect = srcRect ? *srcRect : whole;
  // Nothing left to filter counts as success, and outRect stays unwritten.
  if (!ClipRect(nullptr, &whole, &rect)) return true;
  if (dst) {
    const Rect dstWhole{0, 0, dst->GetWidth(), dst->GetHeight()};
    if (!ClipRect(nullptr, &dstWhole, &rect)) return true;
  }
  if (outRect) *outRect = rect;

  const i32 w = rect.right - rect.left, h = rect.bottom - rect.top;
  const Rect dstRect{0, 0, w, h};
  u8* dstBits = nullptr;
  i32 dstPitch = 0;
  if (dst && !dst->Lock(&dstBits, &dstPitch, &dstRect)) {
    Trace(&pos, 0, "error.");
    return false;
  }

  bool ok = true;
  u8* srcBits = nullptr;
  i32 srcPitch = 0;
  u32 bitCount = 0;
  if (!src->LockAndGetBitCount(&srcBits, &srcPitch, &bitCount, &rect)) {
    Trace(&pos, 0, "error.");
    ok = false;
  } else {
    FilterImage image{w, h, dstBits, dstPitch, srcBits, srcPitch, bitCount / 8, pf.redMask, pf.greenMask, pf.blueMask};
    if (!areas) {
      worker(image, rect, params);
    } else {
      // Overlapping areas are not merged: in place, a pixel in two areas is filtered twice, the
      // second time from its own result.
      for (u32 i = 0; i < areas->count; ++i) {
        Rect part = rect;
        i32 d[4];
        if (!ClipRect(d, &areas->rects[i], &part)) continue;
        FilterImage sub = image;
        sub.width = part.right - part.left;
        sub.height = part.bottom - part.top;
        sub.srcBits = srcBits + static_cast<std::ptrdiff_t>(d[1]) * srcPitch + d[0] * image.bytesPerPixel;
        if (dstBits) sub.dstBits = dstBits + static_cast<std::ptrdiff_t>(d[1]) * dstPitch + d[0] * image.bytesPerPixel;
        worker(sub, part, params);
      }
    }
    src->Unlock(&rect);
  }
  if (dst) dst->Unlock(&dstRect);
  return ok;
}

FilterChannels GetFilterChannels(const FilterImage& image) {
  FilterChannels ch{};
  const u32 masks[3] = {image.rMask, image.gMask, image.bMask};
  for (int c = 0; c < 3; ++c) {
    u8 rs = 0, ls = 0, bits = 0;
    GetMaskShifts(masks[c], 2, &rs, &ls, &bits);
    // For a green mask of 0x07E0 the fields become position 5, width 6, reduce 2 and top 11.
    ch.mask[c] = masks[c] & 0xFFFF;
    ch.pos[c] = ls;
    ch.width[c] = bits;
    ch.reduce[c] = rs;
    ch.top[c] = ls + bits;
  }
  return ch;
}
