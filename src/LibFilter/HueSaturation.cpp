/*
 * Turns hue and scales saturation pixel by pixel in HLS space. The entry packs both amounts for
 * the frame runner, whose worker tries the 32-bit rows first and otherwise converts each pixel
 * there and back.
 */
#include "LibFilter/HueSaturation.h"

#include "LibFilter/HlsColor.h"
#include "LibFilter/HlsRows.h"
#include "LibFilter/PointLoop.h"

namespace {

struct HueSatParams {
  i32 hueShift;
  i32 saturation;
};

// Lowering scales s itself, raising scales its distance to 256: an s of 100 becomes 50 at -128 and
// 178 at 128.
inline i32 ScaleSaturation(i32 s, i32 saturation) {
  if (saturation < 0) return static_cast<i32>(s + ((static_cast<i64>(s) * saturation) >> 8));
  if (saturation > 0) return static_cast<i32>(s + ((static_cast<i64>(256 - s) * saturation) >> 8));
  return s;
}

void HueSatWorker(const FilterImage& im, const Rect&, const void* params) {
  const HueSatParams p = *static_cast<const HueSatParams*>(params);
  const i32 shift = p.hueShift & 255;
  if (RunHlsRows32(im, kHlsHueSaturation, shift, p.saturation)) return;
  DispatchPixelSize(im.bytesPerPixel, [&]<u32 Bpp>() {
    RunRgbPointLoop<Bpp>(im, [&](i32& r, i32& g, i32& b) {
      const Hls c = RgbToHls(r, g, b);
      HlsToRgb((c.h + shift) & 255, c.l, ScaleSaturation(c.s, p.saturation), &r, &g, &b);
    });
  });
}

}  // namespace

bool FilterHueSaturation(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas,
                         i32 hueShift, i32 saturation) {
  const HueSatParams p{hueShift, saturation};
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, areas, HueSatWorker, &p);
}
