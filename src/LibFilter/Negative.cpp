#include "LibFilter/Negative.h"

#include "LibFilter/FilterImage.h"

namespace {

template <u32 Bpp>
void NegativeRows(const FilterImage& im) {
  const u32 flip16 = (im.rMask | im.gMask | im.bMask) & 0xFFFF;
  for (i32 y = 0; y < im.height; ++y) {
    const u8* in = SrcRow(im, y);
    u8* out = OutRow(im, y);
    for (i32 x = 0; x < im.width; ++x, in += Bpp, out += Bpp) {
      if constexpr (Bpp == 2) {
        StorePixel16(out, LoadPixel16(in) ^ flip16);
      } else if constexpr (Bpp == 4) {
        // Byte 3 passes through untouched.
        u32 v;
        std::memcpy(&v, in, 4);
        v ^= 0x00FFFFFFu;
        std::memcpy(out, &v, 4);
      } else {
        out[0] = static_cast<u8>(~in[0]);
        out[1] = static_cast<u8>(~in[1]);
        out[2] = static_cast<u8>(~in[2]);
      }
    }
  }
}

void NegativeWorker(const FilterImage& im, const Rect&, const void*) {
  DispatchPixelSize(im.bytesPerPixel, [&]<u32 Bpp>() { NegativeRows<Bpp>(im); });
}

}  // namespace

bool FilterNegative(CDDS* dst, Rect* outRect, CDDS* src, const Rect* srcRect, const AreaList* areas) {
  return RunFilterFrame(SRCPOS, dst, outRect, src, srcRect, areas, NegativeWorker, nullptr);
}
