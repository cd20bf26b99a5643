/*
 * Fills each block of a grid with one pixel sampled from its middle. FilterMosaic hands the block
 * size to MosaicWorker through RunFilterFrame, and the worker picks the row loop for the pixel
 * size. Each band of rows is built once, then copied downwards.
 */
#include "LibFilter/Mosaic.h"

#include "LibFilter/FilterImage.h"

namespace {

struct MosaicParams {
  i32 blockWidth;
  i32 blockHeight;
};

template <u32 Bpp>
void MosaicRows(const FilterImage& im, i32 bw, i32 bh) {
  FilterOutput out;
  if (!out.Begin(SRCPOS, im)) return;
  const i32 w = im.width, h = im.height;
  for (i32 y0 = 0; y0 < h; y0 += bh) {
    const i32 y1 = y0 + bh < h ? y0 + bh : h;
    // A band cut short by the bottom edge samples the middle of what remains: with height 10 and
    // blocks of 4, the last band is rows 8 and 9 and reads row 9.
    const u8* sampleRow = SrcRow(im, (y0 + y1) >> 1);
    // The first row of the band, then copies of it.
    u8* first = out.Row(y0);
    for (i32 x0 = 0; x0 < w; x0 += bw) {
      const i32 x1 = x0 + bw < w ? x0 + bw : w;
      const u8* s = sampleRow + static_cast<size_t>((x0 + x1) >> 1) * Bpp;
      u8* o = first + static_cast<size_t>(x0) * Bpp;
      for (i32 x = x0; x < x1; ++x, o += Bpp) {
        if constexpr (Bpp != 3) {
          // A 32-bit sample is copied whole, so an in-place result has no undefined byte.
          std::memcpy(o, s, Bpp);
        } else {
          o[0] = s[0];
          o[1] = s[1];
          o[2] = s[2];
        }
      }
    }
    for (i32 y = y0 + 1; y < y1; ++y) {
      std::memcpy(out.Row(y), first, static_cast<size_t>(w) * Bpp);
    }
  }
  out.End();
}

void MosaicWorker(const FilterImage& im, const Rect&, const void* params) {
  const MosaicParams p = *static_cast<const MosaicParams*>(params);
  // A step of zero or less would keep the block loops from advancing.
  const i32 bw = p.blockWidth < 1 ? 1 : p.blockWidth, bh = p.blockHeight < 1 ? 1 : p.blockHeight;
  DispatchPixelSize(im.bytesPerPixel, [&]<u32 Bpp>() { MosaicRows<Bpp>(im, bw, bh); });
}

}  // namespace

bool FilterMosaic(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, i32 blockWidth, i32 blockHeight) {
  const MosaicParams p{blockWidth, blockHeight};
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, nullptr, MosaicWorker, &p);
}
