/*
 * Flips lightness by taking each pixel to HLS and back; the worker tries the 32-bit vector rows
 * first and runs the scalar loop only when they decline.
 */
#include "LibFilter/BrightnessInvert.h"

#include "LibFilter/HlsColor.h"
#include "LibFilter/HlsRows.h"
#include "LibFilter/PointLoop.h"

namespace {

void BrightnessInvertWorker(const FilterImage& im, const Rect&, const void*) {
  if (RunHlsRows32(im, kHlsBrightnessInvert, 0, 0)) return;
  DispatchPixelSize(im.bytesPerPixel, [&]<u32 Bpp>() {
    RunRgbPointLoop<Bpp>(im, [](i32& r, i32& g, i32& b) {
      // Half a turn of hue, then the complement: the hue stays, the lightness flips.
      const Hls c = RgbToHls(r, g, b);
      // Pure red gives h 0, l 128, s 256; at h 128 it becomes (0, 255, 255), and the complement is
      // red again.
      HlsToRgb((c.h - 128) & 255, c.l, c.s, &r, &g, &b);
      r = ~r & 255;
      g = ~g & 255;
      b = ~b & 255;
    });
  });
}

}  // namespace

bool FilterBrightnessInvert(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas) {
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, areas, BrightnessInvertWorker, nullptr);
}
