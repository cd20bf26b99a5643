/*
 * Shifts each row sideways by a whole number of pixels and repeats the row's edge pixel into the
 * gap. The entry point refuses a null offset table, then passes it through the frame runner to the
 * worker; a separate helper can fill such a table from the shared sine.
 */
#include "LibFilter/RasterScroll.h"

#include "LibFilter/FilterImage.h"
#include "LibFilter/SineTable.h"

namespace {

void FillPixels(u8* out, const u8* pixel, i32 count, u32 bpp) {
  for (i32 i = 0; i < count; ++i, out += bpp) std::memcpy(out, pixel, bpp);
}

// Byte-wise, so one routine serves every pixel size; memmove keeps in-place rows safe.
void RasterScrollWorker(const FilterImage& im, const Rect& rect, const void* params) {
  const i32* offsets = static_cast<const i32*>(params);
  const u32 bpp = im.bytesPerPixel;
  const i32 w = im.width;
  for (i32 y = 0; y < im.height; ++y) {
    const u8* in = SrcRow(im, y);
    u8* out = OutRow(im, y);
    i32 o = offsets[rect.top + y];
    u8 edge[4];
    if (o >= 0) {
      if (o > w - 1) o = w - 1;
      // The edge pixel is saved first because an in-place move can overwrite it. With w = 4 and o
      // = 2, a row ABCD becomes AAAB.
      std::memcpy(edge, in, bpp);
      std::memmove(out + static_cast<size_t>(o) * bpp, in, static_cast<size_t>(w - o) * bpp);
      FillPixels(out, edge, o, bpp);
    } else {
      if (o < -(w - 1)) o = -(w - 1);
      std::memcpy(edge, in + static_cast<size_t>(w - 1) * bpp, bpp);
      std::memmove(out, in + static_cast<size_t>(-o) * bpp, static_cast<size_t>(w + o) * bpp);
      FillPixels(out + static_cast<size_t>(w + o) * bpp, edge, -o, bpp);
    }
  }
}

}  // namespace

bool FilterRasterScroll(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const i32* rowOffsets) {
  if (!rowOffsets) {
    TRACE_ERROR();
    return false;
  }
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, nullptr, RasterScrollWorker, rowOffsets);
}

bool MakeRasterScrollOffsets(i32* out, i32 count, u32 phase, u32 step, i32 amplitude) {
  if (!out || count < 0) {
    TRACE_ERROR();
    return false;
  }
  u32 p = phase;
  // Phase 16384 picks entry 256, the peak of 2^30, and yields the amplitude itself; the shift
  // rounds negative products down.
  for (i32 i = 0; i < count; ++i, p += step)
    out[i] = static_cast<i32>((static_cast<i64>(SineTable[(p >> 6) & 1023]) * amplitude) >> 30);
  return true;
}
