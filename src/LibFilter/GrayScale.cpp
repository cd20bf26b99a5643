#include "LibFilter/GrayScale.h"

#include "LibFilter/PointLoop.h"

namespace {

#if defined(__SSE2__)
void GrayRows32(const FilterImage& im) {
  const __m128i byte3 = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (i32 y = 0; y < im.height; ++y) {
    const u8* in = SrcRow(im, y);
    u8* out = OutRow(im, y);
    i32 x = 0;
    for (; x + 4 <= im.width; x += 4) {
      const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
      const __m128i l = Luma4(px);
      const __m128i v = _mm_or_si128(_mm_or_si128(l, _mm_slli_epi32(l, 8)), _mm_slli_epi32(l, 16));
      const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + 4 * x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_or_si128(v, _mm_and_si128(old, byte3)));
    }
    for (; x < im.width; ++x) {
      const u8* p = in + 4 * x;
      u8* o = out + 4 * x;
      o[0] = o[1] = o[2] = static_cast<u8>(Luma(p[2], p[1], p[0]));
    }
  }
}
#endif

void GrayScaleWorker(const FilterImage& im, const Rect&, const void*) {
#if defined(__SSE2__)
  if (im.bytesPerPixel == 4) {
    GrayRows32(im);
    return;
  }
#endif
  DispatchPixelSize(im.bytesPerPixel, [&]<u32 Bpp>() {
    RunRgbPointLoop<Bpp>(im, [](i32& r, i32& g, i32& b) { r = g = b = Luma(r, g, b); });
  });
}

}  // namespace

bool FilterGrayScale(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas) {
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, areas, GrayScaleWorker, nullptr);
}
