#include "LibFilter/GrayScale.h"

#include "LibFilter/PointLoop.h"

namespace {

void GrayScaleWorker(const FilterImage& im, const Rect&, const void*) {
  DispatchPixelSize(im.bytesPerPixel, [&]<u32 Bpp>() {
    RunRgbPointLoop<Bpp>(im, [](i32& r, i32& g, i32& b) { r = g = b = Luma(r, g, b); });
  });
}

}  // namespace

bool FilterGrayScale(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas) {
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, areas, GrayScaleWorker, nullptr);
}
